// Tiled's example maps read by the engine and drawn by the software renderer,
// compared with what Tiled's own tmxrasterizer renders of the same maps (its
// tile layers only), over a view that starts inside a tile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/io/File.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/TiledMapReader.h"
#include "support/TmxRasterizer.h"

namespace {

const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";

struct MapCase {
    const char* examples;  // where the example lies among Tiled's, with its slash
    const char* folder;    // where it goes under Resources, likewise; "" for the top
    const char* map;
    std::vector<const char*> files;  // beside the map, from the examples
    std::vector<const char*> layers;
    int viewX, viewY;
};

class SoftwareTiledMapTest : public SceneReaderTest {
protected:
    static const int ViewWidth = 300;
    static const int ViewHeight = 200;
    View view;
    Texture* target = nullptr;

    void SetUp() override {
        SceneReaderTest::SetUp();
        ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
            << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    }
    void TearDown() override {
        Graphics::GfxFunctions = &Graphics::Internal;
        Graphics::CurrentRenderTarget = nullptr;
        Graphics::CurrentView = nullptr;
        if (target) {
            target->Dispose();
            Memory::Free(target);
        }
        SceneReaderTest::TearDown();
    }

    // The view's draw target, rows as long as its stride, as the scene makes
    // it for a software view.
    void StartView(int x, int y) {
        view.SetSize(ViewWidth, ViewHeight);
        view.X = (float)x;
        view.Y = (float)y;
        target = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, (uint32_t)view.Stride, ViewHeight);
        Graphics::CurrentRenderTarget = target;
        Graphics::CurrentView = &view;
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::SoftwareStart();
    }

    void Check(const MapCase& c);
};

// Draws the map's named tile layers in the view and compares every pixel with
// tmxrasterizer's; where neither drew anything both are clear.
void SoftwareTiledMapTest::Check(const MapCase& c) {
    std::string from = Fixtures + "/" + c.examples;
    std::string to = dir.File(std::string("Resources/") + c.folder);
    std::filesystem::create_directories(to);
    std::filesystem::copy_file(from + c.map, to + c.map);
    for (const char* file : c.files)
        std::filesystem::copy_file(from + file, to + file);
    std::vector<uint32_t> expected =
        TmxRasterized(to + c.map, c.layers, dir.Path(), c.viewX, c.viewY, ViewWidth, ViewHeight).Pixels;
    ASSERT_EQ(expected.size(), (size_t)ViewWidth * ViewHeight);

    OpenData();
    ASSERT_TRUE(TiledMapReader::Read((std::string(c.folder) + c.map).c_str(), c.folder));
    StartView(c.viewX, c.viewY);
    int drawn = 0;
    for (SceneLayer& layer : Scene::Layers)
        for (const char* name : c.layers)
            if (std::string(layer.Name) == name) {
                SoftwareRenderer::DrawSceneLayer(&layer, &view, 0, false);
                drawn++;
            }
    EXPECT_EQ(drawn, (int)c.layers.size());
    int wrong = 0, compared = 0;
    for (int y = 0; y < ViewHeight; y++)
        for (int x = 0; x < ViewWidth; x++) {
            uint32_t want = expected[(size_t)y * ViewWidth + x];
            uint32_t got = target->Pixels[(size_t)y * target->Width + x];
            if ((want >> 24) == 0 && (got >> 24) == 0)
                continue;
            compared++;
            if (want != got && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << got << " where Tiled has " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, ViewWidth * ViewHeight / 2) << "the view shows the map";
}

// Flipped cells, 16-pixel tiles.
TEST_F(SoftwareTiledMapTest, OrthogonalOutside) {
    Check({"", "", "orthogonal-outside.tmx", {"buch-outdoor.png"}, {"Ground", "Fringe"}, 37, 53});
}

// A tileset file beside the map and three layers.
TEST_F(SoftwareTiledMapTest, Island) {
    Check({"rpg/", "rpg/", "island.tmx", {"beach_tileset.tsx", "beach_tileset.png"}, {"Ground", "Fringe", "Over"},
           211, 9});
}

// 32-pixel tiles cut from a sheet with margin and spacing.
TEST_F(SoftwareTiledMapTest, Desert) {
    Check({"", "Desert/", "desert.tmx", {"desert.tsx", "tmw_desert_spacing.png"}, {"Ground"}, 45, 70});
}

// 24-pixel tiles whose sheet names a transparent colour.
TEST_F(SoftwareTiledMapTest, Sewers) {
    Check({"", "", "sewers.tmx", {"sewer_tileset.png"}, {"Bottom"}, 13, 30});
}

}  // namespace
