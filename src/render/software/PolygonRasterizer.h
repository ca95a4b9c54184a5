// Fills convex polygons, given in render-target pixels, into the software
// renderer's target: one operation per combination of colour source (one
// colour or one per vertex), texture mapping (none, affine, perspective) and
// depth handling. Every covered pixel goes through the pixel function of the
// operation's blend state, whose Mode already holds the pixel-function index
// (SoftwareRenderer::AlterBlendState). Rows are filled from the top vertex's
// row down to, not including, the bottom vertex's row.
//
// Positions are 16.16 fixed point (z the depth, 1.0 = depth 1); colours
// 0xAARRGGBB in native order; texture coordinates 16.16 with 65536 for the
// whole texture, which repeats in both directions.
#ifndef QUERN_RENDER_SOFTWARE_POLYGON_RASTERIZER_H
#define QUERN_RENDER_SOFTWARE_POLYGON_RASTERIZER_H

#include "Prelude.h"

#include "core/math/Vector.h"
#include "render/DrawState.h"

struct Texture;

enum {
    FOG_TABLE_SIZE = 257,
};

class PolygonRasterizer {
public:
    // Fog for every operation but the two 2D ones.
    static bool UseFog;
    // The depth test of the textured operations.
    static bool UseDepthBuffer;
    // One depth per target pixel, smaller is nearer; DepthBufferSize entries.
    static uint32_t* DepthBuffer;
    static uint32_t DepthBufferSize;
    // Fog amount 0..256 to the blend amount toward the fog colour.
    static uint16_t FogTable[FOG_TABLE_SIZE];
    static uint32_t FogColor;
    static float FogStart;
    static float FogEnd;
    static float FogDensity;

    static void DrawBasic(Vector2* positions, uint32_t color, int count, BlendState blendState);
    static void DrawBasicBlend(Vector2* positions, int32_t* colors, int count, BlendState blendState);
    static void DrawShaded(Vector3* positions, uint32_t color, int count, BlendState blendState);
    static void DrawBlendShaded(Vector3* positions, int32_t* colors, int count, BlendState blendState);
    static void DrawDepth(Vector3* positions, uint32_t color, int count, BlendState blendState);
    static void DrawBlendDepth(Vector3* positions, int32_t* colors, int count, BlendState blendState);
    static void DrawAffine(Texture* texture, Vector3* positions, Vector2* uvs, uint32_t color, int count,
                           BlendState blendState);
    static void DrawBlendAffine(Texture* texture, Vector3* positions, Vector2* uvs, int32_t* colors, int count,
                                BlendState blendState);
    static void DrawPerspective(Texture* texture, Vector3* positions, Vector2* uvs, uint32_t color, int count,
                                BlendState blendState);
    static void DrawBlendPerspective(Texture* texture, Vector3* positions, Vector2* uvs, int32_t* colors, int count,
                                     BlendState blendState);

    static void SetUseDepthBuffer(bool enabled);
    static void SetUseFog(bool enabled);
    // On: sizes the depth buffer to the current target (it never shrinks)
    // and makes every entry farthest.
    static void SetDepthTest(bool enabled);
    static void FreeDepthBuffer();
    // A FogEquation; anything but Exp is linear.
    static void SetFogEquation(int equation);
    static void SetFogStart(float start);
    static void SetFogEnd(float end);
    static void SetFogDensity(float density);
    // Channels 0..1.
    static void SetFogColor(float r, float g, float b);
    // 1 (or more) smooth fog; lower values quantise it into steps.
    static void SetFogSmoothness(float smoothness);
};

// The fog amount 0..256 at a distance in units of 192 depth units.
int FogEquationFunc_Linear(float distance);
int FogEquationFunc_Exp(float distance);
extern int (*FogEquationFunc)(float distance);

#endif
