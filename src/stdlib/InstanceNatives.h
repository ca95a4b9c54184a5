// The Instance and Object classes: entities spawned, copied and re-classed
// at run time, found by class, slot or place in the scene-wide list, and the
// activity of whole classes.
#ifndef QUERN_STDLIB_INSTANCE_NATIVES_H
#define QUERN_STDLIB_INSTANCE_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList InstanceNativeList();
NativeList ObjectNativeList();

#endif
