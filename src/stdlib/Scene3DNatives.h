// The Scene3D and VertexBuffer classes: natives that create, configure,
// clear and delete the 32 3D scene slots and the stored vertex buffers.
#ifndef QUERN_STDLIB_SCENE_3D_NATIVES_H
#define QUERN_STDLIB_SCENE_3D_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

NativeList Scene3DNativeList();
NativeList VertexBufferNativeList();

#endif
