// The scroll and deform natives: parallax and deformation fields, the
// begin, lines, end set-up of per-line parallax, the custom drawing
// functions and the software renderer's tile scan lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/software/SoftwareRenderer.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "stdlib/SceneScrollNatives.h"
#include "support/NativeLookup.h"

namespace {

// The vector keeps the arguments alive during the call; the native gets their count and a pointer
// to the first, with 0 as its last parameter.
VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// The natives made from a family's table have no function of their own.
VMValue Call(const char* name, std::vector<VMValue> args) {
    return Call(FindNative(SceneScrollNativeList(), name), args);
}

class SceneScrollNativesTest : public SceneReaderTest {
protected:
    // Layer 1 is the one the tests change; layer 0 shows that a call aimed at layer 1 leaves
    // another layer alone.
    void SetUp() override {
        SceneReaderTest::SetUp();
        // Padded to 16 tiles high: 256 lines of 16-pixel tiles.
        Scene::Layers.push_back(SceneLayer(4, 9));
        Scene::Layers.push_back(SceneLayer(4, 16));
    }
    void TearDown() override {
        // Leaves no set-up open for the next test's process either way.
        if (!Scene::Layers.empty())
            Call(Scene_SetLayerSetParallaxLinesEnd, {});
        SceneReaderTest::TearDown();
    }
    static void Lines(int start, int end, float relative, float constant, int deform) {
        Call(Scene_SetLayerSetParallaxLines,
             {IntegerVal(start), IntegerVal(end), DecimalVal(relative), DecimalVal(constant), IntegerVal(deform)});
    }
};

TEST_F(SceneScrollNativesTest, ParallaxAndDeformFields) {
    SceneLayer& layer = Scene::Layers[1];
    const struct {
        float Relative, Constant;
        int RelativeY, ConstantY;
    } scrolls[] = {{0.5f, -1.25f, 128, -320}, {127.99f, -128.0f, 32765, -32768}, {200.0f, -1e30f, -32768, -32768}};
    for (const auto& scroll : scrolls) {
        Call(Scene_SetLayerScroll, {IntegerVal(1), DecimalVal(scroll.Relative), DecimalVal(scroll.Constant)});
        EXPECT_EQ(layer.RelativeY, scroll.RelativeY) << scroll.Relative;
        EXPECT_EQ(layer.ConstantY, scroll.ConstantY) << scroll.Constant;
    }
    // 0x102 gives 2, so only the low byte is kept.
    Call(Scene_SetLayerDrawBehavior, {IntegerVal(1), IntegerVal(0x102)});
    EXPECT_EQ(layer.DrawBehavior, 2);

    // Index 1030 lands on entry 6 and -1 on entry 1023, so the index is masked to 0–1023; 3.7 and
    // -4.2 truncate toward zero.
    Call(Scene_SetLayerTileDeforms, {IntegerVal(1), IntegerVal(1030), DecimalVal(3.7f), DecimalVal(-4.2f)});
    EXPECT_EQ(layer.DeformTableA[6], 3);
    EXPECT_EQ(layer.DeformTableB[6], -4);
    Call(Scene_SetLayerTileDeforms, {IntegerVal(1), IntegerVal(-1), IntegerVal(9), IntegerVal(9)});
    EXPECT_EQ(layer.DeformTableA[1023], 9);

    Call(Scene_SetLayerTileDeformOffsets, {IntegerVal(1), IntegerVal(5), IntegerVal(6)});
    Call("SetLayerDeformOffsetB", {IntegerVal(1), DecimalVal(-7.5f)});
    EXPECT_EQ(AsInteger(Call("GetLayerDeformOffsetA", {IntegerVal(1)})), 5);
    EXPECT_EQ(AsInteger(Call("GetLayerDeformOffsetB", {IntegerVal(1)})), -7);
    Call("SetLayerTileDeformSplitLine", {IntegerVal(1), DecimalVal(100.9f)});
    EXPECT_EQ(AsInteger(Call("GetLayerDeformSplitLine", {IntegerVal(1)})), 100);
    EXPECT_EQ(Scene::Layers[0].DeformOffsetB, 0);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

TEST_F(SceneScrollNativesTest, ParallaxLinesShareEqualSettings) {
    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(1)});
    // Runs 1 and 2 share setting 0; run 3 differs only in deform and becomes setting 1; run 4 has
    // its start past its end and covers no line, yet it still adds setting 2 at 2.0 × 256 = 512.
    Lines(-5, 10, 0.5f, 1.0f, 0);
    Lines(10, 20, 0.5f, 1.0f, 0);
    Lines(20, 1000, 0.5f, 1.0f, 1);
    Lines(100, 50, 2.0f, 0.0f, 0);
    Call(Scene_SetLayerSetParallaxLinesEnd, {});
    const SceneLayer& layer = Scene::Layers[1];
    ASSERT_EQ(layer.ScrollInfoCount, 3);
    EXPECT_EQ(layer.ScrollInfos[0].Relative, 128);
    EXPECT_EQ(layer.ScrollInfos[0].Constant, 256);
    EXPECT_EQ(layer.ScrollInfos[1].Deforms, 1);
    EXPECT_EQ(layer.ScrollInfos[2].Relative, 512);
    for (int line = 0; line < 256; line++)
        ASSERT_EQ(layer.ScrollIndexes[line], line < 20 ? 0 : 1) << line;
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);

    // With 16 tiles of 16 lines, the line count follows the tile width.
    Scene::TileWidth = 8;
    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(1)});
    Lines(0, 1000, 1.0f, 0.0f, 0);
    Lines(100, 1000, 3.0f, 0.0f, 0);
    Call(Scene_SetLayerSetParallaxLinesEnd, {});
    EXPECT_EQ(layer.ScrollIndexes[127], 1);
    EXPECT_EQ(layer.ScrollIndexes[128], 0);
}

