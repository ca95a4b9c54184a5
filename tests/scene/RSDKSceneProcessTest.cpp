// An RSDK stage as a game ships it, run by the engine executable: the scene
// list names the stage, the engine loads its scene file (written by the
// independent writer in tests/scene/support/RSDKSceneWriter.py), and a
// placed object reads the layers, tiles and its own position back through
// the natives when it is created.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/EngineProcess.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

// Builds the Ring class with qslc, lays out a one-stage game around it and runs the engine in that
// folder until the Ring's Create prints its line to stdout.txt. The game is a config file, a scene
// list naming stage Hill as scene 1, object and property lists, scene bytes from the Python writer
// and a three-tile GIF. After SIGTERM the engine must exit with 0, and the printed line must match
// what the scene holds.
TEST(RSDKSceneProcess, AStageLoadsAndItsObjectsReadItBack) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.File("src/Objects"));
    std::filesystem::create_directories(dir.File("Resources/Game"));
    std::filesystem::create_directories(dir.File("Resources/Stages/Hill"));
    WriteWholeFile(
        dir.File("src/Objects/Ring.qsl"),
        "class Ring {\n"
        "    Create() {\n"
        "        var fg = Scene.GetLayerIndex(\"FG Low\");\n"
        "        print \"@ring \" + this.X + \" \" + this.Y + \" layers \" + Scene.GetLayerCount() +\n"
        "            \" fg \" + fg + \" size \" + Scene.GetWidth() + \"x\" + Scene.GetHeight() +\n"
        "            \" tile \" + Scene.GetTileID(fg, 1, 1) + \" flip \" + Scene.GetTileFlipX(fg, 1, 1) +\n"
        "            \" empty \" + TileInfo.GetEmptyTile() + \" tilesets \" + Scene.GetTilesetCount();\n"
        "    }\n"
        "}\n");
    // The compiler runs before the resources are written; a nonzero status stops the test here and
    // shows its stderr.
    QslcResult built = RunQslc(dir.Path(), {"build", "src", "Resources"});
    ASSERT_EQ(built.Status, 0) << built.Stderr;
    WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<game><gameTitle>Hills</gameTitle></game>\n");
    WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<scenes><category name=\"Main\">"
                   "<scene name=\"Hill\" folder=\"Hill\" id=\"1\" fileExtension=\"bin\"/></category></scenes>\n");
    WriteWholeFile(dir.File("Resources/ObjectList.txt"), "Ring\n");
    WriteWholeFile(dir.File("Resources/PropertyList.txt"), "");
    // FG Low is 6 by 3, so the 0x402 at index 7 sits at x 1, y 1 (7 = 1 + 6 * 1). That is tile 2
    // with bit 10, the X flip, set, which the Ring reports as tile 2 flip 1. Background's 0x3FF is
    // 1023, the value reported as the empty tile.
    WriteWholeFile(dir.File("Resources/Stages/Hill/Scene1.bin"),
                   RunPython("import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR
                             "/tests/scene/support')\nimport RSDKSceneWriter as W\nsys.stdout.buffer.write(W.write("
                             "{'layers': [{'name': 'Background', 'width': 2, 'height': 2, 'tiles': [0x3FF] * 4},"
                             " {'name': 'FG Low', 'width': 6, 'height': 3, 'tiles': [0] * 7 + [0x402] + [0] * 10}],"
                             " 'objects': [{'name': 'Ring', 'entities': [{'slot': 3, 'x': 24.5, 'y': 40}]}]}))\n"));
    // Three 16 by 16 tiles stacked into one 16 by 48 image: the single tileset the Ring counts.
    Magick("-size 16x48 xc:red xc:lime xc:blue -append " + dir.File("Resources/Stages/Hill/16x16Tiles.gif"));
    WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=0\n");

    EngineProcess engine(dir.Path(), {}, true);
    // Stops the test if the line never appears in the engine's stdout.txt.
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "@ring")) << engine.Stdout();
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);
    std::string out = engine.Stdout();
    // Layer index 1 is FG Low, the second layer written, and the 6x3 size matches its width and
    // height.
    EXPECT_NE(out.find("@ring 24.500000 40.000000 layers 2 fg 1 size 6x3 tile 2 flip 1 empty 1023 tilesets 1"),
              std::string::npos)
        << out;
}

}  // namespace
