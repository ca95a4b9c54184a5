// Tile layers drawn by each hardware renderer (OpenGL, SDL's 2D renderer),
// read back from the driver and compared with a picture composed pixel by
// pixel from the tileset image's own pixels (decoded by ImageMagick): each
// window pixel looks up its layer line, that line's scroll, the tile there
// and the tile's pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "core/io/ResourceManager.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/TileConfig.h"
#include "render/Tileset.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "stdlib/SceneLayerNatives.h"
#include "stdlib/SceneScrollNatives.h"
#include "support/GLTestWindow.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/Picture.h"
#include "support/TempDir.h"
#include "support/TileScene.h"

namespace {

const uint32_t Black = 0xFF000000;
const int TileSize = 16;

int FloorDiv(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

int FloorMod(int value, int divisor) {
    return value - FloorDiv(value, divisor) * divisor;
}

class TileLayerBase : public GLTestWindow {
protected:
    TempDir dir;
    View* view = &Scene::Views[0];
    ISprite* sprite = nullptr;
    Picture tileset;
    SceneLayer layer;

    // Four 16 x 16 tiles in a row, each of its own colour with a marked
    // top-left corner and a transparent hole at its bottom right, cut as
    // the map readers cut theirs: tile 0 is the empty placeholder.
    void SetUp() override {
        GLTestWindow::SetUp();
        std::filesystem::create_directories("Resources");
        {
            OutputCapture quiet;
            ResourceManager::Init(nullptr);
        }
        Magick(
            "-size 64x16 xc:'#c03030' -fill '#30c030' -draw 'rectangle 16,0 31,15' -fill '#3030c0' "
            "-draw 'rectangle 32,0 47,15' -fill '#c0c030' -draw 'rectangle 48,0 63,15' -fill white "
            "-draw 'rectangle 0,0 3,1' -draw 'rectangle 16,0 19,1' -draw 'rectangle 32,0 35,1' "
            "-draw 'rectangle 48,0 51,1' -fill black -draw 'line 0,15 63,0' "
            "\\( -size 64x16 xc:white -fill black -draw 'rectangle 12,12 15,15' -draw 'rectangle 28,12 31,15' "
            "-draw 'rectangle 44,12 47,15' -draw 'rectangle 60,12 63,15' \\) "
            "-alpha off -compose CopyOpacity -composite PNG32:Resources/Tiles.png");
        tileset = FilePicture("Resources/Tiles.png");
        MakeTileset();
        Scene::TileWidth = Scene::TileHeight = TileSize;
        Scene::EmptyTile = 0;
        Scene::Frame = 0;

        Scene::ViewCurrent = 0;
        view->ProjectionMatrix = Matrix4x4::Create();
        view->BaseProjectionMatrix = Matrix4x4::Create();
        view->Width = WindowWidth;
        view->Height = WindowHeight;
        Graphics::UpdateOrthoFlipped(WindowWidth, WindowHeight);
    }

    void TearDown() override {
        ReleaseTileScene(&layer);
        delete sprite;
        delete view->ProjectionMatrix;
        delete view->BaseProjectionMatrix;
        view->ProjectionMatrix = view->BaseProjectionMatrix = nullptr;
        ResourceManager::Dispose();
        GLTestWindow::TearDown();
    }

    void MakeTileset() {
        sprite = new ISprite();
        sprite->AddAnimation("TileSprite", 0, 0, 5);
        sprite->AddFrame(0, 0, 0, 0, 1, 1, 0, 0);
        Scene::TileSpriteInfos.push_back({sprite, 0, 0, 0});
        for (int i = 0; i < 4; i++) {
            sprite->AddFrame(0, i * TileSize, 0, TileSize, TileSize, -TileSize / 2, -TileSize / 2);
            Scene::TileSpriteInfos.push_back({sprite, 0, i + 1, 0});
        }
        OutputCapture quiet;
        ASSERT_NE(sprite->AddSpriteSheet("Tiles.png"), nullptr);
        sprite->RefreshGraphicsID();
    }

    // A layer of the given cells (tile words, row by row) with one scroll
    // info per entry of `bands` (relative, constant) and the line (or
    // column) ranges using each.
    void MakeLayer(int width, int height, const std::vector<uint32_t>& cells,
                   const std::vector<std::pair<int, int>>& bands, const std::vector<int>& bandOfTileLine) {
        layer = SceneLayer(width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                layer.Tiles[x + (y << layer.WidthShift)] = cells[(size_t)(y * width + x)];
        layer.ScrollInfoCount = (int)bands.size();
        layer.ScrollInfos = (ScrollInfo*)Memory::Calloc(bands.size(), sizeof(ScrollInfo));
        for (size_t i = 0; i < bands.size(); i++) {
            layer.ScrollInfos[i].Relative = bands[i].first;
            layer.ScrollInfos[i].Constant = bands[i].second;
        }
        // bandOfTileLine: the band of each group of four lines.
        int lines = layer.ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
        for (int line = 0; line < lines; line++)
            layer.ScrollIndexes[line] = (uint8_t)bandOfTileLine[(size_t)(line / 4) % bandOfTileLine.size()];
    }

    Picture Draw(const std::function<void()>& drawing) { return DrawWindow(drawing); }

    // The tile pixel at layer pixel (x, y), or 0 where nothing is drawn.
    uint32_t LayerPixel(int x, int y) {
        int column = FloorDiv(x, TileSize), row = FloorDiv(y, TileSize);
        if (layer.Flags & 2)
            column = FloorMod(column, layer.Width);
        if (layer.Flags & 4)
            row = FloorMod(row, layer.Height);
        if (column < 0 || row < 0 || column >= layer.Width || row >= layer.Height)
            return 0;
        uint32_t word = layer.Tiles[column + (row << layer.WidthShift)];
        uint32_t tile = word & TILE_IDENT_MASK;
        if (tile == Scene::EmptyTile)
            return 0;
        int px = FloorMod(x, TileSize), py = FloorMod(y, TileSize);
        if (word & TILE_FLIPX_MASK)
            px = TileSize - 1 - px;
        if (word & TILE_FLIPY_MASK)
            py = TileSize - 1 - py;
        return tileset.At((int)(tile - 1) * TileSize + px, py);
    }

    int Scroll(float camera, int offset, int relative) { return ((int)camera + offset) * relative >> 8; }

    // Each window line scrolls horizontally by the scroll info of its layer
    // line; the layer scrolls vertically by its own parallax.
    Picture ExpectedLines() {
        Picture picture(WindowWidth, WindowHeight, Black);
        int scrollY = Scroll(view->Y, layer.OffsetY, layer.RelativeY);
        for (int y = 0; y < WindowHeight; y++) {
            int line = y + scrollY;
            int lineInLayer = (layer.Flags & 4) ? FloorMod(line, layer.Height * TileSize) : line;
            if (lineInLayer < 0 || lineInLayer >= layer.Height * TileSize)
                continue;
            const ScrollInfo& info = layer.ScrollInfos[layer.ScrollIndexes[lineInLayer]];
            int scrollX = Scroll(view->X, layer.OffsetX, info.Relative);
            for (int x = 0; x < WindowWidth; x++) {
                uint32_t pixel = LayerPixel(x + scrollX, line);
                if (pixel >> 24)
                    picture.At(x, y) = pixel;
            }
        }
        return picture;
    }

    // The same with the axes exchanged: each window column scrolls
    // vertically by the scroll info of its layer column.
    Picture ExpectedColumns() {
        Picture picture(WindowWidth, WindowHeight, Black);
        int scrollX = Scroll(view->X, layer.OffsetX, layer.RelativeY);
        for (int x = 0; x < WindowWidth; x++) {
            int column = x + scrollX;
            if (column < 0 || column >= layer.Width * TileSize)
                continue;
            const ScrollInfo& info = layer.ScrollInfos[layer.ScrollIndexes[column]];
            int scrollY = Scroll(view->Y, layer.OffsetY, info.Relative);
            for (int y = 0; y < WindowHeight; y++) {
                uint32_t pixel = LayerPixel(column, y + scrollY);
                if (pixel >> 24)
                    picture.At(x, y) = pixel;
            }
        }
        return picture;
    }
};

const uint32_t FlipX = TILE_FLIPX_MASK, FlipY = TILE_FLIPY_MASK;

typedef ForEachRenderer<TileLayerBase> TileLayerTest;
INSTANTIATE_FOR_EACH_RENDERER(TileLayerTest);

TEST_P(TileLayerTest, LineBandsScrollWithTheirOwnParallaxAndTilesFlip) {
    // Rows of 6 tiles; the lines of each tile row alternate between the two
    // bands in groups of four, the second scrolling at half speed.
    // clang-format off
    MakeLayer(6, 4,
              {1, 2, 3 | FlipX, 4 | FlipY, 0, 2 | FlipX | FlipY,  //
               2, 0, 1 | FlipY, 3, 4 | FlipX, 1,                  //
               3 | FlipX | FlipY, 4, 0, 1, 2, 3 | FlipX,          //
               4, 1 | FlipX, 2, 0 | FlipX, 3, 4},
              {{256, 0}, {128, 0}}, {0, 1, 0, 0});
    // clang-format on
    layer.Flags = 2;  // repeats horizontally
    view->X = 37;
    view->Y = 5;
    Picture drawn = Draw([&] { Graphics::DrawSceneLayer(&layer, view, 0, true); });
    EXPECT_TRUE(PicturesMatch(drawn, ExpectedLines()));

    // Without horizontal repetition the view left of column 0 stays empty.
    layer.Flags = 4;
    view->X = -20;
    view->Y = 30;
    drawn = Draw([&] { Graphics::DrawSceneLayer(&layer, view, 0, true); });
    EXPECT_TRUE(PicturesMatch(drawn, ExpectedLines()));
    EXPECT_EQ(drawn.At(0, 20), Black);
}

TEST_P(TileLayerTest, AVerticalParallaxLayerScrollsItsColumnBands) {
    // clang-format off
    MakeLayer(5, 4,
              {1, 2, 3, 4, 1,  //
               2 | FlipX, 3, 4 | FlipY, 1, 2,  //
               3, 4, 1 | FlipX | FlipY, 2, 3,  //
               4, 1, 2, 3 | FlipX, 4},
              {{256, 0}, {64, 0}}, {0, 0, 1, 0, 1, 1});
    // clang-format on
    layer.DrawBehavior = DrawBehavior_VerticalParallax;
    layer.RelativeY = 256;
    view->X = 9;
    view->Y = 11;
    Picture drawn = Draw([&] { Graphics::DrawSceneLayer(&layer, view, 0, true); });
    EXPECT_TRUE(PicturesMatch(drawn, ExpectedColumns()));
}

TEST_P(TileLayerTest, TheCollisionOverlayPaintsEachTilesSolidRowsAsFlipped) {
    // Tile 1 a 45-degree slope rising to the right, tile 2 a ceiling piece
    // four rows deep, tile 3 without collision.
    Scene::TileCount = 5;
    for (int plane = 0; plane < 2; plane++) {
        TileConfig* records = (TileConfig*)Memory::Calloc(4 * Scene::TileCount, sizeof(TileConfig));
        for (int tile = 0; tile < Scene::TileCount; tile++) {
            memset(records[tile].Floor, TILE_CONFIG_EMPTY, TILE_CONFIG_SIZE);
            memset(records[tile].Roof, TILE_CONFIG_EMPTY, TILE_CONFIG_SIZE);
        }
        for (int c = 0; c < 16; c++) {
            records[1].Floor[c] = (uint8_t)(15 - c);
            records[1].Roof[c] = 15;
            records[2].Floor[c] = 0;
            records[2].Roof[c] = 3;
        }
        records[2].IsCeiling = 1;
        Scene::TileCfg.push_back(records);
    }
    Scene::ShowTileCollisionFlag = 1;
    const uint32_t typeA1 = 1u << TILE_COLLA_SHIFT, typeA2 = 2u << TILE_COLLA_SHIFT,
                   typeB3 = 3u << TILE_COLLB_SHIFT;
    // clang-format off
    MakeLayer(4, 3,
              {1 | typeA1, 1 | typeA1 | FlipX, 1 | typeA2 | FlipY, 2 | typeA1,  //
               2 | typeA2 | FlipY, 3 | typeA1, 1 | typeB3, 4,                  //
               0, 1 | typeA1 | FlipX | FlipY, 2 | typeA1 | FlipX, 0},
              {{256, 0}}, {0});
    // clang-format on
    view->X = 0;
    view->Y = 0;
    Picture drawn = Draw([&] { Graphics::DrawSceneLayer(&layer, view, 0, true); });

    Picture expected = ExpectedLines();
    const uint32_t colors[4] = {0, 0xFFFFFF00, 0xFFFF0000, 0xFFFFFFFF};
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 4; column++) {
            uint32_t word = layer.Tiles[column + (row << layer.WidthShift)];
            uint32_t tile = word & TILE_IDENT_MASK;
            int type = (int)(word >> TILE_COLLA_SHIFT & 3);
            if (!type || tile == 0)
                continue;
            const TileConfig& record = Scene::TileCfg[0][tile];
            for (int px = 0; px < 16; px++) {
                int c = word & FlipX ? 15 - px : px;
                if (record.Floor[c] >= 0xF0)
                    continue;
                for (int py = 0; py < 16; py++) {
                    int r = word & FlipY ? 15 - py : py;
                    if (r >= record.Floor[c] && r <= record.Roof[c])
                        expected.At(column * 16 + px, row * 16 + py) = colors[type];
                }
            }
        }
    }
    EXPECT_TRUE(PicturesMatch(drawn, expected));
    // The overlay leaves the blend colour at the last type it painted.
    EXPECT_EQ(std::vector<float>(Graphics::BlendColors, Graphics::BlendColors + 4),
              (std::vector<float>{1, 1, 0, 1}));

    // A layer of two scroll infos never gets the overlay.
    layer.ScrollInfoCount = 2;
    layer.ScrollInfos = (ScrollInfo*)Memory::Realloc(layer.ScrollInfos, 2 * sizeof(ScrollInfo));
    layer.ScrollInfos[1] = layer.ScrollInfos[0];
    Graphics::SetBlendColor(1, 1, 1, 1);
    drawn = Draw([&] { Graphics::DrawSceneLayer(&layer, view, 0, true); });
    EXPECT_TRUE(PicturesMatch(drawn, ExpectedLines()));
    Scene::ShowTileCollisionFlag = 0;
}

VMValue CallNative(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// What scripts change through the layer natives shows in the next frame
// drawn: a tile set, the layer's parallax, and the per-line parallax table
// of a set-up.
TEST_P(TileLayerTest, LayerNativesChangeTheNextDrawnFrame) {
    // clang-format off
    MakeLayer(6, 4,
              {1, 2, 3, 4, 1, 2,  //
               2, 3, 4, 1, 2, 3,  //
               3, 4, 1, 2, 3, 4,  //
               4, 1, 2, 3, 4, 1},
              {{256, 0}}, {0});
    // clang-format on
    layer.Flags = 6;
    view->X = 3;
    view->Y = 20;
    Scene::Layers.push_back(layer);
    auto drawScene = [&] {
        layer = Scene::Layers[0];
        return Draw([&] { Graphics::DrawSceneLayer(&Scene::Layers[0], view, 0, true); });
    };
    Picture before = drawScene();
    EXPECT_TRUE(PicturesMatch(before, ExpectedLines()));

    // Tile (2, 2) becomes tile 4 flipped both ways: its window pixels at
    // (29..44, 12..27) change to the flipped yellow tile.
    CallNative(Scene_SetTile,
               {IntegerVal(0), IntegerVal(2), IntegerVal(2), IntegerVal(4), IntegerVal(1), IntegerVal(1)});
    Picture tile = drawScene();
    EXPECT_TRUE(PicturesMatch(tile, ExpectedLines()));
    EXPECT_EQ(tile.At(44, 27), tileset.At(48, 0)) << "the marked corner, flipped to the far side";
    EXPECT_NE(before.At(44, 27), tile.At(44, 27));

    // Half the vertical parallax: the layer moves up by 10 lines less.
    CallNative(Scene_SetLayerScroll, {IntegerVal(0), DecimalVal(0.5f), DecimalVal(0.0f)});
    Picture half = drawScene();
    EXPECT_EQ(layer.RelativeY, 128);
    EXPECT_TRUE(PicturesMatch(half, ExpectedLines()));
    EXPECT_TRUE(PicturesMatch(half.Crop(0, 10, WindowWidth, WindowHeight - 10),
                              tile.Crop(0, 0, WindowWidth, WindowHeight - 10)));

    // Lines 0 to 39 of the layer stand still, the rest follow the view.
    CallNative(Scene_SetLayerScroll, {IntegerVal(0), DecimalVal(1.0f), DecimalVal(0.0f)});
    CallNative(Scene_SetLayerSetParallaxLinesBegin, {IntegerVal(0)});
    CallNative(Scene_SetLayerSetParallaxLines,
               {IntegerVal(0), IntegerVal(40), DecimalVal(0.0f), DecimalVal(0.0f), IntegerVal(0)});
    CallNative(Scene_SetLayerSetParallaxLines,
               {IntegerVal(40), IntegerVal(64), DecimalVal(1.0f), DecimalVal(0.0f), IntegerVal(0)});
    CallNative(Scene_SetLayerSetParallaxLinesEnd, {});
    view->X = 21;
    Picture lines = drawScene();
    EXPECT_EQ(layer.ScrollInfoCount, 2);
    EXPECT_TRUE(PicturesMatch(lines, ExpectedLines()));
    EXPECT_EQ(lines.At(0, 0), LayerPixel(0, 20)) << "line 20 unscrolled";
    EXPECT_EQ(lines.At(0, 25), LayerPixel(21, 45)) << "line 45 scrolled with the view";
    Scene::Layers.clear();
}

}  // namespace