// More settings than one byte can name, lines with no set-up open and a
// set-up whose layer went away are reported and change nothing.
TEST_F(SceneScrollNativesTest, SetUpsOutOfOrderAreReported) {
    SceneLayer& layer = Scene::Layers[1];
    Call(Scene_SetLayerSetParallaxLinesEnd, {});
    Lines(0, 10, 1.0f, 0.0f, 0);
    EXPECT_EQ(layer.ScrollInfoCount, 0);
    std::string log = NewLog();
    EXPECT_NE(log.find("Did not start scroll line setup before ending."), std::string::npos);
    EXPECT_NE(log.find("Did not start scroll line setup before setting lines."), std::string::npos);

    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(0)});
    // The second Begin reports the one still open and moves the set-up to layer 1, so layer 0
    // gains no settings.
    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(1)});
    EXPECT_NE(NewLog().find("Did not end scroll line setup before beginning new one"), std::string::npos);
    for (int i = 0; i < 257; i++)
        Lines(i, i + 1, 1.0f, 0.0f, i);
    EXPECT_NE(NewLog().find("Scroll line setup cannot hold more than 256 settings."), std::string::npos);
    Call(Scene_SetLayerSetParallaxLinesEnd, {});
    EXPECT_EQ(layer.ScrollInfoCount, 256);
    EXPECT_EQ(layer.ScrollIndexes[255], 255);
    EXPECT_EQ(Scene::Layers[0].ScrollInfoCount, 0);

    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(1)});
    // The layer goes away while its set-up is open; End reports it and leaves the set-up open, as
    // the next Begin shows, and TearDown's End then closes it.
    Scene::Layers[1].Dispose();
    Scene::Layers.pop_back();
    Call(Scene_SetLayerSetParallaxLinesEnd, {});
    EXPECT_NE(NewLog().find("Invalid layer set in scroll line setup."), std::string::npos);
    Call(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(0)});
    EXPECT_NE(NewLog().find("Did not end scroll line setup before beginning new one"), std::string::npos);
}

