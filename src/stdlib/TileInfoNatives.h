// The TileInfo natives: the collision shape, angles and flags of single
// tiles as loaded into the scene's two collision planes, the empty tile,
// and which sprite frame draws a tile. Tiles, planes, modes and positions
// outside the data are no error: the lookups give -1 or 0.
#ifndef QUERN_STDLIB_TILE_INFO_NATIVES_H
#define QUERN_STDLIB_TILE_INFO_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

VMValue TileInfo_GetEmptyTile(int argCount, VMValue* args, uint32_t threadID);
// (tile, anything).
VMValue TileInfo_IsEmptySpace(int argCount, VMValue* args, uint32_t threadID);
// (tile, plane, mode, position 0..15, [flip x, [flip y]]): the height-table
// entry, -1 where nothing is solid.
VMValue TileInfo_GetCollision(int argCount, VMValue* args, uint32_t threadID);
// (tile, plane, mode, [flip x, [flip y]]).
VMValue TileInfo_GetAngle(int argCount, VMValue* args, uint32_t threadID);
// (tile, plane): bytes of the unflipped record.
VMValue TileInfo_GetBehaviorFlag(int argCount, VMValue* args, uint32_t threadID);
VMValue TileInfo_IsCeiling(int argCount, VMValue* args, uint32_t threadID);
// (tile, sprite, animation, frame): a sprite below 0 puts the tile back on
// the first tileset's sheet, at the frame or, below 0, its own index.
VMValue TileInfo_SetSpriteInfo(int argCount, VMValue* args, uint32_t threadID);

NativeList TileInfoNativeList();

#endif
