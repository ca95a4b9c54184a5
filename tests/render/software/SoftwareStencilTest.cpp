/*
 * Tests the software stencil through view 0 of Scene::Views. SetUp points view 0's DrawTarget at
 * the fixture's target and makes it both the current view and the current view index. TearDown
 * undoes this and deletes the view's stencil bytes, so each test starts without them. Stencil and
 * SetStencil address those bytes with the target's row stride, and Drawn reports whether a single
 * white 1x1 fill passed. The cases cover every test function under two masks, each operation on
 * pass and on failure, marking a region for a later draw, out-of-range settings, dot masks, and
 * views whose bytes do not cover the target.
 */
#include <gtest/gtest.h>

#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"
#include "scene/Scene.h"

namespace {

// The stencil of view 0, whose draw target is the test's target.
class SoftwareStencilTest : public SoftwareTarget {
protected:
    void SetUp() override {
        SoftwareTarget::SetUp();
        View& view = Scene::Views[0];
        view.DrawTarget = Target;
        Graphics::CurrentView = &view;
        Scene::ViewCurrent = 0;
    }
    void TearDown() override {
        Scene::Views[0].DrawTarget = nullptr;
        Scene::Views[0].DeleteStencil();
        SoftwareTarget::TearDown();
    }
    // The bytes are addressed like the target's pixels, one byte per pixel, y * Width + x.
    uint8_t Stencil(int x, int y) { return Scene::Views[0].StencilBuffer[y * Width + x]; }
    void SetStencil(int x, int y, uint8_t value) { Scene::Views[0].StencilBuffer[y * Width + x] = value; }
    // One opaque white pixel at (x, y); whether it was drawn.
    bool Drawn(int x, int y) {
        // The pixel is cleared first, so a non-zero result can only come from this fill.
        SetPixel(x, y, 0);
        SoftwareRenderer::FillRectangle((float)x, (float)y, 1, 1);
        return Pixel(x, y) != 0;
    }
};

TEST_F(SoftwareStencilTest, TheDefaultsChangeNothingInThePicture) {
    Graphics::SetStencilEnabled(true);
    EXPECT_TRUE(Graphics::GetStencilEnabled());
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    SoftwareRenderer::FillCircle(30, 30, 5);
    Graphics::SetStencilEnabled(false);
    // Drawing with the stencil on but default settings must touch the same number of pixels as
    // drawing without it.
    int withStencil = CountPixels(0xFFFFFFFF);
    FillTarget(0);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    SoftwareRenderer::FillCircle(30, 30, 5);
    EXPECT_EQ(CountPixels(0xFFFFFFFF), withStencil);
}

TEST_F(SoftwareStencilTest, EveryTestAgainstATableOfStoredBytes) {
    Graphics::SetStencilEnabled(true);
    SetDrawColor(0xFFFFFF);
    const uint8_t stored[] = {0x00, 0x05, 0x10, 0x15, 0xF5, 0xFF};
    // Under mask 0x0F, the stored bytes 0x05, 0x15 and 0xF5 all compare as 5, equal to the masked
    // reference 0x15 & 0x0F.
    for (int mask : {0xFF, 0x0F})
        for (int test = StencilTest_Never; test <= StencilTest_GEqual; test++) {
            Graphics::SetStencilTestFunc(test);
            Graphics::SetStencilValue(0x15);
            Graphics::SetStencilMask(mask);
            for (uint8_t s : stored) {
                SetStencil(0, 0, s);
                unsigned v = 0x15u & (unsigned)mask, m = s & (unsigned)mask;
                // Indexed by test, so the order must match the enumerators from Never (0) to
                // GEqual. Comparisons put the masked reference on the left: Less passes when the
                // reference is below the stored byte.
                bool expected[] = {false, true, v == m, v != m, v<m, v> m, v <= m, v >= m};
                EXPECT_EQ(Drawn(0, 0), expected[test])
                    << "test " << test << " stored " << (int)s << " mask " << mask;
            }
        }
}

TEST_F(SoftwareStencilTest, EveryOperationOnPassAndOnFailure) {
    Graphics::SetStencilEnabled(true);
    Graphics::SetStencilValue(0x3C);
    SetDrawColor(0xFFFFFF);
    struct Case {
        uint8_t before;
        int op;
        uint8_t after;
    } cases[] = {{7, StencilOp_Keep, 7},         {7, StencilOp_Zero, 0},       {7, StencilOp_Incr, 8},
                 {255, StencilOp_Incr, 255},     {7, StencilOp_Decr, 6},       {0, StencilOp_Decr, 0},
                 {0x0F, StencilOp_Invert, 0xF0}, {7, StencilOp_Replace, 0x3C}, {255, StencilOp_IncrWrap, 0},
                 {0, StencilOp_DecrWrap, 255}};
    // Incr stops at 255 and Decr stops at 0, while the wrap variants wrap around. Replace writes
    // the reference 0x3C, and Invert flips every bit.
    for (const Case& c : cases) {
        for (bool pass : {true, false}) {
            Graphics::SetStencilTestFunc(pass ? StencilTest_Always : StencilTest_Never);
            // The operation under test goes into the pass or fail slot, and the other slot stays
            // Keep, so only the intended path can change the byte.
            Graphics::SetStencilPassFunc(pass ? c.op : StencilOp_Keep);
            Graphics::SetStencilFailFunc(pass ? StencilOp_Keep : c.op);
            SetStencil(1, 1, c.before);
            EXPECT_EQ(Drawn(1, 1), pass);
            EXPECT_EQ(Stencil(1, 1), c.after) << "op " << c.op << (pass ? " on pass" : " on failure");
        }
    }
}

TEST_F(SoftwareStencilTest, ADrawThatFailsCanMarkWhereALaterDrawMayGo) {
    Graphics::SetStencilEnabled(true);
    SetDrawColor(0xFFFFFF);
    Graphics::SetStencilTestFunc(StencilTest_Never);
    Graphics::SetStencilFailFunc(StencilOp_Replace);
    Graphics::SetStencilValue(1);
    // Never with fail Replace writes 1 under the 10x10 rectangle without drawing a pixel.
    SoftwareRenderer::FillRectangle(4, 4, 10, 10);
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 0);

