// The SceneList and Resources classes: reading the game's scene list by
// index or name, and loading sprites, images, fonts, models, music, sounds
// and videos into the scene's resource lists by name.
#ifndef QUERN_STDLIB_SCENE_LIST_NATIVES_H
#define QUERN_STDLIB_SCENE_LIST_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList SceneListNativeList();
NativeList ResourcesNativeList();

#endif
