// What the hardware tile-layer drawing asks of the renderer, recorded: the
// band slices, the collision overlay's rectangles, and the layer's script
// render function. Pixels are checked in tests/render/gl.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TileConfig.h"
#include "render/Tileset.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "script/Compiler.h"
#include "script/support/ScriptFixture.h"
#include "support/RecordingRenderer.h"
#include "support/TileScene.h"

namespace {

typedef std::vector<std::string> Calls;

// Graphics on the recording renderer, with a tileset of four 16 x 16 tiles
// (tile 0 the empty placeholder) and a 4 x 4 layer of one scroll band.
class GraphicsTileLayerTest : public ScriptTest {
protected:
    ISprite sprite;
    Texture* sheet = nullptr;
    SceneLayer layer;
    View view;

    void SetUp() override {
        ScriptTest::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        sheet = Graphics::CreateTexture(0, 0, 64, 16);
        sprite.AddAnimation("TileSprite", 0, 0);
        sprite.AddFrame(0, 0, 0, 0, 1, 1, 0, 0);
        Scene::TileSpriteInfos.push_back({&sprite, 0, 0, 0});
        for (int i = 1; i < 4; i++) {
            sprite.AddFrame(0, i * 16, 0, 16, 16, -8, -8);
            Scene::TileSpriteInfos.push_back({&sprite, 0, i, 0});
        }
        // A fifth entry whose frame does not exist.
        Scene::TileSpriteInfos.push_back({&sprite, 0, 9, 0});
        sprite.Spritesheets.push_back(sheet);
        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::EmptyTile = 0;
        Scene::Frame = 0;

        layer = SceneLayer(4, 4);
        layer.ScrollInfoCount = 1;
        layer.ScrollInfos = (ScrollInfo*)Memory::Calloc(1, sizeof(ScrollInfo));
        layer.ScrollInfos[0].Relative = 256;
        view.Width = 32;
        view.Height = 16;
        RecordingRenderer::Take();
    }
    void TearDown() override {
        ReleaseTileScene(&layer);
        sprite.Spritesheets.clear();
        Graphics::Dispose();
        ScriptTest::TearDown();
    }

    void SetTile(int x, int y, uint32_t word) { layer.Tiles[x + (y << layer.WidthShift)] = word; }

    // The recorded calls of one draw, only those of the given kind.
    Calls Drawn(const char* kind = "DrawSpritePart") {
        RecordingRenderer::Take();
        Graphics::DrawSceneLayer(&layer, &view, 3, true);
        Calls calls;
        for (const std::string& call : RecordingRenderer::Take()) {
            if (call.compare(0, strlen(kind), kind) == 0)
                calls.push_back(call);
        }
        return calls;
    }
};

// DrawSpritePart's record: animation frame sx sy sw sh x y flipX flipY
// scaleX scaleY rotation palette.
std::string Part(int frame, int sy, int sh, int x, int y, bool flipX = false, bool flipY = false) {
    return "DrawSpritePart 0 " + std::to_string(frame) + " 0 " + std::to_string(sy) + " 16 " + std::to_string(sh) +
           " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(flipX) + " " +
           std::to_string(flipY) + " 1 1 0 0";
}

TEST_F(GraphicsTileLayerTest, OneBandPerTileRowScrollsWithTheCamera) {
    SetTile(0, 0, 1);
    SetTile(1, 0, 2 | TILE_FLIPX_MASK);
    SetTile(2, 0, 0 | TILE_FLIPX_MASK | TILE_FLIPY_MASK);  // empty, whatever its flips
    SetTile(3, 0, 4);                                      // its frame does not exist
    SetTile(1, 1, 3 | TILE_FLIPY_MASK);
    view.X = 5;
    // Column 0 is 5 pixels left of the view's edge; its centre is at 3.
    EXPECT_EQ(Drawn(),
              (Calls{Part(1, 0, 16, 3, 8), Part(2, 0, 16, 19, 8, true), Part(3, 0, 16, 19, 24, false, true)}));

    // A repeating layer wraps column -1 to the last column.
    layer.Flags = 2;
    SetTile(3, 0, 3);
    view.X = 0;
    Calls calls = Drawn();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], Part(3, 0, 16, -8, 8));
}

TEST_F(GraphicsTileLayerTest, LinesOfOneScrollIndexFormOneBandAndUnknownIndexesAreSkipped) {
    SetTile(0, 0, 1 | TILE_FLIPY_MASK);
    layer.ScrollInfoCount = 1;
    // Lines 4..9 name a scroll info the layer lacks; 10..15 are band 0.
    for (int line = 4; line < 10; line++)
        layer.ScrollIndexes[line] = 200;
    view.Width = 8;
    // Flipped vertically, lines 0..3 take the frame's bottom rows.
    EXPECT_EQ(Drawn(), (Calls{Part(1, 12, 4, 8, 8, false, true), Part(1, 0, 6, 8, 8, false, true)}));
}

TEST_F(GraphicsTileLayerTest, ConstantScrollsOverThirtyTwoBitsStillWrapTheRightRow) {
    SetTile(0, 0, 1);
    SetTile(0, 1, 2);
    SetTile(0, 2, 3);
    layer.Height = 3;
    layer.Flags = 4;  // repeats vertically
    layer.ConstantY = 0x10000;
    // 256 pixels a frame for 2^20 frames: 2^28 pixels, 2^24 rows, and
    // 2^24 = 1 (mod 3), so layer row 1 shows at the top.
    Scene::Frame = 1 << 20;
    view.Width = 8;
    Calls calls = Drawn();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], Part(2, 0, 16, 8, 8));
}

