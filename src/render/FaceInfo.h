// One face of a vertex buffer: how it is drawn and with what material.
#ifndef QUERN_RENDER_FACE_INFO_H
#define QUERN_RENDER_FACE_INFO_H

#include "Prelude.h"

#include "render/DrawState.h"

class Material;
struct Texture;

// Colour components in 8.8 fixed point (256 is 1.0).
struct FaceMaterial {
    int32_t Specular[4];
    int32_t Ambient[4];
    int32_t Diffuse[4];
};

struct FaceInfo {
    uint32_t DrawMode;
    uint32_t NumVertices;
    // Set by the renderers before drawing: the vertex count of the faces
    // before this one.
    uint32_t VertexIndex;
    bool UseMaterial;
    FaceMaterial MaterialInfo;
    struct Texture* Texture;
    BlendState Blend;
    uint8_t CullMode;  // a FaceCull
    int32_t Depth;     // sort key written by the renderers

    // Null switches the material off and keeps the rest.
    void SetMaterial(Material* material);
    // The texture with white material colours; null switches the material off.
    void SetMaterial(struct Texture* texture);
    void SetBlendState(BlendState blend) { Blend = blend; }
};

#endif