TEST_F(SceneScrollNativesTest, CustomFunctionsSwitchOnAndOff) {
    SceneLayer& layer = Scene::Layers[0];
    VMValue function = ObjectVal((Obj*)NewFunction());
    // A function sets the matching flag and keeps the value; null clears only that flag, and a
    // non-function is reported and leaves the flag set.
    Call(Scene_SetLayerCustomRenderFunction, {IntegerVal(0), function});
    Call(Scene_SetLayerCustomScanlineFunction, {IntegerVal(0), function});
    EXPECT_TRUE(layer.HasCustomRenderFunction);
    EXPECT_TRUE(layer.HasCustomScanlineFunction);
    EXPECT_EQ(AsObject(layer.CustomRenderFunction), AsObject(function));
    Call(Scene_SetLayerCustomRenderFunction, {IntegerVal(0), NullVal()});
    EXPECT_FALSE(layer.HasCustomRenderFunction);
    EXPECT_TRUE(layer.HasCustomScanlineFunction);
    Call(Scene_SetLayerCustomScanlineFunction, {IntegerVal(0), IntegerVal(3)});
    EXPECT_TRUE(layer.HasCustomScanlineFunction);
    EXPECT_NE(NewLog().find("Expected argument 2 to be of type Function instead of Integer."), std::string::npos);
}

TEST_F(SceneScrollNativesTest, TileScanLinesTakeFixedPointAndClampedOpacity) {
    // Trailing options: opacity is clamped to 0–1 and scaled by 255 with truncation, so 0.5 gives
    // 127, and it defaults to 255; both wraps default to 0, and a negative row wrap is kept.
    const struct {
        std::vector<VMValue> Extra;
        int Opacity, ColumnWrap, RowWrap;
    } lines[] = {
        {{}, 255, 0, 0},
        {{DecimalVal(2.0f)}, 255, 0, 0},
        {{DecimalVal(-1.0f)}, 0, 0, 0},
        {{DecimalVal(0.5f), IntegerVal(4)}, 127, 4, 0},
        {{DecimalVal(1.0f), IntegerVal(4), IntegerVal(-2)}, 255, 4, -2},
    };
    for (const auto& line : lines) {
        // Positions and deltas become 16.16 fixed point: 1.5 × 65536 = 98304, -2.0 gives -131072,
        // 0.25 gives 16384 and the integer 3 gives 196608.
        std::vector<VMValue> args = {IntegerVal(4095), DecimalVal(1.5f), DecimalVal(-2.0f), DecimalVal(0.25f),
                                     IntegerVal(3)};
        args.insert(args.end(), line.Extra.begin(), line.Extra.end());
        Call(Scene_SetTileScanline, args);
        const TileScanLine& scanLine = SoftwareRenderer::TileScanLineBuffer[4095];
        EXPECT_EQ(scanLine.SrcX, 98304);
        EXPECT_EQ(scanLine.SrcY, -131072);
        EXPECT_EQ(scanLine.DeltaX, 16384);
        EXPECT_EQ(scanLine.DeltaY, 196608);
        EXPECT_EQ(scanLine.Opacity, line.Opacity) << line.Extra.size();
        EXPECT_EQ(scanLine.ColumnWrap, line.ColumnWrap);
        EXPECT_EQ(scanLine.RowWrap, line.RowWrap);
    }
    // Lines past 4095 or below 0 are reported together with the valid range.
    Call(Scene_SetTileScanline, {IntegerVal(4096), IntegerVal(1), IntegerVal(1), IntegerVal(1), IntegerVal(1)});
    Call(Scene_SetTileScanline, {IntegerVal(-1), IntegerVal(1), IntegerVal(1), IntegerVal(1), IntegerVal(1)});
    std::string log = NewLog();
    EXPECT_NE(log.find("Scan line 4096 out of range. (0 - 4095)"), std::string::npos);
    EXPECT_NE(log.find("Scan line -1 out of range. (0 - 4095)"), std::string::npos);
}

}  // namespace