// A tile taller (or, in columns, wider) than the view is walked over the
// view's lines and as many again on either side, not over its own: the
// slices handed to the renderer stay there however large the tile. A tile
// no larger than the view is walked whole.
TEST_F(GraphicsTileLayerTest, TilesLargerThanTheViewAreWalkedOverTheViewsLines) {
    SetTile(0, 0, 1);
    view.Width = 16;
    struct Case {
        const char* what;
        uint8_t behavior;
        int tileWidth, tileHeight;
        float cameraX, cameraY;
        std::string slice;
    } cases[] = {
        {"16 high", DrawBehavior_HorizontalParallax, 16, 16, 0, 0, Part(1, 0, 16, 8, 8)},
        {"4096 high", DrawBehavior_HorizontalParallax, 16, 4096, 0, 1000, Part(1, 984, 48, 8, 1048)},
        {"2^31 - 1 high", DrawBehavior_HorizontalParallax, 16, INT_MAX, 0, 0, Part(1, 0, 32, 8, INT_MAX / 2)},
        {"4096 wide in columns", DrawBehavior_VerticalParallax, 4096, 16, 1000, 0,
         "DrawSpritePart 0 1 984 0 48 16 1048 8 0 0 1 1 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer.DrawBehavior = c.behavior;
        Scene::TileWidth = c.tileWidth;
        Scene::TileHeight = c.tileHeight;
        view.X = c.cameraX;
        view.Y = c.cameraY;
        EXPECT_EQ(Drawn(), Calls{c.slice});
    }
}

TEST_F(GraphicsTileLayerTest, NoTileSizeOrNoScrollInfoDrawsNothing) {
    SetTile(0, 0, 1);
    Scene::TileWidth = 0;
    EXPECT_TRUE(Drawn().empty());
    Scene::TileWidth = 16;
    Scene::TileHeight = 0;
    EXPECT_TRUE(Drawn().empty());
    Scene::TileHeight = 16;
    layer.ScrollInfoCount = 0;
    EXPECT_TRUE(Drawn().empty());
    layer.ScrollInfoCount = 1;
    EXPECT_EQ(Drawn().size(), 1u);
    // Software views draw their layers themselves.
    Graphics::SoftwareStart();
    EXPECT_TRUE(Drawn().empty());
    Graphics::SoftwareEnd();
}

TEST_F(GraphicsTileLayerTest, TheOverlayReadsSixteenColumnsAndOnlyRecordsThatExist) {
    Scene::TileCount = 3;
    TileConfig* plane = (TileConfig*)Memory::Calloc(4 * 3, sizeof(TileConfig));
    for (int tile = 0; tile < 3; tile++) {
        memset(plane[tile].Floor, 8, TILE_CONFIG_SIZE);
        memset(plane[tile].Roof, 15, TILE_CONFIG_SIZE);
    }
    Scene::TileCfg.push_back(plane);
    Scene::ShowTileCollisionFlag = 1;
    // Tiles 32 pixels wide: the tables still have 16 columns.
    Scene::TileWidth = 32;
    SetTile(0, 0, 1 | 1u << TILE_COLLA_SHIFT);
    // Tile 3 lies past the collision records.
    SetTile(1, 0, 3 | 1u << TILE_COLLA_SHIFT);
    view.Width = 64;
    Calls rectangles = Drawn("FillRectangle");
    ASSERT_EQ(rectangles.size(), 16u);
    EXPECT_EQ(rectangles[0], "FillRectangle 0 8 1 8");
    EXPECT_EQ(rectangles[15], "FillRectangle 15 8 1 8");
    Scene::ShowTileCollisionFlag = 0;
}

TEST_F(GraphicsTileLayerTest, ARenderFunctionDrawsInsteadAndGetsTheIndexWhenItTakesOne) {
    Compiler::Init();
    LoadSource("layers.qsl", R"(
event WithIndex(index) { print "drawn for " + index; }
event WithoutIndex() { print "drawn alone"; }
)");
    Compiler::Dispose();
    SetTile(0, 0, 1);
    layer.HasCustomRenderFunction = true;
    NewLog();
    struct Case {
        const char* function;
        bool useCustomFunctions;
        const char* printed;
        size_t parts;
    } cases[] = {
        {"WithIndex", true, "drawn for 3", 0},
        {"WithoutIndex", true, "drawn alone", 0},
        {"WithIndex", false, nullptr, 1},
    };
    for (const Case& c : cases) {
        layer.CustomRenderFunction = ScriptManager::Globals->Get(c.function);
        RecordingRenderer::Take();
        Graphics::DrawSceneLayer(&layer, &view, 3, c.useCustomFunctions);
        size_t parts = 0;
        for (const std::string& call : RecordingRenderer::Take())
            parts += call.compare(0, 14, "DrawSpritePart") == 0;
        EXPECT_EQ(parts, c.parts) << c.function;
        std::string log = NewLog();
        if (c.printed)
            EXPECT_NE(log.find(c.printed), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("drawn"), std::string::npos) << log;
    }
    EXPECT_EQ(Thread()->StackTop, Thread()->Stack);
}

}  // namespace
