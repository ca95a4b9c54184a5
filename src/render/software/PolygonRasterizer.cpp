/*
 * Fills polygons into the software renderer's current target. Each operation checks and clips the
 * rows (BeginPolygon, which also resets Scanline), walks every edge so the Scanline walkers fill
 * SoftwareRenderer::ContourBuffer, prepares the painter, then fills row by row. The per-pixel loop
 * FillRow is a template over colour source, texture mode, depth, fog and palette, and Dispatch and
 * DispatchFog turn the run-time settings into the matching instantiation. The depth buffer, fog
 * table and fog settings are static state written by the setters at the end and read during fills.
 * Vertex Y values carry 16 fraction bits.
 */
#include "Prelude.h"

#include "render/software/PolygonRasterizer.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/ColorUtils.h"
#include "core/math/Math.h"
#include "core/Memory.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/software/Scanline.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/Texture.h"

// Read by DispatchFog on every shaded or textured fill, and set by SetUseFog.
bool PolygonRasterizer::UseFog = false;
// Whether textured fills ask for the depth test; untextured fills choose it per operation instead.
bool PolygonRasterizer::UseDepthBuffer = false;
// One depth per target pixel, row-major at the target's width; smaller values are nearer.
uint32_t* PolygonRasterizer::DepthBuffer = nullptr;
// Entries allocated; FinishSetup enables the depth test only when this covers the target's width x
// height.
uint32_t PolygonRasterizer::DepthBufferSize = 0;
// Maps a fog amount from 0 to 256, as the fog equations return it, to the blend weight
// DoFogLighting uses; built by SetFogSmoothness.
uint16_t PolygonRasterizer::FogTable[FOG_TABLE_SIZE];
// In native pixel order, after SetFogColor converts it.
uint32_t PolygonRasterizer::FogColor = 0;
float PolygonRasterizer::FogStart = 0.0f;
float PolygonRasterizer::FogEnd = 1.0f;
float PolygonRasterizer::FogDensity = 1.0f;
// Chosen by SetFogEquation; returns a fog amount from 0 (none) to 256 (full).
int (*FogEquationFunc)(float distance) = FogEquationFunc_Linear;

