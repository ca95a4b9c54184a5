// The Resources class: loads game files into the scene's resource lists by
// name and returns their handles (-1 when the load fails; a name loaded
// before gives its old handle).
#ifndef QUERN_STDLIB_RESOURCES_NATIVES_H
#define QUERN_STDLIB_RESOURCES_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (name, unload scope): a model handle.
VMValue Resources_LoadModel(int argCount, VMValue* args, uint32_t threadID);

NativeList ResourcesNativeList();

#endif
