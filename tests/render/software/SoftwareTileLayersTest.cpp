/*
 * Checks SoftwareRenderer's scene-layer drawing against references built pixel by pixel. Every
 * tile texel encodes its tile number and position, so LayerPixel can say exactly which layer pixel
 * belongs at any spot. The fixture cuts a one-row tileset sheet, sets the Scene tile globals and
 * fills the target with Background; MakeLayer, SetBands and SetCell then shape the layer.
 * ExpectRows maps each target row to a layer line and a starting column and compares every pixel.
 * Tests that change global scene or graphics state such as Scene::Frame or the collision flag set
 * it back at their end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"
#include "render/TileConfig.h"
#include "render/Tileset.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "stdlib/SceneScrollNatives.h"
#include "support/NativeLookup.h"

namespace {

const int TileCount = 6;
// Its red byte 0x10 is larger than any tile's t + 1 (at most 6), so no texel can ever equal it.
const uint32_t Background = 0xFF101010;

// Tile t's texel (x, y) is 0xFF(t+1)(x)(y): every layer pixel tells where it
// came from. Tiles 0..5 are drawable; the layer is drawn over Background.
class SoftwareTileLayersTest : public SoftwareTarget {
protected:
    std::unique_ptr<ISprite> sprite;
    Texture* sheet = nullptr;
    SceneLayer layer;
    int TW = 16;
    int TH = 16;

    void SetUp() override {
        SoftwareTarget::SetUp();
        MakeTiles(16, 16);
        Scene::Tilesets.resize(1);
        Scene::TileCount = TileCount;
        // 0x3FF lies outside the drawable tiles 0..5, so cells holding it must show Background.
        Scene::EmptyTile = 0x3FF;
        FillTarget(Background);
    }
    void TearDown() override {
        layer.Dispose();
        Scene::TileSpriteInfos.clear();
        Scene::Tilesets.clear();
        // Planes are only pushed by the collision test, each allocated with Memory::Calloc.
        for (TileConfig* plane : Scene::TileCfg)
            Memory::Free(plane);
        Scene::TileCfg.clear();
        SoftwareTarget::TearDown();
    }

    // A tileset of TileCount tiles of w x h in a row.
    void MakeTiles(int w, int h) {
        TW = w;
        TH = h;
        // The sheet is one row of tiles, w * TileCount wide and h tall, so its stride is w *
        // TileCount.
        sheet = MakeTexture(w * TileCount, h);
        sprite.reset(new ISprite());
        sprite->Spritesheets.push_back(sheet);
        sprite->AddAnimation("tiles", 0, 0);
        Scene::TileSpriteInfos.clear();
        for (int t = 0; t < TileCount; t++) {
            // Frame t cuts tile t from x = w * t on the sheet, and TileSpriteInfos entry t names
            // that frame.
            sprite->AddFrame(0, 0, w * t, 0, w, h, 0, 0, t, 0);
            Scene::TileSpriteInfos.push_back({sprite.get(), 0, t, 0});
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    sheet->Pixels[y * sheet->Width + w * t + x] = Texel(t, x, y);
        }
        Scene::TileWidth = w;
        Scene::TileHeight = h;
    }
    // For example, Texel(2, 3, 7) is 0xFF030307; x and y stay below 256 for the tile sizes used
    // here.
    static uint32_t Texel(int t, int x, int y) { return 0xFF000000u | (uint32_t)((t + 1) << 16 | x << 8 | y); }

    // A layer of w x h tiles where cell (c, r) holds tile (c + r) mod 6, with
    // one band of the given parallax for every line.
    void MakeLayer(int w, int h, int relative = 256, int constant = 0, int flags = 0) {
        layer.Dispose();
        // Cells are addressed with a row stride of 1 << WidthShift, which can be larger than w.
        layer = SceneLayer(w, h);
        layer.Flags = flags;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                layer.Tiles[c + (r << layer.WidthShift)] = (uint32_t)((c + r) % TileCount);
        // The first two band fields take relative and constant; the rest stay zero.
        SetBands({{relative, constant, 0, 0, 0}});
    }
    void SetBands(std::vector<ScrollInfo> bands) {
        // Replaces the layer's band array, so a test can swap bands after MakeLayer.
        Memory::Free(layer.ScrollInfos);
        layer.ScrollInfoCount = (int)bands.size();
        layer.ScrollInfos = (ScrollInfo*)Memory::Calloc(bands.size(), sizeof(ScrollInfo));
        for (size_t i = 0; i < bands.size(); i++)
            layer.ScrollInfos[i] = bands[i];
    }
    void SetCell(int c, int r, uint32_t word) { layer.Tiles[c + (r << layer.WidthShift)] = word; }

    // The layer pixel at (x, y) of the layer, or Background.
    uint32_t LayerPixel(int64_t x, int64_t y) const {
        int64_t lw = TW * layer.Width, lh = TH * layer.Height;
        if (x < 0 || y < 0 || x >= lw || y >= lh)
            return Background;
        // Mirrors the cell word layout the tests write: the low 24 bits are the tile, bit 31 flips
        // x and bit 30 flips y.
        uint32_t word = layer.Tiles[(x / TW) + ((y / TH) << layer.WidthShift)];
        uint32_t tile = word & 0xFFFFFF;
        if (tile == Scene::EmptyTile || tile >= (uint32_t)TileCount)
            return Background;
        int tx = (int)(x % TW), ty = (int)(y % TH);
        // For example, word 1 | 0x80000000 at x = 0 gives tx = 15, so the pixel is Texel(1, 15,
        // 0).
        if (word & 0x80000000u)
            tx = TW - 1 - tx;
        if (word & 0x40000000u)
            ty = TH - 1 - ty;
        return Texel((int)tile, tx, ty);
    }
    // Takes a true modulus for negative values: Wrap(-5, 64) is 59.
    static int64_t Wrap(int64_t value, int64_t period) { return ((value % period) + period) % period; }

    // What the whole target should show when every row r shows layer line
    // lineOf(r) from layer column columnOf(r) on.
    template <typename Line, typename Column>
    void ExpectRows(Line lineOf, Column columnOf, bool repeatX) {
        int64_t lw = TW * layer.Width;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) {
                int64_t column = columnOf(y) + x;
                // Only columns wrap here; callers that need wrapped lines do that in lineOf.
                if (repeatX)
                    column = Wrap(column, lw);
                uint32_t expected = LayerPixel(column, lineOf(y));
                // ASSERT stops at the first wrong pixel and prints its whole row.
                ASSERT_EQ(Pixel(x, y), expected) << "at " << x << "," << y << "\n" << Row(y);
            }
    }
    void DrawLayer() { SoftwareRenderer::DrawSceneLayer(&layer, &TestView, 0, true); }
};

TEST_F(SoftwareTileLayersTest, OneBandFollowsTheCameraOneToOne) {
    MakeLayer(16, 8);
    TestView.X = 100;
    TestView.Y = 21;
    DrawLayer();
    ExpectRows([](int y) { return 21 + y; }, [](int) { return 100; }, false);
    // Layer behaviour 3 draws as 0; 1 is not drawn in software.
    std::vector<uint32_t> first(Target->Pixels, Target->Pixels + Width * Height);
    FillTarget(Background);
    layer.DrawBehavior = 3;
    DrawLayer();
    EXPECT_EQ(std::vector<uint32_t>(Target->Pixels, Target->Pixels + Width * Height), first);
    FillTarget(Background);
    layer.DrawBehavior = DrawBehavior_VerticalParallax;
    DrawLayer();
    // The vertical-parallax behaviour leaves every pixel at Background.
    EXPECT_EQ(CountPixels(Background), Width * Height);
}

TEST_F(SoftwareTileLayersTest, ParallaxAndConstantScrollAndTheLayerOffsets) {
    // Half speed, one pixel per frame; the layer moves down by its offset.
    MakeLayer(16, 8, 128, 256);
    layer.OffsetX = 6;
    layer.RelativeY = 128;
    layer.ConstantY = 512;
    TestView.X = 40;
    TestView.Y = 10;
    Scene::Frame = 3;
    DrawLayer();
    // Column = (128 * 46 + 256 * 3) >> 8 = 6656 >> 8 = 26, and line = (1280 + 1536) >> 8 = 11.
    int column = (128 * (40 + 6) + 256 * 3) >> 8;
    int line = (10 * 128 + 512 * 3) >> 8;
    ExpectRows([line](int y) { return line + y; }, [column](int) { return column; }, false);
    // The band stores its constant scroll times the frame (768) in Position and its final column
    // in Offset.
    EXPECT_EQ(layer.ScrollInfos[0].Position, 256 * 3);
    EXPECT_EQ(layer.ScrollInfos[0].Offset, column);
    // Scene::Frame is global, so it is reset for later tests.
    Scene::Frame = 0;
}

TEST_F(SoftwareTileLayersTest, RowsWrapFromTheLastLayerLineToTheFirst) {
    MakeLayer(8, 3);
    TestView.Y = 30;
    DrawLayer();
    ExpectRows([](int y) { return (30 + y) % 48; }, [](int) { return 0; }, false);
}

TEST_F(SoftwareTileLayersTest, EachLineScrollsWithItsOwnBand) {
    MakeLayer(16, 4);
    SetBands({{256, 0, 0, 0, 0}, {128, 0, 0, 0, 0}, {0, 512, 0, 0, 0}});
    for (int line = 0; line < 64; line++)
        layer.ScrollIndexes[line] = (uint8_t)(line / 8 % 3);
    TestView.X = 60;
    Scene::Frame = 5;
    DrawLayer();
    auto band = [](int line) {
        int b = line / 8 % 3;
        // Band 0 follows the camera (60), band 1 goes at half speed (30), and band 2 moves only by
        // its constant: 512 * 5 >> 8 = 10.
        return b == 0 ? 60 : b == 1 ? 30 : 10;
    };
    ExpectRows([](int y) { return y; }, [band](int y) { return band(y); }, false);
    Scene::Frame = 0;
}

TEST_F(SoftwareTileLayersTest, DeformationUsesTableAAboveTheSplitLineAndTableBBelow) {
    // Flag 2 makes the layer repeat horizontally, which is why ExpectRows wraps columns.
    MakeLayer(16, 8, 256, 0, 2);
    layer.ScrollInfos[0].Deforms = 1;
    for (int i = 0; i < SCENE_LAYER_DEFORM_LINES; i++) {
        layer.DeformTableA[i] = i % 5;
        layer.DeformTableB[i] = -(i % 7);
    }
    layer.DeformOffsetA = 3;
    layer.DeformOffsetB = 500;
    TestView.X = 16;
    TestView.Y = 4;
    // Split 0 uses only table B, 20 and 48 divide the view, and 1000 is past the view's 48 rows
    // and is treated like 48.
    for (int split : {0, 20, 48, 1000}) {
        layer.DeformSplitLine = split;
        FillTarget(Background);
        DrawLayer();
        int cut = split > Height ? Height : split;
        auto deform = [&](int j) {
            if (j < cut)
                return layer.DeformTableA[((3 + 4) & 511) + j];
            // Table B resumes at (offset B + view Y + cut) & 511; with split 20 and row 25 that is
            // (524 & 511) + 5 = 17, so the shift is -(17 mod 7) = -3 and the row starts at column
            // 13.
            return layer.DeformTableB[((500 + 4 + cut) & 511) + (j - cut)];
        };
        ExpectRows([](int y) { return 4 + y; }, [&](int y) { return 16 + deform(y); }, true);
    }
}

// The same deformation set by scripts through the scroll natives: the next
// frame drawn shows it.
TEST_F(SoftwareTileLayersTest, DeformationSetByScriptsShowsInTheNextFrame) {
    MakeLayer(16, 8, 256, 0, 2);
    layer.ScrollInfos[0].Deforms = 1;
    // The natives address layers by index, so the layer is placed at index 0 and copied back once
    // they have run.
    Scene::Layers.push_back(layer);
    auto call = [](NativeFn native, std::vector<VMValue> args) { native((int)args.size(), args.data(), 0); };
    // Positions given are i + SCENE_LAYER_DEFORM_LINES; the reference below expects table A entry
    // i to hold i mod 5 with the 0.9 dropped, and table B entry i to hold -(i mod 7).
    for (int i = 0; i < SCENE_LAYER_DEFORM_LINES; i++)
        call(Scene_SetLayerTileDeforms, {IntegerVal(0), IntegerVal(i + SCENE_LAYER_DEFORM_LINES),
                                         DecimalVal((float)(i % 5) + 0.9f), IntegerVal(-(i % 7))});
    call(Scene_SetLayerTileDeformOffsets, {IntegerVal(0), IntegerVal(3), IntegerVal(500)});
    call(FindNative(SceneScrollNativeList(), "SetLayerTileDeformSplitLine"), {IntegerVal(0), DecimalVal(20.5f)});
    layer = Scene::Layers[0];
    Scene::Layers.clear();
    TestView.X = 16;
    TestView.Y = 4;
    DrawLayer();
    auto deform = [](int j) { return j < 20 ? (3 + 4 + j) % 5 : -((((500 + 4 + 20) & 511) + j - 20) % 7); };
    ExpectRows([](int y) { return 4 + y; }, [&](int y) { return 16 + deform(y); }, true);
}

TEST_F(SoftwareTileLayersTest, HorizontalRepeatWrapsAndOtherwiseTheLayerEnds) {
    MakeLayer(4, 4, 256, 0, 2);
    TestView.X = -5;
    DrawLayer();
    // The layer is 64 pixels wide, so at X = -5 the first pixel shows column 59.
    EXPECT_EQ(Pixel(0, 0), LayerPixel(64 - 5, 0));
    ExpectRows([](int y) { return y; }, [](int) { return -5; }, true);

    FillTarget(Background);
    layer.Flags = 0;
    DrawLayer();
    // Without the repeat flag, columns before 0 and from 64 on stay Background.
    ExpectRows([](int y) { return y; }, [](int) { return -5; }, false);
    FillTarget(Background);
    TestView.X = 64;
    DrawLayer();
    // At X = 64 the whole view lies past the layer's right edge.
    EXPECT_EQ(CountPixels(Background), Width * Height);
}

TEST_F(SoftwareTileLayersTest, WithVerticalRepeatABandsOffsetIsKeptInsideTheLayer) {
    // Flag 4 makes the layer repeat vertically.
    MakeLayer(4, 4, 256, 0, 4);
    TestView.X = -70;
    DrawLayer();
    // With vertical repeat, the band's offset -70 is stored wrapped into the 64-pixel layer width
    // as 58; without the flag it is stored as is.
    EXPECT_EQ(layer.ScrollInfos[0].Offset, Wrap(-70, 64));
    layer.Flags = 0;
    DrawLayer();
    EXPECT_EQ(layer.ScrollInfos[0].Offset, -70);
}

TEST_F(SoftwareTileLayersTest, FlippedAndEmptyTiles) {
    MakeLayer(8, 4);
    SetCell(0, 0, 1 | 0x80000000u);
    SetCell(1, 0, 2 | 0x40000000u);
    SetCell(2, 0, 3 | 0xC0000000u);
    // The flip bits do not make an empty cell drawable, because the tile is taken from the low 24
    // bits.
    SetCell(3, 0, Scene::EmptyTile | 0xC0000000u);
    DrawLayer();
    ExpectRows([](int y) { return y; }, [](int) { return 0; }, false);
    EXPECT_EQ(Pixel(0, 0), Texel(1, 15, 0));
    EXPECT_EQ(Pixel(16, 0), Texel(2, 0, 15));
    // Pixel (48, 3) lies in cell 3, the empty one.
    EXPECT_EQ(Pixel(48, 3), Background);
}

TEST_F(SoftwareTileLayersTest, PalettedTilesUseTheirTilesetsPaletteOrTheRowsPalette) {
    Graphics::UsePalettes = true;
    sheet->Paletted = true;
    for (int i = 0; i < 16 * TileCount * 16; i++)
        sheet->Pixels[i] = (uint32_t)(i % 16 % 3);  // indices 0, 1, 2 by column
    Scene::Tilesets[0].PaletteID = 9;
    Graphics::PaletteColors[9][1] = 0xFF00FF00;
    Graphics::PaletteColors[9][2] = 0x00FFFFFF;
    Graphics::PaletteColors[4][1] = 0xFFFF0000;
    MakeLayer(8, 4);
    DrawLayer();
    EXPECT_EQ(Pixel(0, 0), Background);
    EXPECT_EQ(Pixel(1, 0), 0xFF00FF00u);
    // The expectations show index 0 and the zero-alpha entry 2 leaving the target untouched, while
    // index 1 takes tileset palette 9.
    EXPECT_EQ(Pixel(2, 0), Background);

    // Palette lines need both switches.
    Graphics::UsePaletteIndexLines = true;
    // Row 5 is mapped to palette 4, but the first draw after this must still use palette 9,
    // because the layer's own switch is off.
    Graphics::PaletteIndexLines[5] = 4;
    DrawLayer();
    EXPECT_EQ(Pixel(1, 5), 0xFF00FF00u);
    layer.UsePaletteIndexLines = true;
    DrawLayer();
    EXPECT_EQ(Pixel(1, 5), 0xFFFF0000u);
    // Row 6 has no mapping set here, so it reads entry 1 of palette 0.
    EXPECT_EQ(Pixel(1, 6), Graphics::PaletteColors[0][1]);
}

TEST_F(SoftwareTileLayersTest, TheCollisionOverlayPaintsTheSolidPartOfCollidableLayers) {
    // Planes A and B: every tile solid from its line 8 down.
    for (int planeIndex = 0; planeIndex < 2; planeIndex++) {
        TileConfig* plane = (TileConfig*)Memory::Calloc(4 * TileCount, sizeof(TileConfig));
        for (int i = 0; i < 4 * TileCount; i++)
            for (int p = 0; p < 16; p++) {
                plane[i].Floor[p] = 8;
                plane[i].Roof[p] = 0xFF;
            }
        Scene::TileCfg.push_back(plane);
    }
    Scene::ShowTileCollisionFlag = 1;
    MakeLayer(8, 4);
    SetCell(0, 0, 1 | 1u << 28);  // plane A type 1: yellow
    SetCell(1, 0, 2 | 2u << 26);  // plane B only
    // The layer's flags are 0 here, so no overlay appears even though the collision flag is on.
    DrawLayer();
    EXPECT_EQ(Pixel(3, 7), Texel(1, 3, 7));
    EXPECT_EQ(Pixel(3, 8), Texel(1, 3, 8));

    layer.Flags = 1;
    DrawLayer();
    EXPECT_EQ(Pixel(3, 7), Texel(1, 3, 7));
    EXPECT_EQ(Pixel(3, 8), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(3, 15), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(20, 10), Texel(2, 4, 10));
    Scene::ShowTileCollisionFlag = 2;
    DrawLayer();
    // Collision flag 2 shows plane B, so cell 1 now turns red below its floor.
    EXPECT_EQ(Pixel(20, 10), 0xFFFF0000u);

    // A tile index past the collision records gets no overlay.
    Scene::TileCount = 2;
    SetCell(2, 0, 5 | 3u << 26);
    DrawLayer();
    EXPECT_EQ(Pixel(36, 10), Texel(5, 4, 10));
    Scene::ShowTileCollisionFlag = 0;
}

// With a clip rectangle the layer stays where it is and is only cut.
TEST_F(SoftwareTileLayersTest, TheClipCutsTheLayerWithoutMovingIt) {
    MakeLayer(8, 4, 256, 0, 2);
    TestView.X = 7;
    Graphics::SetClip(10, 5, 30, 20);
    DrawLayer();
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) {
            // SetClip(10, 5, 30, 20) covers x 10..39 and y 5..24; inside it the layer pixel is the
            // one the unclipped view would show.
            bool inside = x >= 10 && x < 40 && y >= 5 && y < 25;
            // The 8-tile-wide layer is 128 pixels wide, so columns wrap at 128.
            ASSERT_EQ(Pixel(x, y), inside ? LayerPixel(Wrap(7 + x, 128), y) : Background) << x << "," << y;
        }
}

// Tiles of other sizes than 16 x 16 (Tiled maps use 24, 32, ...) are cut and
// walked at their own size.
TEST_F(SoftwareTileLayersTest, TilesOfOtherSizesAreWalkedAtTheirOwnSize) {
    MakeTiles(24, 20);
    // The layer is 7 x 5 tiles of 24 x 20 pixels, that is 168 x 100 pixels, so lines wrap at 100.
    MakeLayer(7, 5, 256, 0, 2);
    SetCell(1, 1, 2 | 0x80000000u);
    SetCell(2, 1, 3 | 0x40000000u);
    TestView.X = 37;
    TestView.Y = 13;
    DrawLayer();
    ExpectRows([](int y) { return (13 + y) % 100; }, [](int) { return 37; }, true);

    FillTarget(Background);
    TestView.X = -30;
    layer.Flags = 0;
    DrawLayer();
    ExpectRows([](int y) { return (13 + y) % 100; }, [](int) { return -30; }, false);

    // The custom walker repeats the layer at its power-of-two size in tiles.
    FillTarget(Background);
    layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    for (int y = 0; y < Height; y++)
        SoftwareRenderer::TileScanLineBuffer[y] = {(int64_t)(5 + y) * 65536, (int64_t)y * 65536, 65536, 0, 255, 0, 0};
    SoftwareRenderer::DrawSceneLayer_CustomTileScanLines(&layer, &TestView);
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) {
            // The walker repeats every 8 tiles (192 pixels), the power of two at or above 7.
            int64_t column = (5 + y + x) % (8 * 24);
            // Columns 168..191 fall in padding cells that hold tile 0.
            uint32_t expected = column < 7 * 24 ? LayerPixel(column, y) : Texel(0, (int)(column % 24), y % 20);
            ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
}

// ---- the custom scan-line walker -------------------------------------------------------

class SoftwareCustomScanLinesTest : public SoftwareTileLayersTest {
protected:
    void SetUp() override {
        SoftwareTileLayersTest::SetUp();
        MakeLayer(8, 4);
        layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    }
    // Fills the table the way the scene native does, then draws.
    void DrawLines(int64_t srcX, int64_t srcY, int64_t deltaX, int64_t deltaY, int opacity = 255,
                   int columnWrap = 0, int rowWrap = 0) {
        // SrcX is already 16.16, while SrcY is given in lines and converted, so row y reads line
        // srcY + y.
        for (int y = 0; y < Height; y++)
            SoftwareRenderer::TileScanLineBuffer[y] = {
                srcX, (srcY + y) * 65536, deltaX, deltaY, (uint8_t)opacity, columnWrap, rowWrap};
        SoftwareRenderer::DrawSceneLayer_CustomTileScanLines(&layer, &TestView);
    }
};

// Rows no script wrote keep full opacity, so texture blending leaves them
// visible.
TEST_F(SoftwareCustomScanLinesTest, WithoutAScriptTheTableFollowsTheCamera) {
    Graphics::TextureBlend = true;
    TestView.X = 20;
    TestView.Y = 3;
    // Nothing fills the table here, so DrawSceneLayer builds it from the camera, and full row
    // opacity keeps the layer visible under texture blending.
    DrawLayer();
    ExpectRows([](int y) { return 3 + y; }, [](int) { return 20; }, true);
}

TEST_F(SoftwareCustomScanLinesTest, DeltasScaleAndSlantEveryRow) {
    // DeltaX 32768 is half a pixel per step, so x shows column x / 2.
    DrawLines(0, 0, 32768, 0);
    for (int x = 0; x < Width; x++)
        ASSERT_EQ(Pixel(x, 2), LayerPixel(x / 2, 2)) << x;
    FillTarget(Background);
    DrawLines(0, 0, 65536, 16384);
    for (int x = 0; x < Width; x++)
        ASSERT_EQ(Pixel(x, 1), LayerPixel(x, Wrap(1 + x / 4, 64))) << x;
}

TEST_F(SoftwareCustomScanLinesTest, WrapsRepeatTileColumnsAndTheLayerRepeatsAtItsPowerOfTwo) {
    // A column wrap of 3 repeats tile columns 0..2: for example, x = 50 is in tile 3, which
    // becomes tile 0, so it shows column 2.
    DrawLines(0, 0, 65536, 0, 255, 3);
    for (int x = 0; x < Width; x++)
        ASSERT_EQ(Pixel(x, 0), LayerPixel(x / 16 % 3 * 16 + x % 16, 0)) << x;
    // A 6-tile-wide layer repeats every 8 tiles: columns 6 and 7 are padding
    // holding tile 0.
    MakeLayer(6, 4);
    layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    // Starting 16 pixels left of column 0 reads column 112 of the 128-pixel repeat, which is
    // padding holding tile 0.
    DrawLines(-16 * 65536, 0, 65536, 0);
    EXPECT_EQ(Pixel(0, 0), Texel(0, 0, 0));
    EXPECT_EQ(Pixel(16, 0), LayerPixel(0, 0));
}

TEST_F(SoftwareCustomScanLinesTest, RowOpacityCombinesWithTheBlendOpacity) {
    Graphics::TextureBlend = true;
    FillTarget(0xFF000000);
    // Row opacity 0 must hide the layer with both the normal and the additive blend mode.
    DrawLines(0, 0, 65536, 0, 0);
    EXPECT_EQ(CountPixels(0xFF000000), Width * Height);
    Graphics::SetBlendMode(BlendMode_ADD);
    DrawLines(0, 0, 65536, 0, 0);
    EXPECT_EQ(CountPixels(0xFF000000), Width * Height);
    Graphics::SetBlendMode(BlendMode_NORMAL);
    DrawLines(0, 0, 65536, 0, 128);
    uint32_t s = LayerPixel(0, 0);
    // LayerPixel(0, 0) is Texel(0, 0, 0) with red byte 1, so the reference is (128 * 1) >> 8 = 0
    // over black.
    EXPECT_EQ(Channel(Pixel(0, 0), 16), (128 * Channel(s, 16)) >> 8);
}

// ---- what damaged data must not do ------------------------------------------------------------

TEST_F(SoftwareTileLayersTest, BandBytesPastTheBandsLeaveTheLineUnscrolled) {
    MakeLayer(16, 4);
    SetBands({{256, 0, 0, 0, 0}});
    layer.ScrollIndexes[2] = 200;
    TestView.X = 30;
    DrawLayer();
    EXPECT_EQ(Pixel(0, 1), LayerPixel(30, 1));
    EXPECT_EQ(Pixel(0, 2), LayerPixel(0, 2));
}

TEST_F(SoftwareTileLayersTest, DeformIndicesPastTheTableWrapAround) {
    UseTarget(64, 1200);
    // The view must match the taller target so rows up to 1199 are walked; the 80-tile layer is
    // 1280 lines tall.
    TestView.SetSize(64, 1200);
    MakeLayer(8, 80, 256, 0, 2);
    layer.ScrollInfos[0].Deforms = 1;
    layer.DeformSplitLine = 1200;
    layer.DeformOffsetA = 511;
    for (int i = 0; i < SCENE_LAYER_DEFORM_LINES; i++)
        layer.DeformTableA[i] = i;
    // Only the table is built here, so the index can be read before drawing.
    SoftwareRenderer::DrawSceneLayer_InitTileScanLines(&layer, &TestView);
    // Row 1100 reads entry (511 + 1100) mod 1024 = 587.
    EXPECT_EQ(SoftwareRenderer::TileScanLineBuffer[1100].SrcX, 587 * 65536);
    // Draws with the same wrapped indices; the test expects this to run through without failing.
    DrawLayer();
}

TEST_F(SoftwareTileLayersTest, TilesWithoutAnImageAreSkipped) {
    MakeLayer(8, 4);
    // 0xFFFFF is a tile index past every TileSpriteInfos entry.
    SetCell(0, 0, 0xFFFFF);  // no tile sprite entry
    // Each of tiles 1..4 is made to point at something with no image: frame 40 (a frame the sprite
    // lacks), animation -1, sheet 4 of a one-sheet sprite, or a cut starting at x 90 that runs
    // past the 96-pixel sheet.
    Scene::TileSpriteInfos[1].FrameIndex = 40;
    Scene::TileSpriteInfos[2].AnimationIndex = -1;
    sprite->AddFrame(0, 0, 0, 0, 16, 16, 0, 0, 0, 4);  // frame 6: sheet 4
    Scene::TileSpriteInfos[3].FrameIndex = 6;
    sprite->AddFrame(0, 0, 90, 0, 16, 16, 0, 0, 0, 0);  // frame 7: past the sheet
    Scene::TileSpriteInfos[4].FrameIndex = 7;
    SetCell(1, 0, 1);
    SetCell(2, 0, 2);
    SetCell(3, 0, 3);
    SetCell(4, 0, 4);
    DrawLayer();
    for (int x = 0; x < Width; x++)
        ASSERT_EQ(Pixel(x, 0), Background) << x;
    layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    DrawLayer();
    // Pixel 20 lies in cell 1, whose entry points at the missing frame 40.
    EXPECT_EQ(Pixel(20, 0), Background);
}

TEST_F(SoftwareTileLayersTest, EmptyLayersAndTableEntriesOutsideTheLayerDrawNothing) {
    // Layers of zero width or height must draw nothing with either walker.
    MakeLayer(0, 4);
    DrawLayer();
    layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    DrawLayer();
    MakeLayer(4, 0);
    DrawLayer();
    EXPECT_EQ(CountPixels(Background), Width * Height);

    MakeLayer(4, 4);
    for (int y = 0; y < Height; y++)
        SoftwareRenderer::TileScanLineBuffer[y] = {0, (int64_t)(y * 40 - 800) * 65536, 65536, 0, 255, 0, 0};
    // Draws directly from the table filled above, without rebuilding it from the camera.
    SoftwareRenderer::DrawSceneLayer_HorizontalParallax(&layer, &TestView);
    EXPECT_EQ(Pixel(0, 0), Background);
    EXPECT_EQ(Pixel(0, 21), LayerPixel(0, 40));
    // With a tile width of 0 nothing may be drawn.
    Scene::TileWidth = 0;
    FillTarget(Background);
    SoftwareRenderer::DrawSceneLayer_HorizontalParallax(&layer, &TestView);
    EXPECT_EQ(CountPixels(Background), Width * Height);
}

}  // namespace