namespace {

enum ColorSource {
    SOURCE_ONE,            // the operation's colour
    SOURCE_VERTEX,         // interpolated per-vertex colour
    SOURCE_VERTEX_OVER_Z,  // per-vertex colour divided by depth
};

// AFFINE uses the interpolated u and v as they are; PERSPECTIVE multiplies them by the pixel's z.
enum TextureMode {
    TEXTURE_NONE,
    TEXTURE_AFFINE,
    TEXTURE_PERSPECTIVE,
};

// One polygon in the making: where it goes, which rows it covers and how
// its pixels are written.
struct Polygon {
    SW_Target Target;
    SW_Clip Clip;
    // Rows MinY up to, but not including, EndY, already clipped to the target and the clip area.
    int MinY;
    int EndY;
    SW_Painter Painter;
    uint32_t Color;
    Texture* Source;
    // The depth test runs only with a buffer that covers the whole target.
    bool DepthTest;
    // The palette row for the current y, rewritten by FillRows before each row.
    uint32_t PaletteLine;
};

// The attributes interpolated along a span.
struct Attributes {
    // Colour channels are 8.16 fixed point, as PackChannels reads them; InvZ is 1 / z.
    float R, G, B, U, V, InvZ;
};

// ==== conversions that must not overflow =====================================

// Low 32 bits of the truncated value; a value past any integer (or NaN) gives
// the smallest int32, as the processor's own conversion does.
int32_t TruncWrap32(double value) {
    // The ±9.2e18 guard keeps the int64 cast defined. For example, 4294967297.0 becomes int64
    // 4294967297, whose low 32 bits are 1.
    if (!(value > -9.2e18 && value < 9.2e18))
        return INT32_MIN;
    return (int32_t)(uint32_t)(uint64_t)(int64_t)value;
}

// Depth is z in 16.16, so z = 0.5 gives 32768. A negative z wraps to a large unsigned value, which
// counts as far.
uint32_t DepthOf(float z) {
    return (uint32_t)TruncWrap32(65536.0 * (double)z);
}

// 0xFF0000 is 255.0 in 8.16, so values below zero or past 255 saturate.
int32_t ClampChannel(double value) {
    int32_t channel = TruncWrap32(value);
    return channel < 0 ? 0 : channel > 0xFF0000 ? 0xFF0000 : channel;
}

// Takes each channel's integer part. For example, r = g = b = 0x800000 (128.0) packs to
// 0xFF808080, which is always opaque.
uint32_t PackChannels(double r, double g, double b) {
    return 0xFF000000u | ((uint32_t)ClampChannel(r) & 0xFF0000) | (((uint32_t)ClampChannel(g) >> 8) & 0xFF00) |
           ((uint32_t)ClampChannel(b) >> 16);
}

uint32_t DoColorTint(uint32_t color, uint32_t texel) {
    return ColorUtils::Tint(color, texel) | 0xFF000000u;
}

// The fog equation gets z / 192. An amount of 0 leaves the colour untouched; any other amount
// blends toward FogColor by that amount's table weight.
uint32_t DoFogLighting(uint32_t color, float z) {
    int amount = FogEquationFunc(z / 192.0f);
    if (amount == 0)
        return color;
    return ColorUtils::Blend(color, PolygonRasterizer::FogColor, PolygonRasterizer::FogTable[amount]) | 0xFF000000u;
}

// ==== prologue ===============================================================

template <typename Position>
bool BeginPolygon(const Position* positions, int count, const BlendState& state, Polygon& polygon) {
    // Draws nothing when there are no vertices or when the renderer has no target or clip.
    if (!positions || count <= 0 || !SW_GetTarget(polygon.Target) || !SW_GetClip(polygon.Target, polygon.Clip))
        return false;
    // Zero opacity with blend mode 1 ends the draw here, before any edge is walked.
    if (state.Opacity == 0 && state.Mode == 1)
        return false;
    // The rows whose top line crosses the polygon, as the edge walkers
    // take them: from the highest vertex rounded up, to the lowest one
    // rounded up, exclusive.
    int minY = INT_MAX, maxY = INT_MIN;
    for (int i = 0; i < count; i++) {
        // Adding 0xFFFF before the shift rounds up: Y = 0x18000 (1.5) gives row 2, and 0x20000
        // (2.0) stays row 2.
        int y = (int32_t)((positions[i].Y + 0xFFFF) >> 16);
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    const ClipArea& clip = Graphics::CurrentClip;
    if (clip.Enabled) {
        if ((double)maxY > (double)clip.Y + clip.Height)
            maxY = SW_Trunc((double)clip.Y + clip.Height);
        if ((double)clip.Y > (double)minY)
            minY = SW_Trunc(clip.Y);
    }
    // Rows past the target or above row 0 are dropped. For example, vertex rows -3 and 500 on a
    // 240-row target with no clip give MinY 0 and EndY 240.
    int endY = maxY < polygon.Target.Height ? maxY : polygon.Target.Height;
    minY = minY > 0 ? minY : 0;
    if (endY < 0 || endY <= minY)
        return false;
    polygon.MinY = minY;
    polygon.EndY = endY;
    polygon.Source = nullptr;
    polygon.DepthTest = false;
    // Every caller walks its edges after this returns and before FillRow reads the contours of
    // these rows.
    Scanline::Prepare(minY, endY);
    return true;
}

// Runs after the edges are walked. The depth test needs both the request and a buffer of at least
// width x height entries, so a buffer sized for a smaller target is not used.
void FinishSetup(Polygon& polygon, const BlendState& state, bool depthTest) {
    SW_PreparePainter(polygon.Painter, state);
    uint64_t pixels = (uint64_t)polygon.Target.Width * (uint64_t)polygon.Target.Height;
    polygon.DepthTest = depthTest && PolygonRasterizer::DepthBuffer && PolygonRasterizer::DepthBufferSize >= pixels;
}

// Keeps the low 32 bits of a fixed-point coordinate for the Scanline walkers.
int32_t Coordinate(int64_t value) {
    return (int32_t)value;
}

// ==== spans ==================================================================

struct Span {
    int First;
    int Last;  // exclusive
    // How many pixels the attributes are stepped past the row's left crossing before the first
    // drawn pixel.
    int Advance;
    float Inverse;  // 1 / width
    float Width;
};

// Perspective spans take their width from the left and right crossings, the others from
// MinX..MaxX. A width of 0 or less draws nothing. For example, an affine row with MinX -5, MaxX 20
// and clip X1 0 gives width 25, first 0 and advance 5.
bool RowSpan(const Contour& row, TextureMode mode, const SW_Clip& clip, Span& span) {
    int64_t width = mode == TEXTURE_PERSPECTIVE ? (int64_t)row.RightX - row.LeftX : (int64_t)row.MaxX - row.MinX;
    if (width <= 0)
        return false;
    int first = row.MinX, last = row.MaxX;
    // Other modes step from LeftX to MinX; only in affine mode does a left clip set the advance.
    int64_t advance = row.LeftX < row.MinX ? (int64_t)row.MinX - row.LeftX : 0;
    if (mode == TEXTURE_AFFINE)
        advance = 0;
    // The affine walker records crossings unclamped, and no span may leave
    // the target whatever the clip rectangle says.
    if (first < clip.X1) {
        if (mode == TEXTURE_AFFINE)
            advance = (int64_t)clip.X1 - first;
        first = clip.X1;
    }
    if (last > clip.X2)
        last = clip.X2;
    if (last <= first)
        return false;
    span = {first, last, (int)advance, 1.0f / (float)width, (float)width};
    return true;
}

Attributes LeftValues(const Contour& row) {
    return {(float)row.LeftR, (float)row.LeftG, (float)row.LeftB, row.LeftU, row.LeftV, row.LeftInvZ};
}

// Steps are 1 / width times the difference, or the difference divided by the
// width for the one-colour shaded operations.
Attributes StepValues(const Contour& row, const Span& span, bool divide) {
    Attributes left = LeftValues(row);
    Attributes right = {(float)row.RightR, (float)row.RightG, (float)row.RightB,
                        row.RightU,        row.RightV,        row.RightInvZ};
    if (divide)
        return {(right.R - left.R) / span.Width, (right.G - left.G) / span.Width,
                (right.B - left.B) / span.Width, (right.U - left.U) / span.Width,
                (right.V - left.V) / span.Width, (right.InvZ - left.InvZ) / span.Width};
    float k = span.Inverse;
    return {(right.R - left.R) * k, (right.G - left.G) * k, (right.B - left.B) * k,
            (right.U - left.U) * k, (right.V - left.V) * k, (right.InvZ - left.InvZ) * k};
}

// Moves every attribute count pixels with one multiply; it runs once per row, for the span's
// advance.
void Advance(Attributes& a, const Attributes& step, float count) {
    a.R += step.R * count;
    a.G += step.G * count;
    a.B += step.B * count;
    a.U += step.U * count;
    a.V += step.V * count;
    a.InvZ += step.InvZ * count;
}

void Step(Attributes& a, const Attributes& step) {
    a.R += step.R;
    a.G += step.G;
    a.B += step.B;
    a.U += step.U;
    a.V += step.V;
    a.InvZ += step.InvZ;
}

// ==== texels =================================================================

template <bool Palette>
inline bool Texel(const Polygon& polygon, float u, float v, uint32_t& color) {
    const Texture* texture = polygon.Source;
    uint32_t width = texture->Width, height = texture->Height;
    // U and V use 65536 per texture size. For a 64-wide texture, u = 32767 gives (32768 x 64) >>
    // 16 = 32, and the modulo wraps coordinates past the edge.
    uint32_t tx = (uint32_t)(TruncWrap32(((double)u + 1.0) * width) >> 16) % width;
    uint32_t ty = (uint32_t)(TruncWrap32(((double)v + 1.0) * height) >> 16) % height;
    uint32_t texel = texture->Pixels[(size_t)ty * width + tx];
    // A texel is drawn only if it is a palette colour with a nonzero alpha byte, or a direct texel
    // above 0xFFFFFF.
    if (Palette) {
        color = SW_PaletteColor(texel, polygon.PaletteLine);
        return (color & 0xFF000000u) != 0;
    }
    color = texel;
    return texel > 0xFFFFFFu;
}

// ==== the per-pixel pipeline =================================================

template <ColorSource C, TextureMode T, bool Depth, bool Fog, bool Palette>
void FillRow(Polygon& polygon, int y, const Contour& row, uint32_t* depthRow, bool divide) {
    Span span;
    if (!RowSpan(row, T, polygon.Clip, span))
        return;
    Attributes a = LeftValues(row), step = StepValues(row, span, divide);
    Advance(a, step, (float)span.Advance);
    uint32_t* pixels = polygon.Target.Pixels + (size_t)y * polygon.Target.Width;
    for (int x = span.First; x < span.Last; x++, Step(a, step)) {
        // z is computed only when depth, fog, perspective texturing or colour-over-z needs it.
        const bool needZ = Depth || Fog || T == TEXTURE_PERSPECTIVE || C == SOURCE_VERTEX_OVER_Z;
        float z = needZ ? 1.0f / a.InvZ : 1.0f;
        uint32_t depth = 0;
        if (Depth) {
            depth = DepthOf(z);
            // A tie with the stored depth is rejected. Rejected pixels and transparent texels
            // leave the depth buffer unchanged.
            if (depth >= depthRow[x])
                continue;
        }
        uint32_t color = polygon.Color;
        if (C == SOURCE_VERTEX)
            color = PackChannels(a.R, a.G, a.B);
        else if (C == SOURCE_VERTEX_OVER_Z)
            color = PackChannels((double)a.R * z, (double)a.G * z, (double)a.B * z);
        if (T != TEXTURE_NONE) {
            float u = T == TEXTURE_PERSPECTIVE ? a.U * z : a.U;
            float v = T == TEXTURE_PERSPECTIVE ? a.V * z : a.V;
            uint32_t texel;
            if (!Texel<Palette>(polygon, u, v, texel))
                continue;
            color = DoColorTint(color, texel);
        }
        if (Fog)
            color = DoFogLighting(color, z);
        // The depth is written only after the pixel is painted, so transparent texels do not hide
        // what lies behind them.
        polygon.Painter.Put(color, pixels + x);
        if (Depth)
            depthRow[x] = depth;
    }
}

template <ColorSource C, TextureMode T, bool Depth, bool Fog, bool Palette>
void FillRows(Polygon& polygon, bool divide) {
    for (int y = polygon.MinY; y < polygon.EndY; y++) {
        // Indexes the buffer at the target's width, a size FinishSetup checked the buffer covers.
        uint32_t* depthRow = Depth ? PolygonRasterizer::DepthBuffer + (size_t)y * polygon.Target.Width : nullptr;
        if (Palette)
            polygon.PaletteLine = Graphics::UsePaletteIndexLines ? Graphics::PaletteIndexLines[y] : 0;
        FillRow<C, T, Depth, Fog, Palette>(polygon, y, SoftwareRenderer::ContourBuffer[y], depthRow, divide);
    }
}

// Turns the fog and palette settings into template arguments, so FillRow's per-pixel tests on them
// are compile-time constants.
template <ColorSource C, TextureMode T, bool Depth>
void DispatchFog(Polygon& polygon, bool palette, bool divide) {
    bool fog = PolygonRasterizer::UseFog;
    if (fog && palette)
        FillRows<C, T, Depth, true, true>(polygon, divide);
    else if (fog)
        FillRows<C, T, Depth, true, false>(polygon, divide);
    else if (palette)
        FillRows<C, T, Depth, false, true>(polygon, divide);
    else
        FillRows<C, T, Depth, false, false>(polygon, divide);
}

template <ColorSource C, TextureMode T>
void Dispatch(Polygon& polygon, bool palette, bool divide = false) {
    if (polygon.DepthTest)
        DispatchFog<C, T, true>(polygon, palette, divide);
    else
        DispatchFog<C, T, false>(polygon, palette, divide);
}

// A texture the texel lookup can read; paletted drawing when palettes are on.
bool UsableTexture(Texture* texture) {
    // A zero width or height would make the modulo in Texel divide by zero.
    return texture && texture->Pixels && texture->Width > 0 && texture->Height > 0;
}

bool UsesPalette(Texture* texture) {
    return Graphics::UsePalettes && texture->Paletted;
}

// ==== the shaded and textured walks ==========================================

template <typename Walk>
void WalkEdges(int count, Walk walk) {
    // Edge i runs to i + 1, and the last edge closes back to vertex 0; a single vertex walks one
    // edge from itself to itself.
    for (int i = 0; i < count; i++)
        walk(i, i + 1 < count ? i + 1 : 0);
}

void WalkDepth(Vector3* p, int32_t* colors, int count) {
    WalkEdges(count, [&](int i, int j) {
        if (colors)
            Scanline::ProcessDepth(colors[i], colors[j], Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[i].Z),
                                   Coordinate(p[j].X), Coordinate(p[j].Y), Coordinate(p[j].Z));
        else
            Scanline::ProcessDepth(Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[i].Z), Coordinate(p[j].X),
                                   Coordinate(p[j].Y), Coordinate(p[j].Z));
    });
}

