// The Palette class: the 256 global palettes of 256 colours that paletted
// textures are drawn through, and the palette chosen for each screen line.
// Palettes and colour indices are 0 to 255, reported when outside; colours
// are 0xRRGGBB and stored opaque in the renderer's native order. Every
// native that changes a colour marks the palettes for upload.
#ifndef QUERN_STDLIB_PALETTE_NATIVES_H
#define QUERN_STDLIB_PALETTE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (palette, path, [row mask]): a set bit r keeps row r of a colour table.
VMValue Palette_LoadFromResource(int argCount, VMValue* args, uint32_t threadID);
// (palette, image): the image's first 256 pixels, row by row.
VMValue Palette_LoadFromImage(int argCount, VMValue* args, uint32_t threadID);
VMValue Palette_GetColor(int argCount, VMValue* args, uint32_t threadID);
VMValue Palette_SetColor(int argCount, VMValue* args, uint32_t threadID);
VMValue Palette_GetColorTransparent(int argCount, VMValue* args, uint32_t threadID);
VMValue Palette_SetColorTransparent(int argCount, VMValue* args, uint32_t threadID);
// (destination, a, b, amount 0..1, start, count).
VMValue Palette_MixPalettes(int argCount, VMValue* args, uint32_t threadID);
// (source palette, source index, destination palette, destination index, count).
VMValue Palette_CopyColors(int argCount, VMValue* args, uint32_t threadID);
// (palette, first line, end line): lines first to end - 1, within 0..4094.
VMValue Palette_SetPaletteIndexLines(int argCount, VMValue* args, uint32_t threadID);

NativeList PaletteNativeList();

#endif
