// The Scene natives that set how a tile layer scrolls and bends: parallax,
// draw behaviour, the two deform tables with their offsets and split line,
// the per-line parallax table built by a begin, lines, end set-up, the
// script functions that replace a layer's scan-line set-up or its drawing,
// and the software renderer's tile scan lines.
#ifndef QUERN_STDLIB_SCENE_SCROLL_NATIVES_H
#define QUERN_STDLIB_SCENE_SCROLL_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// One distinct setting of a parallax-line set-up, in 1/256 units.
struct BufferedScrollInfo {
    int16_t RelativeParallax;
    int16_t ConstantParallax;
    int32_t CanDeform;
};

// (layer, relative, constant): both times 256.
VMValue Scene_SetLayerScroll(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetLayerDrawBehavior(int argCount, VMValue* args, uint32_t threadID);
// (layer, line, deform A, deform B): the line taken modulo the table.
VMValue Scene_SetLayerTileDeforms(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetLayerTileDeformOffsets(int argCount, VMValue* args, uint32_t threadID);
// (layer): opens a set-up, dropping one still open (reported).
VMValue Scene_SetLayerSetParallaxLinesBegin(int argCount, VMValue* args, uint32_t threadID);
// (first line, end line, relative, constant, deform): lines first to end - 1.
// Up to 256 distinct settings; lines asking for more, or given while no
// set-up is open, are reported and left alone.
VMValue Scene_SetLayerSetParallaxLines(int argCount, VMValue* args, uint32_t threadID);
// Installs the collected table in the set-up's layer and closes it.
VMValue Scene_SetLayerSetParallaxLinesEnd(int argCount, VMValue* args, uint32_t threadID);
// (layer, function or null).
VMValue Scene_SetLayerCustomScanlineFunction(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetLayerCustomRenderFunction(int argCount, VMValue* args, uint32_t threadID);
// (line 0..4095, source x, source y, step x, step y, [opacity 0..1, [column
// wrap, [row wrap]]]).
VMValue Scene_SetTileScanline(int argCount, VMValue* args, uint32_t threadID);

NativeList SceneScrollNativeList();

#endif