void WalkAffine(Vector3* p, Vector2* uv, int32_t* colors, int count) {
    WalkEdges(count, [&](int i, int j) {
        if (colors)
            Scanline::ProcessUVAffine(colors[i], colors[j], uv[i], uv[j], Coordinate(p[i].X), Coordinate(p[i].Y),
                                      Coordinate(p[i].Z), Coordinate(p[j].X), Coordinate(p[j].Y),
                                      Coordinate(p[j].Z));
        else
            Scanline::ProcessUVAffine(uv[i], uv[j], Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[i].Z),
                                      Coordinate(p[j].X), Coordinate(p[j].Y), Coordinate(p[j].Z));
    });
}

void WalkPerspective(Vector3* p, Vector2* uv, int32_t* colors, int count) {
    WalkEdges(count, [&](int i, int j) {
        if (colors)
            Scanline::ProcessUV(colors[i], colors[j], uv[i], uv[j], Coordinate(p[i].X), Coordinate(p[i].Y),
                                Coordinate(p[i].Z), Coordinate(p[j].X), Coordinate(p[j].Y), Coordinate(p[j].Z));
        else
            Scanline::ProcessUV(uv[i], uv[j], Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[i].Z),
                                Coordinate(p[j].X), Coordinate(p[j].Y), Coordinate(p[j].Z));
    });
}

