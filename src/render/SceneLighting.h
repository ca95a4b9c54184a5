// The lighting of the 3D path: one value per face or per vertex from the
// scene's ambient, diffuse and specular colours and the normal's Y. Both
// renderers light with it, so a lit scene looks the same on either.
#ifndef QUERN_RENDER_SCENE_LIGHTING_H
#define QUERN_RENDER_SCENE_LIGHTING_H

#include "Prelude.h"

struct Scene3D;
struct VertexAttribute;

class SceneLighting {
public:
    // The colour (0xRRGGBB, alpha 0) of a vertex colour under light level L
    // (normal Y in 8.8).
    static uint32_t CalcVertexColor(const Scene3D* scene, uint32_t color, int32_t light);
    // A vertex's own light level.
    static int32_t VertexLight(const VertexAttribute& vertex);
    // The mean light level of a face's vertices.
    static int32_t FaceLight(const VertexAttribute* vertices, int count);
};

#endif
