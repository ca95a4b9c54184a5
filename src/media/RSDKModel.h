// Reader of RSDK models ("MDL" and a zero byte): one vertex-animated mesh,
// "Mesh", whose every frame stores all positions (and normals), with
// texture coordinates and colours stored once, faces of the file's face
// size, no materials and one animation, "Vertex Animation".
//
//   "MDL\0", flags (1 normals, 2 coordinates, 4 colours), face size,
//   vertex count and frame count (16-bit), [u, v floats per vertex],
//   [0xAARRGGBB per vertex], index count and indices (16-bit), then per
//   frame and vertex x, y, z floats [and the normal's].
//
// Counts are unsigned. The file must hold all the data its counts promise,
// at least one frame, whole faces and indices below the vertex count;
// anything else is refused with a message.
#ifndef QUERN_MEDIA_RSDK_MODEL_H
#define QUERN_MEDIA_RSDK_MODEL_H

#include "Prelude.h"

class IModel;
class Stream;

class RSDKModel {
public:
    static const uint32_t Magic = 0x4D444C00;

    static bool IsMagic(Stream* stream);
    // Reads the model from the stream's position into the empty model.
    static bool Convert(IModel* model, Stream* stream);
};

#endif
