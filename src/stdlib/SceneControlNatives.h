// The Scene class's control natives: requests for a scene load, a list
// change or a restart (carried out at the end of the frame), the scene-list
// position, the loaded scene's properties, pause, debug mode, draw groups,
// entity counts and the per-view drawing masks.
#ifndef QUERN_STDLIB_SCENE_CONTROL_NATIVES_H
#define QUERN_STDLIB_SCENE_CONTROL_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList SceneNativeList();

#endif
