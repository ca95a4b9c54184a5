/*
 * Exercises the software PolygonRasterizer by drawing into the SoftwareTarget fixture's pixel
 * buffer and reading single pixels, rows and counts back. Polygon points and texture coordinates
 * are 16.16 fixed point, so 65536 is one pixel or one whole texture. Each draw takes a BlendState
 * that is either read from SoftwareRenderer or built with a chosen opacity and pixel-function
 * index. Depth buffer and fog settings are static rasterizer state, so the tests that enable them
 * switch them off or free them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/software/PolygonRasterizer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"
#include "scene/Scene.h"

namespace {

class PolygonRasterizerTest : public SoftwareTarget {
protected:
    // The current blend state with its pixel-function index.
    static BlendState State() {
        BlendState state = SoftwareRenderer::GetBlendState();
        SoftwareRenderer::AlterBlendState(state);
        return state;
    }
    // Sets Opacity and Mode directly and skips AlterBlendState, so a test picks the pixel-function
    // index itself; 0 is used for plain opaque fills and 2 for additive drawing.
    static BlendState StateWithIndex(int opacity, int index) {
        BlendState state = SoftwareRenderer::GetBlendState();
        state.Opacity = opacity;
        state.Mode = index;
        return state;
    }
    // Whole pixels to 16.16 fixed point: P2(5, 10) is (327680, 655360).
    static Vector2 P2(int x, int y) { return {(int64_t)x * 65536, (int64_t)y * 65536}; }
    static Vector3 P3(int x, int y, int z = 1) {
        return {(int64_t)x * 65536, (int64_t)y * 65536, (int64_t)z * 65536};
    }
    // Lists each row holding the colour once, top to bottom, since the scan moves on to the next
    // row at the first match.
    std::vector<int> FilledRows(uint32_t color) const {
        std::vector<int> rows;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++)
                if (Pixel(x, y) == color) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    // An 8 x 8 texture whose texel (x, y) is 0xFF0000xy.
    Texture* Numbered() {
        Texture* texture = MakeTexture(8, 8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                texture->Pixels[y * 8 + x] = 0xFF000000u | (uint32_t)(x << 4 | y);
        return texture;
    }
};

TEST_F(PolygonRasterizerTest, RowsRunFromTheTopVertexToJustAboveTheBottomOne) {
    Vector2 triangle[] = {P2(5, 10), P2(30, 10), P2(5, 20)};
    // A triangle from y = 10 down to y = 20 is 10 rows tall; the check below expects rows 10 to
    // 19, the bottom row left unfilled.
    PolygonRasterizer::DrawBasic(triangle, 0xFFFFFFFF, 3, State());
    std::vector<int> rows = FilledRows(0xFFFFFFFF);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), 10);
    EXPECT_EQ(rows.back(), 19);
    // Columns run from the left edge up to, not including, the right one.
    EXPECT_EQ(Pixel(5, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(29, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(30, 10), 0u);
}

// Polygons that share edges, moved by fractions of a pixel: every pixel of
// the whole is filled by exactly one of its parts, whichever edge walker
// draws them. Drawn additively, a pixel filled twice shows brighter than the
// whole drawn at once, and one left out shows black.
TEST_F(PolygonRasterizerTest, PolygonsSharingEdgesFillEachPixelOnce) {
    struct Shape {
        const char* Name;
        std::vector<std::pair<double, double>> Points;  // convex, each part a fan triangle
    } shapes[] = {
        {"thin quad", {{56.902, 39.846}, {21.669, 45.938}, {18.428, 27.806}, {38.798, 34.057}}},
        {"pentagon", {{30.3, 2.6}, {58.1, 17.2}, {47.7, 44.9}, {12.2, 41.4}, {3.9, 13.3}}},
    };
    // Indices of the six draw calls in the lambda's switch; OPERATIONS is their count and also the
    // length of names.
    enum { BASIC, BASIC_BLEND, SHADED, BLEND_DEPTH, AFFINE, BLEND_PERSPECTIVE, OPERATIONS };
    const char* names[] = {"basic", "basic blend", "shaded", "blend depth", "affine", "blend perspective"};
    Texture* texture = MakeTexture(4, 4, 0xFF404040);
    int32_t grey[] = {0x404040, 0x404040, 0x404040, 0x404040, 0x404040};
    // All texture coordinates are zero, so both textured operations read the one texel at (0, 0),
    // and that texel is the same grey as the flat colours.
    Vector2 uv[5] = {};
    auto draw = [&](int operation, const std::vector<Vector3>& p) {
        int n = (int)p.size();
        std::vector<Vector3> v3 = p;
        std::vector<Vector2> v2;
        for (const Vector3& q : p)
            v2.push_back({q.X, q.Y});
        // Opacity 255 with index 2 adds the colour, so grey 0x404040 drawn twice over the same
        // pixel becomes 0x808080 and is counted by twice.
        BlendState add = StateWithIndex(255, 2);
        switch (operation) {
        case BASIC:
            PolygonRasterizer::DrawBasic(v2.data(), 0xFF404040, n, add);
            break;
        case BASIC_BLEND:
            PolygonRasterizer::DrawBasicBlend(v2.data(), grey, n, add);
            break;
        case SHADED:
            PolygonRasterizer::DrawShaded(v3.data(), 0x404040, n, add);
            break;
        case BLEND_DEPTH:
            PolygonRasterizer::DrawBlendDepth(v3.data(), grey, n, add);
            break;
        case AFFINE:
            PolygonRasterizer::DrawAffine(texture, v3.data(), uv, 0xFFFFFF, n, add);
            break;
        default:
            PolygonRasterizer::DrawBlendPerspective(texture, v3.data(), uv, grey, n, add);
            break;
        }
    };
    // Alpha is masked off so the comparison and the counts look only at the RGB sum.
    auto picture = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++)
                pixels.push_back(Pixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    int leftOut = 0, twice = 0, outside = 0;
    std::string firstFault;
    for (const Shape& shape : shapes) {
        for (int step = 0; step < 64; step++) {
            // Steps of an eighth of a pixel on each axis: step 19 moves the shape by (3/8, 2/8).
            double dx = (step % 8) / 8.0, dy = (step / 8) / 8.0;
            std::vector<Vector3> whole;
            for (const auto& point : shape.Points)
                whole.push_back(
                    {(int64_t)((point.first + dx) * 65536.0), (int64_t)((point.second + dy) * 65536.0), 65536 * 2});
            for (int operation = 0; operation < OPERATIONS; operation++) {
                // Each pass re-enables the depth test and clears the target, so the whole polygon
                // and its fan parts start from the same state.
                PolygonRasterizer::SetDepthTest(true);
                FillTarget(0);
                draw(operation, whole);
                std::vector<uint32_t> once = picture();
                PolygonRasterizer::SetDepthTest(true);
                FillTarget(0);
                // Splits the convex shape into a fan around point 0: the quad gives 2 triangles,
                // the pentagon 3.
                for (size_t i = 1; i + 1 < whole.size(); i++)
                    draw(operation, {whole[0], whole[i], whole[i + 1]});
                std::vector<uint32_t> parts = picture();
                if (parts != once && firstFault.empty())
                    firstFault = std::string(shape.Name) + " moved by (" + std::to_string(dx) + ", " +
                                 std::to_string(dy) + "), " + names[operation];
                for (size_t i = 0; i < parts.size(); i++) {
                    // A pixel the whole filled but the parts did not; the next two lines count
                    // pixels filled twice, and pixels filled by the parts outside the whole.
                    leftOut += once[i] != 0 && parts[i] == 0;
                    twice += parts[i] > 0x404040;
                    outside += once[i] == 0 && parts[i] != 0;
                }
            }
        }
    }
    EXPECT_EQ(leftOut, 0) << firstFault;
    EXPECT_EQ(twice, 0) << firstFault;
    EXPECT_EQ(outside, 0) << firstFault;
    // Frees the depth buffer so it does not carry over into later tests.
    PolygonRasterizer::FreeDepthBuffer();
}

TEST_F(PolygonRasterizerTest, DegeneratePolygonsDrawNothing) {
    // All three points lie on y = 5, so the triangle has no height; the calls with 2, 1 and 0
    // points have too few points to form a polygon.
    Vector2 flat[] = {P2(0, 5), P2(30, 5), P2(10, 5)};
    Vector2 two[] = {P2(0, 0), P2(30, 30)};
    PolygonRasterizer::DrawBasic(flat, 0xFFFFFFFF, 3, State());
    PolygonRasterizer::DrawBasic(two, 0xFFFFFFFF, 2, State());
    PolygonRasterizer::DrawBasic(two, 0xFFFFFFFF, 1, State());
    PolygonRasterizer::DrawBasic(two, 0xFFFFFFFF, 0, State());
    EXPECT_EQ(CountPixels(0), Width * Height);
}

TEST_F(PolygonRasterizerTest, OpacityZeroHidesAlphaBlendingButNotAnOpaqueIndex) {
    Vector2 square[] = {P2(0, 0), P2(4, 0), P2(4, 4), P2(0, 4)};
    // Opacity 0 with index 1 must leave every pixel of the target at 0.
    PolygonRasterizer::DrawBasic(square, 0xFF00FF00, 4, StateWithIndex(0, 1));
    EXPECT_EQ(CountPixels(0), Width * Height);
    PolygonRasterizer::DrawBasic(square, 0x8000FF00, 4, StateWithIndex(0, 0));
    // The one-colour fast fill keeps the colour's own alpha.
    EXPECT_EQ(CountPixels(0x8000FF00), 16);
}

TEST_F(PolygonRasterizerTest, TheFastFillIgnoresDotMasksButTheStencilPathDoesNot) {
    Vector2 square[] = {P2(0, 0), P2(8, 0), P2(8, 8), P2(0, 8)};
    SoftwareRenderer::SetDotMask(1);
    // Index 0 at full opacity with a single colour takes the fast fill, which fills all 64 pixels
    // despite dot mask 1.
    PolygonRasterizer::DrawBasic(square, 0xFFFFFFFF, 4, StateWithIndex(255, 0));
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 64);

    FillTarget(0);
    View& view = Scene::Views[0];
    // The stencil path works through the current view, so view 0 is bound to this target and made
    // current first.
    view.DrawTarget = Target;
    Graphics::CurrentView = &view;
    Scene::ViewCurrent = 0;
    SoftwareRenderer::SetStencilEnabled(true);
    PolygonRasterizer::DrawBasic(square, 0xFFFFFFFF, 4, StateWithIndex(255, 0));
    // With the stencil on, dot mask 1 lets through 16 of the 64 pixels.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 16);
    // Unbinds the target and drops the stencil, so later tests do not draw through this view's
    // stencil.
    view.DrawTarget = nullptr;
    view.DeleteStencil();
}

TEST_F(PolygonRasterizerTest, PerVertexColoursAreInterpolatedAcrossTheSpan) {
    Vector2 quad[] = {P2(0, 0), P2(16, 0), P2(16, 4), P2(0, 4)};
    // The left edge is red and the right edge blue, so the red channel must fall, or stay level,
    // from each column to the next.
    int32_t colors[] = {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000};
    PolygonRasterizer::DrawBasicBlend(quad, colors, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(0, 1), 0xFFFF0000u);
    uint32_t last = Pixel(15, 1);
    EXPECT_LT(Channel(last, 16), 0x20u);
    EXPECT_GT(Channel(last, 0), 0xE0u);
    for (int x = 1; x < 16; x++)
        EXPECT_LE(Channel(Pixel(x, 1), 16), Channel(Pixel(x - 1, 1), 16)) << x;
}

TEST_F(PolygonRasterizerTest, TheShadedOperationsFillInsideTheClip) {
    Vector3 quad[] = {P3(-10, 2, 5), P3(40, 2, 5), P3(40, 20, 5), P3(-10, 20, 5)};
    int32_t colors[] = {0x336699, 0x336699, 0x336699, 0x336699};
    // The clip spans x 4 to 23 and all 48 rows; cut to the quad's rows 2 to 19, that is the 20 x
    // 18 pixels counted below, with (4, 2) and (23, 19) its inner corners.
    Graphics::SetClip(4, 0, 20, 48);
    for (int operation = 0; operation < 4; operation++) {
        FillTarget(0);
        PolygonRasterizer::SetDepthTest(true);
        BlendState state = StateWithIndex(255, 0);
        if (operation == 0)
            PolygonRasterizer::DrawShaded(quad, 0x336699, 4, state);
        else if (operation == 1)
            PolygonRasterizer::DrawBlendShaded(quad, colors, 4, state);
        else if (operation == 2)
            PolygonRasterizer::DrawDepth(quad, 0x336699, 4, state);
        else
            PolygonRasterizer::DrawBlendDepth(quad, colors, 4, state);
        EXPECT_EQ(CountPixels(0xFF336699), 20 * 18) << operation;
        EXPECT_EQ(Pixel(4, 2), 0xFF336699u) << operation;
        EXPECT_EQ(Pixel(23, 19), 0xFF336699u) << operation;
    }
    PolygonRasterizer::FreeDepthBuffer();
}

TEST_F(PolygonRasterizerTest, EveryTexturedOperationMapsAWholeTextureOntoItsSize) {
    Texture* texture = Numbered();
    // The 8 x 8 quad with texture coordinates from 0 to 65536 maps each texel onto exactly one
    // pixel, and nothing outside the quad may be drawn.
    Vector3 quad[] = {P3(8, 8), P3(16, 8), P3(16, 16), P3(8, 16)};
    Vector2 uv[] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
    int32_t white[] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    for (int operation = 0; operation < 4; operation++) {
        FillTarget(0);
        BlendState state = StateWithIndex(255, 0);
        if (operation == 0)
            PolygonRasterizer::DrawAffine(texture, quad, uv, 0xFFFFFF, 4, state);
        else if (operation == 1)
            PolygonRasterizer::DrawBlendAffine(texture, quad, uv, white, 4, state);
        else if (operation == 2)
            PolygonRasterizer::DrawPerspective(texture, quad, uv, 0xFFFFFF, 4, state);
        else
            PolygonRasterizer::DrawBlendPerspective(texture, quad, uv, white, 4, state);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(Pixel(8 + x, 8 + y), texture->Pixels[y * 8 + x]) << operation << ": " << x << "," << y;
        EXPECT_EQ(CountPixels(0), Width * Height - 64) << operation;
    }
}

TEST_F(PolygonRasterizerTest, CoordinatesJustBelowOneWrapToTheFirstColumn) {
    Texture* texture = MakeTexture(64, 1, 0xFF0000FF);
    texture->Pixels[0] = 0xFFFF0000;
    Vector3 quad[] = {P3(0, 0), P3(4, 0), P3(4, 4), P3(0, 4)};
    // 65535 is one step below 1.0 in 16.16; on a 64-texel row it still samples texel 0, the same
    // as u = 0. The second pass draws over the same 16 pixels, so the count stays 16.
    for (int64_t u : {(int64_t)65535, (int64_t)0}) {
        Vector2 uv[] = {{u, 0}, {u, 0}, {u, 0}, {u, 0}};
        PolygonRasterizer::DrawAffine(texture, quad, uv, 0xFFFFFF, 4, StateWithIndex(255, 0));
        EXPECT_EQ(CountPixels(0xFFFF0000), 16) << u;
    }
}

TEST_F(PolygonRasterizerTest, PalettedTexelsReadTheGlobalPaletteWithIndexZeroTransparent) {
    Graphics::UsePalettes = true;
    Graphics::PaletteColors[0][0] = 0xFFFFFFFF;
    Graphics::PaletteColors[0][1] = 0xFF00FF00;
    // Index 2's colour has zero alpha, and its pixel is expected to keep the background just like
    // index 0.
    Graphics::PaletteColors[0][2] = 0x00FF0000;
    Texture* texture = MakeTexture(4, 1);
    texture->Paletted = true;
    // Indices are taken from the low 8 bits: 0x101 is index 1, 0x100 index 0.
    const uint32_t texels[] = {0, 1, 2, 0x101};
    for (int i = 0; i < 4; i++)
        texture->Pixels[i] = texels[i];
    Vector3 quad[] = {P3(0, 0), P3(4, 0), P3(4, 1), P3(0, 1)};
    // u runs from 0 to 1 across the 4 pixels and v stays 0, so pixel i reads texel i.
    Vector2 uv[] = {{0, 0}, {65536, 0}, {65536, 0}, {0, 0}};
    FillTarget(0xFF123456);
    PolygonRasterizer::DrawAffine(texture, quad, uv, 0xFFFFFF, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(2, 0), 0xFF123456u);
    EXPECT_EQ(Pixel(3, 0), 0xFF00FF00u);
}

TEST_F(PolygonRasterizerTest, TheDepthTestKeepsTheNearestAndOnTiesTheFirst) {
    PolygonRasterizer::SetDepthTest(true);
    // A smaller z is nearer: the near square at depth 10 overlaps the far one at depth 20 on
    // columns 4 to 7.
    Vector3 near[] = {P3(0, 0, 10), P3(8, 0, 10), P3(8, 8, 10), P3(0, 8, 10)};
    Vector3 far[] = {P3(4, 0, 20), P3(12, 0, 20), P3(12, 8, 20), P3(4, 8, 20)};
    // Drawn far first and then near, the near colour must replace the far one where the two
    // overlap.
    PolygonRasterizer::DrawDepth(far, 0x0000FF, 4, StateWithIndex(255, 0));
    PolygonRasterizer::DrawDepth(near, 0xFF0000, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(6, 4), 0xFFFF0000u);
    PolygonRasterizer::SetDepthTest(true);
    FillTarget(0);
    // Drawn in the opposite order, the far square is rejected where they overlap and shows only
    // where near does not cover it, as at column 10.
    PolygonRasterizer::DrawDepth(near, 0xFF0000, 4, StateWithIndex(255, 0));
    PolygonRasterizer::DrawDepth(far, 0x0000FF, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(6, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(10, 4), 0xFF0000FFu);
    // Equal depths: the first drawn stays.
    PolygonRasterizer::DrawDepth(near, 0x00FF00, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(2, 4), 0xFFFF0000u);
}

// The textured operations test depth only with a buffer that covers the
// target: none at all, or one sized for a smaller target, draws untested.
TEST_F(PolygonRasterizerTest, AMissingOrSmallDepthBufferDrawsWithoutTheTest) {
    Texture* texture = MakeTexture(1, 1, 0xFFFFFFFF);
    Vector3 quad[] = {P3(0, 0, 5), P3(64, 0, 5), P3(64, 48, 5), P3(0, 48, 5)};
    Vector2 uv[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // The depth buffer is only asked for, not created, so the whole target is filled without a
    // depth test.
    PolygonRasterizer::SetUseDepthBuffer(true);
    PolygonRasterizer::DrawAffine(texture, quad, uv, 0xFFFFFF, 4, StateWithIndex(255, 0));
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * Height);

    // The depth test is switched on while an 8 x 8 target is current, and the full-size target is
    // restored before drawing.
    UseTarget(8, 8);
    PolygonRasterizer::SetDepthTest(true);
    UseTarget(Width, Height);
    PolygonRasterizer::DrawPerspective(texture, quad, uv, 0xFFFFFF, 4, StateWithIndex(255, 0));
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * Height);
    PolygonRasterizer::FreeDepthBuffer();
}

// The affine spans are recorded unclamped: a clip rectangle larger than the
// target must not let them run into the next rows.
TEST_F(PolygonRasterizerTest, AffineSpansStayInsideTheTargetWhateverTheClip) {
    Texture* texture = MakeTexture(1, 1, 0xFFFFFFFF);
    // A clip far larger than the target: spans wider than a row must still be cut at the target's
    // edges.
    Graphics::SetClip(-100, -100, 1000, 1000);
    Vector3 wide[] = {P3(-50, 0), P3(300, 0), P3(300, 10), P3(-50, 10)};
    Vector2 uv[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    PolygonRasterizer::DrawAffine(texture, wide, uv, 0xFFFFFF, 4, StateWithIndex(255, 0));
    // Exactly rows 0 to 9 are filled across the full width; row 10, the quad's bottom edge, stays
    // empty.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * 10);
    EXPECT_EQ(Pixel(0, 10), 0u);
}

TEST_F(PolygonRasterizerTest, FogEquationsAndTable) {
    // Depth 384 over 192 is 2.0 and gives fog amount 128; depth 100 gives none, and a negative
    // depth gives the full 256.
    EXPECT_EQ(FogEquationFunc_Linear(384.0f / 192.0f), 128);
    EXPECT_EQ(FogEquationFunc_Linear(100.0f / 192.0f), 0);
    EXPECT_EQ(FogEquationFunc_Linear(-1.0f), 256);
    PolygonRasterizer::SetFogStart(0.5f);
    // With start and end both 0.5 the linear range is empty, and a depth past it gives the full
    // amount.
    PolygonRasterizer::SetFogEnd(0.5f);
    EXPECT_EQ(FogEquationFunc_Linear(2.0f), 256);

    PolygonRasterizer::SetFogDensity(0.0f);
    EXPECT_EQ(FogEquationFunc_Exp(3.0f), 0);
    PolygonRasterizer::SetFogDensity(1000.0f);
    EXPECT_EQ(FogEquationFunc_Exp(3.0f), 256);
    PolygonRasterizer::SetFogDensity(1.0f);
    EXPECT_EQ(FogEquationFunc_Exp(-3.0f), 0);
    PolygonRasterizer::SetFogEquation(FogEquation_Exp);
    EXPECT_EQ(FogEquationFunc, FogEquationFunc_Exp);
    // An equation number that is not known falls back to the linear function.
    PolygonRasterizer::SetFogEquation(7);
    EXPECT_EQ(FogEquationFunc, FogEquationFunc_Linear);

    // Smoothness 0.75 maps amounts below 64 to 0 and stretches the rest: 64 stays 64, 200 becomes
    // 192, 256 stays 256.
    PolygonRasterizer::SetFogSmoothness(0.75f);
    EXPECT_EQ(PolygonRasterizer::FogTable[0], 0);
    EXPECT_EQ(PolygonRasterizer::FogTable[63], 0);
    EXPECT_EQ(PolygonRasterizer::FogTable[64], 64);
    EXPECT_EQ(PolygonRasterizer::FogTable[200], 192);
    EXPECT_EQ(PolygonRasterizer::FogTable[256], 256);
    // Smoothness of 1 or more leaves the table as the identity.
    for (float smooth : {1.0f, 5.0f}) {
        PolygonRasterizer::SetFogSmoothness(smooth);
        for (int i = 0; i <= 256; i++)
            ASSERT_EQ(PolygonRasterizer::FogTable[i], i);
    }
    // Smoothness of 0 or below turns the table into a step: 255 becomes 0, and only 256 keeps its
    // full amount.
    for (float rough : {0.0f, -1.0f}) {
        PolygonRasterizer::SetFogSmoothness(rough);
        EXPECT_EQ(PolygonRasterizer::FogTable[255], 0);
        EXPECT_EQ(PolygonRasterizer::FogTable[256], 256);
    }
    // Channels are scaled to 255 and truncated, so 0.5 gives 0x7F, and the alpha byte stays 0.
    PolygonRasterizer::SetFogColor(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(PolygonRasterizer::FogColor, 0x00FF7F00u);
}

TEST_F(PolygonRasterizerTest, FogMovesShadedPixelsTowardTheFogColour) {
    PolygonRasterizer::SetUseFog(true);
    PolygonRasterizer::SetFogSmoothness(1.0f);
    PolygonRasterizer::SetFogColor(1.0f, 1.0f, 1.0f);
    Vector3 near[] = {P3(0, 0, 100), P3(4, 0, 100), P3(4, 4, 100), P3(0, 4, 100)};
    Vector3 far[] = {P3(8, 0, 384), P3(12, 0, 384), P3(12, 4, 384), P3(8, 4, 384)};
    // Both squares are black under white fog: at depth 100 the amount is 0, so the first stays
    // black, while the second at depth 384 moves halfway to white.
    PolygonRasterizer::DrawShaded(near, 0x000000, 4, StateWithIndex(255, 0));
    PolygonRasterizer::DrawShaded(far, 0x000000, 4, StateWithIndex(255, 0));
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    // Depth 384 is fog amount 128, give or take the rounding of 1 / (1 / 384).
    EXPECT_NEAR(Channel(Pixel(9, 1), 8), 0x7F, 1);
    // The fog moves every channel toward white by the same amount, so green and blue stay equal.
    EXPECT_EQ(Channel(Pixel(9, 1), 8), Channel(Pixel(9, 1), 0));
    PolygonRasterizer::SetUseFog(false);
}

}  // namespace
