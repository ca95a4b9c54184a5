// The enumerations of the 3D path, with the values scripts see.
#ifndef QUERN_RENDER_ENUMS_3D_H
#define QUERN_RENDER_ENUMS_3D_H

#include "Prelude.h"

// A bit set: one primitive, one lighting model, then flags.
enum DrawMode : uint32_t {
    DrawMode_POLYGONS = 0,
    DrawMode_LINES = 1,
    DrawMode_POINTS = 2,
    DrawMode_FLAT_LIGHTING = 4,
    DrawMode_SMOOTH_LIGHTING = 8,
    DrawMode_TEXTURED = 16,
    DrawMode_AFFINE = 32,
    DrawMode_DEPTH_TEST = 64,
    DrawMode_FOG = 128,
    DrawMode_ORTHOGRAPHIC = 256,

    DrawMode_PrimitiveMask = 3,
    DrawMode_LightingMask = 12,
    DrawMode_FillTypeMask = 15,
    DrawMode_FlagsMask = ~15u,
};

enum FaceCull : uint8_t {
    FaceCull_None = 0,
    FaceCull_Back = 1,
    FaceCull_Front = 2,
};

enum FogEquation : int {
    FogEquation_Linear = 0,
    FogEquation_Exp = 1,
};

#endif
