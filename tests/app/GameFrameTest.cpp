// Games as a player starts them: a game folder whose scene list names one of
// Tiled's example maps, run in this process as the engine runs it, and its
// first frame read back from the GL driver and compared with what Tiled's
// own tmxrasterizer draws of the map's tile layers over the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/io/File.h"
#include "scene/Scene.h"
#include "support/GameRun.h"
#include "support/PackMaker.h"
#include "support/Picture.h"
#include "support/TempDir.h"
#include "support/TmxRasterizer.h"

namespace {

const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";
const int WindowWidth = 320;
const int WindowHeight = 240;

struct MapGame {
    const char* examples;             // where the example lies among Tiled's, with its slash
    const char* folder;               // its scene folder under Resources/Scenes
    const char* map;                  // file name without ".tmx"
    std::vector<const char*> files;   // beside the map, from the examples
    std::vector<const char*> layers;  // its tile layers
};

const MapGame Outside{"", "Outside", "orthogonal-outside", {"buch-outdoor.png"}, {"Ground", "Fringe"}};
const MapGame Island{
    "rpg/", "Island", "island", {"beach_tileset.tsx", "beach_tileset.png"}, {"Ground", "Fringe", "Over"}};
const MapGame Desert{"", "Desert", "desert", {"desert.tsx", "tmw_desert_spacing.png"}, {"Ground"}};

class GameFrameTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
            << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    }

    std::string MapPath(const MapGame& game) {
        return dir.File(std::string("Resources/Scenes/") + game.folder + "/" + game.map + ".tmx");
    }

    // The game folder: the map and its files in the scene's folder, a scene
    // list naming it, and a game configuration with the window's size and
    // the engine's settings (elements of <engine>).
    void MakeGame(const MapGame& game, const std::string& engine = "") {
        std::string from = Fixtures + "/" + game.examples;
        std::string to = dir.File(std::string("Resources/Scenes/") + game.folder + "/");
        std::filesystem::create_directories(to);
        std::filesystem::copy_file(from + game.map + ".tmx", to + game.map + ".tmx");
        for (const char* file : game.files)
            std::filesystem::copy_file(from + file, to + file);
        std::filesystem::create_directories(dir.File("Resources/Game"));
        WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"),
                       std::string("<?xml version=\"1.0\"?>\n<scenes><category name=\"Main\"><scene name=\"Map\" "
                                   "folder=\"") +
                           game.folder + "\" id=\"" + game.map +
                           "\" fileExtension=\"tmx\"/></category></scenes>\n");
        WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                       "<?xml version=\"1.0\"?>\n<game><gameTitle>Maps</gameTitle><engine>" + engine +
                           "</engine><display><width>" + std::to_string(WindowWidth) + "</width><height>" +
                           std::to_string(WindowHeight) + "</height></display></game>\n");
        WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=2\n");
    }

    Picture Reference(const MapGame& game, int x, int y) {
        return TmxRasterized(MapPath(game), game.layers, dir.Path(), x, y, WindowWidth, WindowHeight);
    }
};

enum RenderPath { ByGL, BySoftwareConfig, BySoftwareView };

// The first frame with view 0 at (x, y), which starts inside a tile, as a
// script would place it before the frame; BySoftwareView switches the view
// to the software renderer the same way.
Picture FirstFrame(RenderPath path, int x, int y) {
    GameRun run;
    Scene::Views[0].X = (float)x;
    Scene::Views[0].Y = (float)y;
    if (path == BySoftwareView)
        Scene::Views[0].Software = true;
    return run.Frame();
}

// The reference is transparent where no tile is; the window shows black there.
Picture OverBlack(Picture picture) {
    for (uint32_t& pixel : picture.Pixels)
        if ((pixel >> 24) == 0)
            pixel = 0xFF000000;
    return picture;
}

struct MapRun {
    const MapGame* game;
    bool pack;
    RenderPath path;
    int viewX, viewY;
};

void PrintTo(const MapRun& run, std::ostream* out) {
    *out << run.game->map << (run.pack ? " from a pack" : " from the folder") << ", path " << run.path;
}

class TiledGameFrame : public GameFrameTest, public testing::WithParamInterface<MapRun> {};

// Animated tiles show their first frame, flipped cells flip, tilesets with a
// margin and spacing are cut between them; from the folder and from a pack,
// by the GL renderer and by the software one.
TEST_P(TiledGameFrame, FirstFrameShowsTheMapAsTiledDrawsIt) {
    const MapRun& run = GetParam();
    MakeGame(*run.game, run.path == BySoftwareConfig ? "<useSoftwareRenderer>true</useSoftwareRenderer>" : "");
    Picture expected = OverBlack(Reference(*run.game, run.viewX, run.viewY));
    int tiles = 0;
    for (uint32_t pixel : expected.Pixels)
        tiles += pixel != 0xFF000000;
    EXPECT_GT(tiles, WindowWidth * WindowHeight / 2) << "the view shows the map";
    if (run.pack)
        PackFolder(dir.File("Resources"), dir.File("Data.quern"));
    EXPECT_TRUE(PicturesMatch(FirstFrame(run.path, run.viewX, run.viewY), expected, 0));
}

const char* const PathNames[] = {"GL", "SoftwareByConfig", "SoftwareView"};

INSTANTIATE_TEST_SUITE_P(Maps, TiledGameFrame,
                         testing::Values(MapRun{&Outside, false, ByGL, 37, 53},
                                         MapRun{&Island, false, ByGL, 211, 9}, MapRun{&Desert, false, ByGL, 45, 70},
                                         MapRun{&Island, true, ByGL, 211, 9}, MapRun{&Desert, true, ByGL, 45, 70},
                                         MapRun{&Outside, false, BySoftwareConfig, 37, 53},
                                         MapRun{&Island, false, BySoftwareConfig, 211, 9},
                                         MapRun{&Desert, true, BySoftwareConfig, 45, 70},
                                         MapRun{&Island, false, BySoftwareView, 211, 9}),
                         [](const testing::TestParamInfo<MapRun>& each) {
                             return std::string(each.param.game->folder) +
                                    (each.param.pack ? "FromPack" : "FromFolder") + "By" +
                                    PathNames[each.param.path];
                         });

}  // namespace
