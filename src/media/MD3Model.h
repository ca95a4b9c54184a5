// Reader of MD3 models (files starting "IDP3"), versions 15 and 2038 (which
// stores texture coordinates per frame). One mesh per surface with every
// frame's positions and normals, one material per surface shader, and one
// animation, "Vertex Animation", over all frames. Tags and frame bounds are
// not read.
//
// Every count, offset and triangle index is checked against the file
// before it is used: a damaged file is refused with a message.
#ifndef QUERN_MEDIA_MD3_MODEL_H
#define QUERN_MEDIA_MD3_MODEL_H

#include "Prelude.h"

#include <string>
#include <vector>

#include "core/math/Vector.h"

class IModel;
class Mesh;
class Stream;

class MD3Model {
public:
    static const uint32_t Magic = 0x49445033;
    // Of the file being read; 2038 keeps texture coordinates per frame.
    static int32_t Version;
    static bool UseUVKeyframes;
    // Where the surface read last ends, from its start.
    static int32_t DataEndOffset;
    // The shader names of the file's surfaces, in file order.
    static std::vector<std::string> MaterialNames;

    static bool IsMagic(Stream* stream);
    // Reads the file from the stream's position; textures are looked for
    // next to path.
    static bool Convert(IModel* model, Stream* stream, const char* path);
    // The surface at surfaceStart as a new mesh; null (logged) when it is
    // damaged.
    static Mesh* ReadSurface(IModel* model, Stream* stream, size_t surfaceStart);
    // Appends one 64-byte shader name to MaterialNames.
    static void ReadShader(Stream* stream);
    // One frame of count vertices: positions with the file's y and z
    // exchanged, in 16.16; normals decoded, exchanged the same way and
    // scaled by 32767.
    static void ReadVerticesAndNormals(Vector3* positions, Vector3* normals, int count, Stream* stream);
    // Latitude in the high byte, longitude in the low one, 256 steps a turn.
    static void DecodeNormal(uint16_t encoded, float& x, float& y, float& z);
    static void ReadUVs(Vector2* out, int count, Stream* stream);
    // Three indices per triangle, then -1.
    static void ReadVertexIndices(int32_t* out, int triangleCount, Stream* stream);
};

#endif
