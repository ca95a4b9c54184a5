// The scene as the engine executable runs it: the start scene is loaded
// once, the global entity of the "Static" class gets GameStart once, and the
// loop with its views' draw targets runs and shuts down cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/EngineProcess.h"
#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

// A global class that prints "@gamestart" at GameStart, compiled into the
// game folder's Resources.
void BuildGameStartClass(const TempDir& dir) {
    std::filesystem::create_directories(dir.File("src/Objects"));
    WriteWholeFile(dir.File("src/Objects/Static.qsl"),
                   "class Static {\n"
                   "    GameStart() { print \"@gamestart\"; }\n"
                   "}\n");
    QslcResult built = RunQslc(dir.Path(), {"build", "src", "Resources"});
    ASSERT_EQ(built.Status, 0) << built.Stderr;
}

TEST(SceneProcess, TheStartSceneLoadsOnceAndTheGlobalEntityGetsGameStart) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.File("Resources/Game"));
    ASSERT_NO_FATAL_FAILURE(BuildGameStartClass(dir));
    WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<game><gameTitle>Walkers</gameTitle></game>\n");
    WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<scenes><category name=\"Main\">"
                   "<scene name=\"Level\" folder=\"Forest\" id=\"1\"/></category></scenes>\n");
    WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=-1\n");

    EngineProcess engine(dir.Path(), {}, true);
    ASSERT_TRUE(engine.WaitForText("frametrace.txt", "show"));
    // A few frames after the window shows.
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "@gamestart"));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);
    std::string out = engine.Stdout();
    EXPECT_EQ(CountText(out, "@gamestart"), 1) << out;
    EXPECT_EQ(CountText(out, "INFO: Starting scene \"Scenes/Forest/"), 1) << out;
}

// A damaged map fails only its own load: the game goes on with an empty
// scene and the log names the file.
TEST(SceneProcess, ADamagedStartMapLeavesAnEmptySceneAndTheGameRuns) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.File("Resources/Maps"));
    ASSERT_NO_FATAL_FAILURE(BuildGameStartClass(dir));
    WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<game><startscene>Maps/broken.tmx</startscene></game>\n");
    WriteWholeFile(dir.File("Resources/Maps/broken.tmx"),
                   "<?xml version=\"1.0\"?>\n<map tilewidth=16 tileheight=\"16\">\n</map>\n");

    EngineProcess engine(dir.Path(), {}, true);
    ASSERT_TRUE(engine.WaitForText("frametrace.txt", "show")) << engine.Stdout();
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "@gamestart"));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_NE(engine.Stdout().find("ERROR: Syntax error in \"Maps/broken.tmx\" on line 2, column 16: "
                                   "Invalid token for attribute value."),
              std::string::npos)
        << engine.Stdout();
}

}  // namespace