void DrawUntextured(Vector3* positions, uint32_t color, int32_t* colors, int count, const BlendState& state,
                    bool depthTest) {
    Polygon polygon;
    if (!BeginPolygon(positions, count, state, polygon))
        return;
    WalkDepth(positions, colors, count);
    FinishSetup(polygon, state, depthTest);
    // The flat colour is forced opaque here; textured draws get their opacity from DoColorTint
    // instead.
    polygon.Color = color | 0xFF000000u;
    // Per-vertex colour steps by multiplying by 1 / width, and a flat colour steps by dividing
    // (see StepValues).
    if (colors)
        Dispatch<SOURCE_VERTEX, TEXTURE_NONE>(polygon, false);
    else
        Dispatch<SOURCE_ONE, TEXTURE_NONE>(polygon, false, true);
}

void DrawTextured(Texture* texture, Vector3* positions, Vector2* uvs, uint32_t color, int32_t* colors, int count,
                  const BlendState& state, TextureMode mode) {
    Polygon polygon;
    if (!uvs || !UsableTexture(texture) || !BeginPolygon(positions, count, state, polygon))
        return;
    if (mode == TEXTURE_AFFINE)
        WalkAffine(positions, uvs, colors, count);
    else
        WalkPerspective(positions, uvs, colors, count);
    // Textured draws take the depth test from UseDepthBuffer, not from the operation.
    FinishSetup(polygon, state, PolygonRasterizer::UseDepthBuffer);
    polygon.Color = color;
    polygon.Source = texture;
    bool palette = UsesPalette(texture);
    if (mode == TEXTURE_AFFINE && colors)
        Dispatch<SOURCE_VERTEX, TEXTURE_AFFINE>(polygon, palette);
    else if (mode == TEXTURE_AFFINE)
        Dispatch<SOURCE_ONE, TEXTURE_AFFINE>(polygon, palette);
    else if (colors)
        Dispatch<SOURCE_VERTEX_OVER_Z, TEXTURE_PERSPECTIVE>(polygon, palette);
    else
        Dispatch<SOURCE_ONE, TEXTURE_PERSPECTIVE>(polygon, palette);
}

}  // namespace

