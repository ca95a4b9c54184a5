// The demo game in demo/, compiled and started as ./run.sh does, from its
// Resources folder and from a data pack: each scene of its list runs a
// second of frames with no script error and ends cleanly. Then played in
// this process as the engine runs it, with keys held as a player holds
// them: the player walks, and Escape leaves the meadow for the title and
// the title ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/hash/HashMap.h"
#include "core/input/InputTypes.h"
#include "platform/PlatformProcess.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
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

// ==== played in this process ====

// A copy of the demo with its scripts compiled, entered as the working
// folder.
class DemoPlay : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(QUERN_SOURCE_DIR "/demo", dir.Path(), std::filesystem::copy_options::recursive);
        QslcResult built = RunQslc(dir.Path(), {"build", "Scripts", "Resources"});
        ASSERT_EQ(built.Status, 0) << built.Stderr;
    }

    static Entity* Player() {
        ObjectList* list = Scene::ObjectLists ? Scene::ObjectLists->Get("Player") : nullptr;
        return list ? list->GetNth(0) : nullptr;
    }

    // What SDL's keyboard does when a key goes down or up.
    static void Key(int key, bool down) {
        SyntheticKeyboard::SetKey(key, down);
        SyntheticKeyboard::PushKey(key, down);
    }

    // Holds a key for one update, then lets it go for the frames given.
    static void Tap(GameRun& run, int key, int framesAfter) {
        Key(key, true);
        run.Step();
        Key(key, false);
        for (int frame = 0; frame < framesAfter; frame++)
            run.Step();
    }

    TempDir dir;
};

// Started on the meadow by its path, the player walks right through the
// pond, down one 45-degree slope and up the other, and back again, on
// the ground all the way.
TEST_F(DemoPlay, ThePlayerWalksThroughThePondOnTheGround) {
    GameRun run(dir.File("Resources/Scenes/Levels/Meadow.tmx"));
    Entity* player = Player();
    ASSERT_NE(player, nullptr);
    run.Step();
    ASSERT_TRUE(player->OnGround);
    // Placed on the meadow's floor a little before the pond.
    player->X = 560;
    // The pond: its slopes fall from the meadow's floor (y 384) to its
    // bottom (y 416) between x 640 and 672 and rise again between 800
    // and 832.
    const struct {
        int Key;
        float From, To;
    } walks[] = {{Key_RIGHT, 600, 880}, {Key_LEFT, 880, 600}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.Key == Key_RIGHT ? "walking right" : "walking left");
        Key(walk.Key, true);
        float lowest = 0.0f;
        bool right = walk.To > walk.From;
        for (int frame = 0; frame < 600 && (right ? player->X < walk.To : player->X > walk.To); frame++) {
            run.Step();
            bool atPond = right ? player->X > walk.From : player->X < walk.From;
            if (atPond) {
                ASSERT_TRUE(player->OnGround) << "at " << player->X << ", " << player->Y << ", frame " << frame;
            }
            lowest = std::max(lowest, player->Y);
        }
        Key(walk.Key, false);
        run.Step();
        EXPECT_EQ(right ? player->X >= walk.To : player->X <= walk.To, true) << player->X;
        // The body's 40 pixels stand on the pond's bottom.
        EXPECT_EQ(lowest, 416 - 20);
    }
}

// A second game started in the process after the first has ended starts
// as the first did: the first's cleanup left no scene list to add to and
// no settings whose tracked memory it had freed.
TEST_F(DemoPlay, ASecondGameInTheProcessStartsAsTheFirst) {
    {
        std::ofstream config(dir.File("config.ini"), std::ios::app);
        config << "\n[dev]\ntrackMemory = true\n";
    }
    int scenes[2] = {0, 0};
    for (int& count : scenes) {
        {
            GameRun run;
            EXPECT_STREQ(Scene::CurrentScene, "Scenes/Menu/Title.tmx");
            count = SceneInfo::NumTotalScenes;
        }
        EXPECT_TRUE(SceneInfo::Categories.empty());
        EXPECT_EQ(Application::Settings, nullptr);
    }
    EXPECT_GT(scenes[0], 0);
    EXPECT_EQ(scenes[1], scenes[0]);
}

