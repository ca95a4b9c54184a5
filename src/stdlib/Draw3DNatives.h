// The Draw3D class: natives that turn script numbers into 16.16 vertices
// and hand polygons, sprites, tiles, tile layers, stored vertex buffers and
// models to the bound 3D scene (or the bound vertex buffer), and that bind
// and draw scenes. All return null.
#ifndef QUERN_STDLIB_DRAW_3D_NATIVES_H
#define QUERN_STDLIB_DRAW_3D_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

class Matrix4x4;

NativeList Draw3DNativeList();

namespace LOCAL {

// Reads an optional matrix argument: absent or null gives no matrix
// (*matrix null). False, after a report, for a wrong type or an array that
// holds fewer than 16 elements.
bool GetMatrixArgument(int argCount, VMValue* args, int index, uint32_t threadID, Matrix4x4* storage,
                       Matrix4x4** matrix);

}  // namespace LOCAL

#endif