// ==== the ten fill operations ================================================

void PolygonRasterizer::DrawBasic(Vector2* positions, uint32_t color, int count, BlendState blendState) {
    Polygon polygon;
    if (!BeginPolygon(positions, count, blendState, polygon))
        return;
    Vector2* p = positions;
    WalkEdges(count, [&](int i, int j) {
        Scanline::Process(Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[j].X), Coordinate(p[j].Y));
    });
    FinishSetup(polygon, blendState, false);
    // When the painter can fill whole rows, each run is written with one Memset4; otherwise every
    // pixel goes through Put. The colour is drawn as given, without forcing alpha.
    bool fillRows = polygon.Painter.CanFillRows();
    for (int y = polygon.MinY; y < polygon.EndY; y++) {
        const Contour& row = SoftwareRenderer::ContourBuffer[y];
        // The row's MinX..MaxX is clamped to the clip; when last <= first the row draws nothing.
        int first = row.MinX > polygon.Clip.X1 ? row.MinX : polygon.Clip.X1;
        int last = row.MaxX < polygon.Clip.X2 ? row.MaxX : polygon.Clip.X2;
        uint32_t* pixels = polygon.Target.Pixels + (size_t)y * polygon.Target.Width;
        if (fillRows && last > first)
            Memory::Memset4(pixels + first, color, (size_t)(last - first));
        else
            for (int x = first; x < last; x++)
                polygon.Painter.Put(color, pixels + x);
    }
}

