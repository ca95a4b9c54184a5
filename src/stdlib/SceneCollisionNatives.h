// The natives of the Scene class that test entities against each other,
// move an entity against the tile layers and load tile collisions.
//
// Entity arguments are instances that drive an entity; box arguments are
// arrays of four numbers, Left, Top, Right and Bottom in pixels relative to
// the entity's position, each truncated toward zero. A short box, a box
// element that is not a number, or an instance without an entity is
// reported and the native returns null without testing anything.
#ifndef QUERN_STDLIB_SCENE_COLLISION_NATIVES_H
#define QUERN_STDLIB_SCENE_COLLISION_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (entity, outerBox, innerBox): moves the entity by its speeds; null.
VMValue Scene_ProcessObjectMovement(int argCount, VMValue* args, uint32_t threadID);
// Kept for older scripts: they read their seven arguments and return 0.
VMValue Scene_ObjectTileCollision(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_ObjectTileGrip(int argCount, VMValue* args, uint32_t threadID);
// (a, boxA, b, boxB): 1 when the boxes overlap.
VMValue Scene_CheckObjectCollisionTouch(int argCount, VMValue* args, uint32_t threadID);
// (a, radiusA, b, radiusB): 1 when the circles around the positions overlap.
VMValue Scene_CheckObjectCollisionCircle(int argCount, VMValue* args, uint32_t threadID);
// (path [, tileset = 0]): null.
VMValue Scene_LoadTileCollisions(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_AreTileCollisionsLoaded(int argCount, VMValue* args, uint32_t threadID);

// The natives above in the Scene class's order.
NativeList SceneCollisionNativeList();

#endif
