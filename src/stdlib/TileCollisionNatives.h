// The TileCollision natives: probe the collidable tile layers at a pixel and
// along a line with the scene's tile sensing. Positions are floored to whole
// pixels.
#ifndef QUERN_STDLIB_TILE_COLLISION_NATIVES_H
#define QUERN_STDLIB_TILE_COLLISION_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (x, y): 1 when plane A is solid there on any side.
VMValue TileCollision_Point(int argCount, VMValue* args, uint32_t threadID);
// (x, y, plane, sides): the angle of the surface there, or -1.
VMValue TileCollision_PointExtended(int argCount, VMValue* args, uint32_t threadID);
// (x, y, direction, length, plane, angle, instance): whether a surface lies
// within length pixels; the probe's end, result and angle go into the
// instance's entity. A negative angle compares none.
VMValue TileCollision_Line(int argCount, VMValue* args, uint32_t threadID);

NativeList TileCollisionNativeList();

#endif