// Return starts the meadow from the title; Escape there goes back to the
// title, and Escape on the title ends the game.
TEST_F(DemoPlay, EscapeLeavesTheLevelThenTheGame) {
    {
        GameRun run;
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Menu/Title.tmx");
        // The chime, 40 frames of fading, then the meadow.
        Tap(run, Key_RETURN, 45);
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Levels/Meadow.tmx");
        // The same leaving sound and fade as the meadow's door.
        Tap(run, Key_ESCAPE, 35);
        EXPECT_STREQ(Scene::CurrentScene, "Scenes/Menu/Title.tmx");
        EXPECT_TRUE(Application::Running);
        Tap(run, Key_ESCAPE, 0);
        EXPECT_FALSE(Application::Running);
        SyntheticKeyboard::Clear();
    }
    std::string log = ReadWholeFile(dir.File("PelioMorrow.log"));
    EXPECT_EQ(CountText(log, "ERROR"), 0) << log;
}

// The demo in a window of a real X server, where xdotool can type into it:
// the DemoUnderXvfb test runs these under xvfb-run. The loop is paced as
// the engine paces it, so that keys reach the window while it runs.
class DemoPlayUnderX : public DemoPlay {
protected:
    void SetUp() override {
        const char* driver = getenv("SDL_VIDEODRIVER");
        if (!getenv("DISPLAY") || !driver || strcmp(driver, "x11") != 0)
            GTEST_SKIP() << "needs an X server: it runs under xvfb-run as the DemoUnderXvfb test";
        DemoPlay::SetUp();
    }

    // One frame as the engine's loop runs it: the updates that the time
    // since the last frame asks for, then the wait for the next. Counts the
    // player's jumps: a jump lasts longer than the 16 updates a frame runs
    // at most.
    void PacedFrame() {
        double now = Clock::GetTicks();
        Application::RunFrame(Application::GetUpdateCount(now - previous));
        previous = now;
        Application::DelayFrame();
        jumps += wasOnGround && !player->OnGround;
        wasOnGround = player->OnGround;
    }

    // Runs xdotool with these arguments while the game runs (ten seconds
    // at most); false, with what it said, when it failed.
    testing::AssertionResult Type(const std::vector<std::string>& args) {
        Platform::ProcessSetup setup;
        setup.OutputFile = dir.File("xdotool.txt");
        setup.ErrorToOutput = true;
        Platform::Process typist;
        if (!Platform::StartProcess(QUERN_XDOTOOL, args, setup, &typist))
            return testing::AssertionFailure() << "xdotool did not start";
        for (int frame = 0; frame < 600 && !Platform::WaitProcess(&typist, 0); frame++)
            PacedFrame();
        if (!typist.Ended) {
            Platform::KillProcess(typist);
            Platform::WaitProcess(&typist, -1);
            return testing::AssertionFailure() << "xdotool did not end";
        }
        if (typist.ExitCode != 0)
            return testing::AssertionFailure() << ReadWholeFile(dir.File("xdotool.txt"));
        return testing::AssertionSuccess();
    }

    Entity* player = nullptr;
    bool wasOnGround = true;
    int jumps = 0;
    double previous = 0.0;
};

// Eight taps of the space bar, each let go as soon as it went down: the
// two events leave xdotool together and reach the game between two of its
// polls. The player jumps at every one. Each tap waits for the player to
// stand again, however slowly the machine runs the game.
TEST_F(DemoPlayUnderX, EveryQuickTapOfTheJumpKeyJumps) {
    GameRun run(dir.File("Resources/Scenes/Levels/Meadow.tmx"));
    player = Player();
    ASSERT_NE(player, nullptr);
    SDL_ShowWindow(Application::Window);
    run.Step();
    ASSERT_TRUE(player->OnGround);
    previous = Clock::GetTicks();
    ASSERT_TRUE(Type({"search", "--sync", "--name", "^Quern Demo$", "windowfocus", "--sync"}));

    const int taps = 8;
    for (int tap = 0; tap < taps; tap++) {
        // Standing for a few frames (a jump lasts about 40 updates).
        int standing = 0;
        for (int frame = 0; frame < 600 && standing < 10; frame++) {
            PacedFrame();
            standing = player->OnGround ? standing + 1 : 0;
        }
        ASSERT_EQ(standing, 10) << "tap " << tap;
        int before = jumps;
        ASSERT_TRUE(Type({"keydown", "--delay", "0", "space", "keyup", "--delay", "0", "space"}));
        // The events may still be on their way to the window: the jump
        // comes within a few frames.
        for (int frame = 0; frame < 120 && jumps == before; frame++)
            PacedFrame();
        EXPECT_EQ(jumps - before, 1) << "tap " << tap;
    }
    EXPECT_EQ(jumps, taps);
}

}  // namespace
