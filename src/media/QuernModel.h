// The engine's own model file, "QMDL": a vertex-animated model whose meshes
// refer by index into four shared stores (positions, normals, texture
// coordinates, colours), followed by materials and animations. Every value
// is little-endian; the header's seven offsets place the sections anywhere
// in the file.
//
//   0  "QMDL"   4  version 0   5  mesh count (16-bit)
//   7  vertex, normal, texture-coordinate and colour store offsets,
//      then the mesh, material and animation section offsets (32-bit each)
//
// Reading checks every count against the bytes left before it allocates,
// and every triangle index against its mesh, so a damaged file is refused
// with a message.
#ifndef QUERN_MEDIA_QUERN_MODEL_H
#define QUERN_MEDIA_QUERN_MODEL_H

#include "Prelude.h"

class IModel;
class Material;
class Mesh;
class Stream;

class QuernModel {
public:
    static const uint32_t Magic = 0x514D444C;
    // The version byte of the last file read.
    static uint8_t Version;

    // Whether the stream starts with the magic; the position is kept.
    static bool IsMagic(Stream* stream);
    // Reads the whole file into the empty model; textures are looked for
    // next to path.
    static bool Convert(IModel* model, Stream* stream, const char* path);
    // Writes the model as a new file at path, each distinct store entry
    // once. Refuses (logged) a model the format cannot hold: faces that are
    // not triangles, more than 65535 meshes or frames, more than 255
    // materials, or a mesh without vertices, triangles or frames.
    static bool Save(IModel* model, const char* path);

    // The part of a stored texture name inside directory: the text after
    // "directory/" when the name starts so, else the whole name. New string.
    static char* GetMaterialTextureName(const char* name, const char* directory);
};

#endif