void PolygonRasterizer::DrawBasicBlend(Vector2* positions, int32_t* colors, int count, BlendState blendState) {
    Polygon polygon;
    if (!colors || !BeginPolygon(positions, count, blendState, polygon))
        return;
    Vector2* p = positions;
    WalkEdges(count, [&](int i, int j) {
        Scanline::Process(colors[i], colors[j], Coordinate(p[i].X), Coordinate(p[i].Y), Coordinate(p[j].X),
                          Coordinate(p[j].Y));
    });
    FinishSetup(polygon, blendState, false);
    // Calls FillRow directly, with no depth, fog or palette, over the rows BeginPolygon clipped.
    for (int y = polygon.MinY; y < polygon.EndY; y++)
        FillRow<SOURCE_VERTEX, TEXTURE_NONE, false, false, false>(polygon, y, SoftwareRenderer::ContourBuffer[y],
                                                                  nullptr, false);
}

void PolygonRasterizer::DrawShaded(Vector3* positions, uint32_t color, int count, BlendState blendState) {
    DrawUntextured(positions, color, nullptr, count, blendState, false);
}

// A null colour array draws nothing, as in every Blend variant.
void PolygonRasterizer::DrawBlendShaded(Vector3* positions, int32_t* colors, int count, BlendState blendState) {
    if (colors)
        DrawUntextured(positions, 0, colors, count, blendState, false);
}

void PolygonRasterizer::DrawDepth(Vector3* positions, uint32_t color, int count, BlendState blendState) {
    DrawUntextured(positions, color, nullptr, count, blendState, true);
}

void PolygonRasterizer::DrawBlendDepth(Vector3* positions, int32_t* colors, int count, BlendState blendState) {
    if (colors)
        DrawUntextured(positions, 0, colors, count, blendState, true);
}

void PolygonRasterizer::DrawAffine(Texture* texture, Vector3* positions, Vector2* uvs, uint32_t color, int count,
                                   BlendState blendState) {
    DrawTextured(texture, positions, uvs, color, nullptr, count, blendState, TEXTURE_AFFINE);
}

void PolygonRasterizer::DrawBlendAffine(Texture* texture, Vector3* positions, Vector2* uvs, int32_t* colors,
                                        int count, BlendState blendState) {
    if (colors)
        DrawTextured(texture, positions, uvs, 0, colors, count, blendState, TEXTURE_AFFINE);
}

void PolygonRasterizer::DrawPerspective(Texture* texture, Vector3* positions, Vector2* uvs, uint32_t color,
                                        int count, BlendState blendState) {
    DrawTextured(texture, positions, uvs, color, nullptr, count, blendState, TEXTURE_PERSPECTIVE);
}

void PolygonRasterizer::DrawBlendPerspective(Texture* texture, Vector3* positions, Vector2* uvs, int32_t* colors,
                                             int count, BlendState blendState) {
    if (colors)
        DrawTextured(texture, positions, uvs, 0, colors, count, blendState, TEXTURE_PERSPECTIVE);
}

// ==== settings ===============================================================

void PolygonRasterizer::SetUseDepthBuffer(bool enabled) {
    UseDepthBuffer = enabled;
}

void PolygonRasterizer::SetUseFog(bool enabled) {
    UseFog = enabled;
}

