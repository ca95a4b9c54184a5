// The Scene natives of tilesets and tile animation: list the tilesets,
// read and set their palette, add one at run time, switch tile animation
// and read and change the animation of single tiles. A tile is a global
// tile index; an invalid one, or one without an animator, is no error:
// getters give null and setters do nothing.
#ifndef QUERN_STDLIB_TILESET_NATIVES_H
#define QUERN_STDLIB_TILESET_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

VMValue Scene_GetTilesetCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTilesetIndex(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTilesetName(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTilesetTileCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTilesetFirstTileID(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTilesetPaletteIndex(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetTilesetPaletteIndex(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_AddTileset(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTileAnimationEnabled(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetTileAnimationEnabled(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTileAnimSequencePaused(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetTileAnimSequenceFrame(int argCount, VMValue* args, uint32_t threadID);
// (tile, global tile indexes or null, [durations]): 30 frames where no
// duration is given; null or an empty array removes the animation.
VMValue Scene_SetTileAnimSequence(int argCount, VMValue* args, uint32_t threadID);
// (tile, sprite or null, animation).
VMValue Scene_SetTileAnimSequenceFromSprite(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetTileAnimSequencePaused(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32_t threadID);
// Restarts the animator at the frame; the tile shows the next one once the
// animator advances.
VMValue Scene_SetTileAnimSequenceFrame(int argCount, VMValue* args, uint32_t threadID);

NativeList TilesetNativeList();

#endif
