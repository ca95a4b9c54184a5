#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/input/InputManager.h"
#include "scene/Scene.h"
#include "support/FakeClock.h"
#include "support/LogFixture.h"

namespace {

TEST(ApplicationPacing, UpdatesPerPassFollowTheElapsedFrameTimes) {
    Application::FrameTimeDesired = 1000.0 / 60.0;
    Application::FirstFrame = false;
    struct Case {
        double frames;
        int updates;
    } cases[] = {
        {0.0, 1}, {0.4, 1}, {1.0, 1}, {1.4, 1}, {1.5, 2}, {2.4, 2},
        {2.5, 3}, {15.4, 15}, {16.0, 16}, {40.0, 16}, {-3.0, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(Application::GetUpdateCount(c.frames * Application::FrameTimeDesired), c.updates)
            << c.frames << " frame times";

    Application::FirstFrame = true;
    EXPECT_EQ(Application::GetUpdateCount(40 * Application::FrameTimeDesired), 1);
}

TEST(ApplicationPacing, ABatchStopsOnceASceneChangeOrRestartIsPending) {
    Clock::Init();
    Scene::NextScene[0] = '\0';
    Scene::DoRestart = false;
    EXPECT_EQ(Application::RunUpdates(5), 5);

    strcpy(Scene::NextScene, "Scenes/Next.tmx");
    EXPECT_EQ(Application::RunUpdates(5), 1);
    Scene::NextScene[0] = '\0';

    Scene::DoRestart = true;
    EXPECT_EQ(Application::RunUpdates(3), 1);
    Scene::DoRestart = false;
}

class DelayFrameTest : public testing::Test {
protected:
    void TearDown() override { FakeClock::Uninstall(); }
};

TEST_F(DelayFrameTest, SleepsToAMillisecondBeforeTheDeadlineThenSpins) {
    FakeClock::Install(10000);  // each read of the clock takes 10 us
    Application::FrameTimeDesired = 1000.0 / 60.0;
    Application::FrameTimeStart = Clock::GetTicks();
    FakeClock::AdvanceMs(4.0);

    Application::DelayFrame();
    // 4 ms into the frame: sleep the whole milliseconds up to 1 ms before the
    // deadline, then spin the rest.
    ASSERT_EQ(FakeClock::Sleeps.size(), 1u);
    EXPECT_EQ(FakeClock::Sleeps[0], 11000000u);
    double end = Clock::GetTicks() - Application::FrameTimeStart;
    EXPECT_GE(end, Application::FrameTimeDesired);
    EXPECT_LT(end, Application::FrameTimeDesired + 0.05);
}

TEST_F(DelayFrameTest, ShortRemaindersOnlySpinAndLateFramesDoNotWait) {
    FakeClock::Install(10000);
    Application::FrameTimeDesired = 1000.0 / 60.0;
    Application::FrameTimeStart = Clock::GetTicks();
    FakeClock::AdvanceMs(Application::FrameTimeDesired - 0.5);
    Application::DelayFrame();
    EXPECT_TRUE(FakeClock::Sleeps.empty());
    EXPECT_GE(Clock::GetTicks() - Application::FrameTimeStart, Application::FrameTimeDesired);

    Application::FrameTimeStart = Clock::GetTicks();
    FakeClock::AdvanceMs(30);
    uint64_t before = FakeClock::Now;
    Application::DelayFrame();
    EXPECT_TRUE(FakeClock::Sleeps.empty());
    EXPECT_EQ(FakeClock::Now - before, 10000u);  // one clock read, no wait
}

// The start scene's command-line argument, and what is logged about it.
class ApplicationStartScene : public LogFixture {};

TEST_F(ApplicationStartScene, CommandLinePathsInsideAResourcesFolder) {
    const char* cases[][2] = {
        {"Game\\Resources\\Scenes\\A.tmx", "Scenes/A.tmx"},
        {"/home/u/game/resources/x.bin", "x.bin"},
        {"C:/Game/RESOURCES/Stages/B\\c.bin", "Stages/B/c.bin"},
        {"Other\\x.bin", nullptr},
        {"Resources/x.bin", nullptr},
        {"/Resources", nullptr},
    };
    for (auto& c : cases) {
        std::string path = c[0];
        const char* scene = Application::GetCmdLineScenePath(&path[0]);
        if (c[1])
            EXPECT_STREQ(scene, c[1]) << c[0];
        else
            EXPECT_EQ(scene, nullptr) << c[0];
    }
}

TEST_F(ApplicationStartScene, AnArgumentOutsideResourcesIsReported) {
    Application::AllowCmdLineSceneLoad = true;
    char program[] = "quern";
    char argument[] = "Other\\x.bin";
    char* argv[] = {program, argument};
    CaptureOutput();
    Application::LoadStartScene(2, argv);
    EXPECT_EQ(CapturedOutput(),
              "  WARNING: Map file \"Other\\x.bin\" not inside Resources folder!\n");
}

TEST(ApplicationInfo, VersionPlatformAndTitle) {
    Application::MakeEngineVersion();
    EXPECT_STREQ(Application::EngineVersion, "1.3.0-indev");
    EXPECT_TRUE(Application::IsPC());
    EXPECT_FALSE(Application::IsMobile());
    EXPECT_EQ(Application::Platform, Platform_Linux);
}

}  // namespace

namespace {

TEST(ApplicationKeyBinds, OutOfRangeSlotsAndKeysAreRefused) {
    InputManager::InitStringLookup();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);  // SDL's key map
    Application::SetKeyBind(KeyBind_Fullscreen, Key_F11);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), SDLK_F11);

    Application::SetKeyBind(KeyBind_Fullscreen, NUM_KEYBOARD_KEYS);
    Application::SetKeyBind(KeyBind_Fullscreen, -2);
    Application::SetKeyBind(NUM_KEYBINDS, Key_A);
    Application::SetKeyBind(-1, Key_A);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    EXPECT_EQ(Application::GetKeyBind(NUM_KEYBINDS), -1);
    EXPECT_EQ(Application::GetKeyBind(-1), -1);

    Application::SetKeyBind(KeyBind_Fullscreen, -1);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), -1);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), 0);
    SDL_Quit();
}

}  // namespace