void PolygonRasterizer::SetDepthTest(bool enabled) {
    // The buffer is kept only for a render target; disabling, or having no target, leaves it as it
    // was.
    Texture* target = Graphics::CurrentRenderTarget;
    if (!enabled || !target)
        return;
    uint64_t needed = (uint64_t)target->Width * target->Height;
    // DepthBufferSize cannot record more than UINT32_MAX entries, so such a target gets no buffer.
    if (needed > UINT32_MAX)
        return;
    // The buffer only grows: a smaller target reuses a larger buffer, and the null pointer left by
    // FreeDepthBuffer forces a new allocation.
    if (!DepthBuffer || DepthBufferSize < needed) {
        uint32_t* buffer = (uint32_t*)Memory::Realloc(DepthBuffer, (size_t)needed * sizeof(uint32_t));
        if (!buffer)
            return;
        DepthBuffer = buffer;
        DepthBufferSize = (uint32_t)needed;
    }
    // Setting every byte to 0xFF makes each entry 0xFFFFFFFF, the farthest depth, so the first
    // pixel at each place passes. The whole allocation is cleared.
    memset(DepthBuffer, 0xFF, (size_t)DepthBufferSize * sizeof(uint32_t));
}

void PolygonRasterizer::FreeDepthBuffer() {
    Memory::Free(DepthBuffer);
    // DepthBufferSize keeps its old value; the null pointer alone stops depth tests in
    // FinishSetup.
    DepthBuffer = nullptr;
}

void PolygonRasterizer::SetFogEquation(int equation) {
    // Any value but FogEquation_Exp selects the linear equation.
    FogEquationFunc = equation == FogEquation_Exp ? FogEquationFunc_Exp : FogEquationFunc_Linear;
}

void PolygonRasterizer::SetFogStart(float start) {
    FogStart = start;
}

void PolygonRasterizer::SetFogEnd(float end) {
    FogEnd = end;
}

void PolygonRasterizer::SetFogDensity(float density) {
    FogDensity = density;
}

void PolygonRasterizer::SetFogColor(float r, float g, float b) {
    // Each scaled component is kept to its low byte: 1.0 gives 255 and 0.5 gives 127.
    uint32_t red = (uint32_t)SW_Trunc(r * 255.0) & 0xFF;
    uint32_t green = (uint32_t)SW_Trunc(g * 255.0) & 0xFF;
    uint32_t blue = (uint32_t)SW_Trunc(b * 255.0) & 0xFF;
    // Packed as 0x00RRGGBB, then converted to the native order DoFogLighting blends in.
    FogColor = (red << 16) | (green << 8) | blue;
    Graphics::ConvertFromARGBtoNative(&FogColor, 1);
}

void PolygonRasterizer::SetFogSmoothness(float smoothness) {
    float t = Math::Clamp(1.0f - smoothness, 0.0f, 1.0f);
    // A smoothness of 1 or more gives an identity table, so the weight equals the fog amount.
    if (t == 0.0f) {
        for (int i = 0; i < FOG_TABLE_SIZE; i++)
            FogTable[i] = (uint16_t)i;
        return;
    }
    FogTable[0] = 0;
    // Otherwise each entry rounds i down to a multiple of 256t. With t = 0.5, entries 1..127 are
    // 0, 128..255 are 128, and 256 is 256; smoothness 0 (t = 1) makes fog all or nothing.
    double step = (1.0 / 256.0) / t, x = step;
    for (int i = 1; i < FOG_TABLE_SIZE; i++, x += step)
        FogTable[i] = (uint16_t)(std::floor(x) * 256.0 * t);
}

// ==== fog equations ==========================================================

int FogEquationFunc_Linear(float distance) {
    // Distances below 1 give q = 0, and those from 1 up give 1 - 1 / distance, so q nears 1 far
    // away; a negative distance counts as q = 1.
    double q = distance >= 1.0f ? 1.0 - 1.0 / distance : distance < 0.0f ? 1.0 : 0.0;
    double start = PolygonRasterizer::FogStart, end = PolygonRasterizer::FogEnd;
    // With start 0 and end 1, distance 2 gives q = 0.5, v = 128 and a fog amount of 128; distance
    // 0.5 gives v = 256 and no fog.
    double v = (end - q) / (end - start) * 256.0;
    // Equal ends (or a quotient past any integer) mean full fog.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 256;
    int amount = (int)v;
    amount = amount < 0 ? 0 : amount > 256 ? 256 : amount;
    return 256 - amount;
}

int FogEquationFunc_Exp(float distance) {
    // With density 1, distance ln 2 gives v = 128 and an amount of 128. A zero or negative
    // product, or NaN, leaves v not below 256, which means no fog.
    double v = std::exp(-(double)distance * PolygonRasterizer::FogDensity) * 256.0;
    if (!(v < 256.0))
        return 0;
    return 256 - (int)v;
}
