// The demo game in demo/, compiled and started as ./run.sh does, from its
// Resources folder and from a data pack: each scene of its list runs a
// second of frames with no script error and ends cleanly. Played in this
// process, Escape leaves the meadow for the title and the title ends the
// game.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "platform/PlatformProcess.h"
#include "scene/Scene.h"
#include "support/EngineProcess.h"
#include "support/GameRun.h"
#include "support/QslcProcess.h"
#include "support/SyntheticInput.h"
#include "support/TempDir.h"

namespace {

bool WaitForSwaps(const EngineProcess& engine, int swaps) {
    for (int waited = 0; waited < 2000; waited++) {
        if (CountText(engine.FileText("frametrace.txt"), " swap") >= swaps)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Packs the copy's Resources folder into Data.quern as ./run.sh --pack does,
// and removes the folder so that only the pack is read.
void PackResources(const TempDir& dir) {
    Platform::ProcessSetup setup;
    setup.OutputFile = dir.File("pack.txt");
    Platform::Process tool;
    ASSERT_TRUE(Platform::StartProcess(QUERN_PACK_TOOL,
                                       {"--compress", "--scramble", dir.File("Resources"), dir.File("Data.quern")},
                                       setup, &tool));
    ASSERT_TRUE(Platform::WaitProcess(&tool, -1));
    ASSERT_EQ(tool.ExitCode, 0) << ReadWholeFile(dir.File("pack.txt"));
    std::filesystem::remove_all(dir.File("Resources"));
}

struct DemoScene {
    // The map to start on, as a path inside the game's Resources folder
    // (the engine's argument), or empty for the scene list's first scene.
    const char* Map;
    bool FromPack;
    const char* Started;
};

TEST(DemoGame, EverySceneRunsWithoutScriptErrors) {
    const DemoScene scenes[] = {
        {"", false, "Starting scene \"Scenes/Menu/Title.tmx\""},
        {"Scenes/Levels/Meadow.tmx", false, "Starting scene \"Scenes/Levels/Meadow.tmx\""},
        {"", true, "Starting scene \"Scenes/Menu/Title.tmx\""},
        {"Scenes/Levels/Gallery.tmx", false, "Starting scene \"Scenes/Levels/Gallery.tmx\""},
        {"Scenes/Levels/Gallery.tmx", true, "Starting scene \"Scenes/Levels/Gallery.tmx\""},
    };
    for (const DemoScene& scene : scenes) {
        SCOPED_TRACE(std::string(scene.Started) + (scene.FromPack ? " from the pack" : ""));
        TempDir dir(false);
        std::filesystem::copy(QUERN_SOURCE_DIR "/demo", dir.Path(), std::filesystem::copy_options::recursive);
        QslcResult built = RunQslc(dir.Path(), {"build", "Scripts", "Resources"});
        ASSERT_EQ(built.Status, 0) << built.Stderr;
        if (scene.FromPack)
            PackResources(dir);

        std::vector<std::string> args;
        if (*scene.Map)
            args.push_back(dir.File(std::string("Resources/") + scene.Map));
        EngineProcess engine(dir.Path(), args, true);
        ASSERT_TRUE(WaitForSwaps(engine, 60)) << engine.Stdout();
        engine.Signal(SIGTERM);
        EXPECT_EQ(engine.Wait(), 0);
        std::string out = engine.Stdout();
        EXPECT_EQ(CountText(out, scene.Started), 1) << out;
        EXPECT_EQ(CountText(out, "ERROR"), 0) << out;
    }
}

// Holds a key for one update, then lets it go for the frames given.
void Tap(GameRun& run, SDL_Scancode key, int framesAfter) {
    SyntheticKeyboard::SetScancode(key, true);
    run.Frame();
    SyntheticKeyboard::SetScancode(key, false);
    for (int frame = 0; frame < framesAfter; frame++)
        run.Frame();
}

TEST(DemoGame, EscapeLeavesTheLevelThenTheGame) {
    TempDir dir;
    std::filesystem::copy(QUERN_SOURCE_DIR "/demo", dir.Path(), std::filesystem::copy_options::recursive);
    QslcResult built = RunQslc(dir.Path(), {"build", "Scripts", "Resources"});
    ASSERT_EQ(built.Status, 0) << built.Stderr;
    {
        GameRun run;
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Menu/Title.tmx");
        // Return starts: the chime, 40 frames of fading, then the meadow.
        Tap(run, SDL_SCANCODE_RETURN, 45);
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Levels/Meadow.tmx");
        Tap(run, SDL_SCANCODE_ESCAPE, 35);
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Menu/Title.tmx");
        EXPECT_TRUE(Application::Running);
        Tap(run, SDL_SCANCODE_ESCAPE, 0);
        EXPECT_FALSE(Application::Running);
        SyntheticKeyboard::Clear();
    }
    std::string log = ReadWholeFile(dir.File("PelioMorrow.log"));
    EXPECT_EQ(CountText(log, "ERROR"), 0) << log;
}

}  // namespace