    Graphics::SetStencilTestFunc(StencilTest_Equal);
    Graphics::SetStencilFailFunc(StencilOp_Keep);
    SoftwareRenderer::FillRectangle(0, 0, Width, Height);
    // Equal against the stored 1 draws only the marked 10x10 area; (14, 4) lies just past it.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 100);
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(14, 4), 0u);

    // Each pixel once per operation: Equal 0 with Incr on a doubled point.
    Graphics::ClearStencil();
    FillTarget(0xFF000000);
    Graphics::SetStencilValue(0);
    Graphics::SetStencilPassFunc(StencilOp_Incr);
    SetDrawColor(0xFFFFFF, 128);
    SoftwareRenderer::StrokeRectangle(20, 20, 1, 1);
    // Half-opacity white over black gives 0x7F once. A second blend would be brighter and a second
    // Incr would leave 2.
    EXPECT_EQ(Pixel(20, 20), 0xFF7F7F7Fu);
    EXPECT_EQ(Stencil(20, 20), 1);
}

TEST_F(SoftwareStencilTest, OutOfRangeTestsAndOperationsKeepTheLastOnes) {
    Graphics::SetStencilEnabled(true);
    SetDrawColor(0xFFFFFF);
    Graphics::SetStencilTestFunc(StencilTest_Never);
    SoftwareRenderer::SetStencilTestFunc(8);
    SoftwareRenderer::SetStencilTestFunc(-1);
    // Test 8 and -1 and operation 9 are ignored, so Never stays in force.
    SoftwareRenderer::SetStencilPassFunc(9);
    EXPECT_FALSE(Drawn(0, 0));
}

TEST_F(SoftwareStencilTest, DotMaskedPixelsLeaveTheStencilAlone) {
    Graphics::SetStencilEnabled(true);
    Graphics::SetStencilPassFunc(StencilOp_Incr);
    // Every other column is masked out, so columns 1 and 3 are neither drawn nor counted by Incr.
    SoftwareRenderer::SetDotMaskH(1);
    SetDrawColor(0xFFFFFF, 128);
    SoftwareRenderer::FillRectangle(0, 0, 4, 1);
    EXPECT_EQ(Stencil(0, 0), 1);
    EXPECT_EQ(Stencil(1, 0), 0);
    EXPECT_EQ(Stencil(2, 0), 1);
}

TEST_F(SoftwareStencilTest, WithoutAViewIndexTheSwitchDoesNothing) {
    // Index -1 means no view to attach bytes to, so the switch stays off and no buffer is made.
    Scene::ViewCurrent = -1;
    Graphics::SetStencilEnabled(true);
    EXPECT_FALSE(Graphics::GetStencilEnabled());
    EXPECT_EQ(Scene::Views[0].StencilBuffer, nullptr);
}

// The switch is one for all views: a view without bytes of its own, or with
// fewer than its target has pixels, draws unstencilled instead of reading
// past them.
TEST_F(SoftwareStencilTest, AViewWhoseBytesDoNotCoverTheTargetDrawsUnstencilled) {
    Graphics::SetStencilEnabled(true);
    Graphics::SetStencilTestFunc(StencilTest_Never);
    SetDrawColor(0xFFFFFF);
    // A view with no bytes of its own draws everything despite Never.
    View other;
    Graphics::CurrentView = &other;
    SoftwareRenderer::FillRectangle(0, 0, Width, Height);
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * Height);

    // View 0's bytes, then a larger target.
    Graphics::CurrentView = &Scene::Views[0];
    // The target is now twice as wide as view 0's bytes, so the fill is drawn unstencilled.
    UseTarget(Width * 2, Height);
    SoftwareRenderer::FillRectangle(0, 0, Width * 2, Height);
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * 2 * Height);
    // The triangle and line run over the wider target with view 0's smaller buffer; the test only
    // requires that they complete.
    SoftwareRenderer::FillTriangle(0, 0, 100, 0, 0, 40);
    SoftwareRenderer::StrokeLine(0, 0, 127, 47);
}

}  // namespace
