/*
 * Tests Application's start-up and loop pieces one at a time, in this process, with no window.
 * First it checks that public names in Application and Scene are bound to the members of Host and
 * ViewTable before any static initialiser reads them. It then checks frame pacing: how many
 * updates a pass runs, when a batch stops early, and how DelayFrame splits its wait under a fake
 * clock. The last tests cover the command-line start scene, the version and platform, and range
 * checks on key binds. Tests share Application's static state, so each sets the statics it relies
 * on first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/Host.h"
#include "core/input/InputManager.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "support/FakeClock.h"
#include "support/LogFixture.h"

namespace {

// Public names that other files reach, beside the host's or the renderers'
// own name for the same member.
struct NamePair {
    // Label used in failure messages.
    const char* Name;
    // Address of the public name other files use.
    const void* Public;
    // Address of the Host or ViewTable member; when it equals Public, the two names are one
    // object.
    const void* Own;
};

// Must equal the number of entries in ListSharedNames, since both arrays are sized by it.
enum { NUM_SHARED_NAMES = 11 };

// Fills the caller's array, so the early reader and the test compare the same list in the same
// order.
void ListSharedNames(NamePair (&names)[NUM_SHARED_NAMES]) {
    NamePair list[NUM_SHARED_NAMES] = {
        {"Scene::Views", &Scene::Views, &ViewTable::Views},
        {"Scene::ViewCurrent", &Scene::ViewCurrent, &ViewTable::Current},
        {"Application::Window", &Application::Window, &Host::Window},
        {"Application::Platform", &Application::Platform, &Host::Platform},
        {"Application::WindowWidth", &Application::WindowWidth, &Host::WindowWidth},
        {"Application::WindowHeight", &Application::WindowHeight, &Host::WindowHeight},
        {"Application::FirstFrame", &Application::FirstFrame, &Host::FirstFrame},
        {"Application::GameStart", &Application::GameStart, &Host::GameStart},
        {"Application::DevConvertModels", &Application::DevConvertModels, &Host::DevConvertModels},
        {"Application::GameConfig", &Application::GameConfig, &Host::GameConfig},
        {"Application::Settings", &Application::Settings, &Host::Settings},
    };
    std::copy(list, list + NUM_SHARED_NAMES, names);
}

// What a global initialiser of another file finds in those names. This one
// runs before the ordinary global initialisers of every file
// (init_priority), and so before any start-up code of the engine's.
struct EarlyReader {
    NamePair Names[NUM_SHARED_NAMES];
    // Starts true and turns false as soon as any pair's two addresses differ.
    bool AllBound = true;
    // These starting values differ from the expected ones, so a read that was skipped shows up as
    // a test failure rather than a pass.
    int Platform = -1;
    int Width = 0;
    int Height = 0;
    bool FirstFrame = false;
    float FarPlane = 0.0f;

    EarlyReader() {
        ListSharedNames(Names);
        for (const NamePair& name : Names)
            AllBound = AllBound && name.Public == name.Own;
        // A name not yet bound is a null reference: reading it would end
        // the program instead of failing the test.
        if (!AllBound)
            return;
        Platform = Application::Platform;
        Width = Application::WindowWidth;
        Height = Application::WindowHeight;
        FirstFrame = Application::FirstFrame;
        // Reads through Scene::Views indexed by Scene::ViewCurrent, which is only valid once both
        // names are bound.
        FarPlane = Scene::Views[Scene::ViewCurrent].FarPlane;
    }
};

// GCC reserves priorities 0 to 100, so 101 is the earliest one user code can ask for.
EarlyReader s_EarlyReader __attribute__((init_priority(101)));

TEST(ApplicationNames, AreBoundBeforeAnyStartUpCodeRuns) {
    NamePair now[NUM_SHARED_NAMES];
    ListSharedNames(now);
    for (int i = 0; i < NUM_SHARED_NAMES; i++) {
        // The address seen during static initialisation must be the one the binding has now, so
        // the binding never moves after start-up.
        EXPECT_EQ(s_EarlyReader.Names[i].Public, now[i].Own) << now[i].Name;
        EXPECT_EQ(now[i].Public, now[i].Own) << now[i].Name;
    }
    // Read before any start-up code: a fresh process's values.
    EXPECT_EQ(s_EarlyReader.Platform, Platform_Linux);
    EXPECT_EQ(s_EarlyReader.Width, 848);
    EXPECT_EQ(s_EarlyReader.Height, 480);
    EXPECT_TRUE(s_EarlyReader.FirstFrame);
    EXPECT_EQ(s_EarlyReader.FarPlane, 1000.0f);
}

// The update count is the elapsed time in frame times, rounded to the nearest whole number and
// kept between 1 and 16. For example, 1.4 gives 1, 1.5 gives 2, 40 gives 16, and 0 or -3 give 1.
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

    // On the first frame the count is 1 no matter how much time has passed.
    Application::FirstFrame = true;
    EXPECT_EQ(Application::GetUpdateCount(40 * Application::FrameTimeDesired), 1);
}

// RunUpdates returns how many updates it actually ran; a pending scene change or restart ends the
// batch after the first one.
TEST(ApplicationPacing, ABatchStopsOnceASceneChangeOrRestartIsPending) {
    Clock::Init();
    Scene::NextScene[0] = '\0';
    Scene::DoRestart = false;
    EXPECT_EQ(Application::RunUpdates(5), 5);

    strcpy(Scene::NextScene, "Scenes/Next.tmx");
    EXPECT_EQ(Application::RunUpdates(5), 1);
    // Clears the pending scene so later tests do not start with a change queued.
    Scene::NextScene[0] = '\0';

    Scene::DoRestart = true;
    EXPECT_EQ(Application::RunUpdates(3), 1);
    Scene::DoRestart = false;
}

class DelayFrameTest : public testing::Test {
protected:
    // Puts the real clock back, so later tests do not read the fake one.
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
    // Sleeps are recorded in nanoseconds. The deadline is 16.667 ms; about 4.01 ms has passed,
    // leaving 12.66 ms, and 1 ms short of that is 11.66 ms, so the sleep is the whole 11 ms.
    EXPECT_EQ(FakeClock::Sleeps[0], 11000000u);
    double end = Clock::GetTicks() - Application::FrameTimeStart;
    EXPECT_GE(end, Application::FrameTimeDesired);
    // Spinning reads the clock in 10 µs steps, so it ends just past the deadline, well inside the
    // 0.05 ms allowed.
    EXPECT_LT(end, Application::FrameTimeDesired + 0.05);
}

TEST_F(DelayFrameTest, ShortRemaindersOnlySpinAndLateFramesDoNotWait) {
    FakeClock::Install(10000);
    Application::FrameTimeDesired = 1000.0 / 60.0;
    Application::FrameTimeStart = Clock::GetTicks();
    // With only 0.5 ms left, less than the 1 ms margin, there is nothing to sleep; DelayFrame only
    // spins.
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

// The cases show the Resources folder being found without regard to case, and only after a path
// separator. The part after it is returned with backslashes turned into slashes. A path with no
// such folder, with no separator before the name, or with nothing after it gives nullptr.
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
        // The path is passed as a writable buffer, so the function works on a copy rather than on
        // the string literal.
        const char* scene = Application::GetCmdLineScenePath(&path[0]);
        if (c[1])
            EXPECT_STREQ(scene, c[1]) << c[0];
        else
            EXPECT_EQ(scene, nullptr) << c[0];
    }
}

TEST_F(ApplicationStartScene, AnArgumentOutsideResourcesIsReported) {
    // Command-line scene loading is turned on so that LoadStartScene looks at the argument at all.
    Application::AllowCmdLineSceneLoad = true;
    char program[] = "quern";
    char argument[] = "Other\\x.bin";
    char* argv[] = {program, argument};
    CaptureOutput();
    Application::LoadStartScene(2, argv);
    // The whole captured log must be exactly this one warning, which quotes the argument as given.
    EXPECT_EQ(CapturedOutput(),
              "  WARNING: Map file \"Other\\x.bin\" not inside Resources folder!\n");
}

TEST(ApplicationInfo, VersionPlatformAndTitle) {
    // The version string is built by MakeEngineVersion, so it is called before the string is read.
    Application::MakeEngineVersion();
    EXPECT_STREQ(Application::EngineVersion, "1.3.0-indev");
    EXPECT_TRUE(Application::IsPC());
    EXPECT_FALSE(Application::IsMobile());
    EXPECT_EQ(Application::Platform, Platform_Linux);
}

}  // namespace

namespace {

// Initialises the key-name lookup and SDL's key map itself, because this test has no fixture to do
// it.
TEST(ApplicationKeyBinds, OutOfRangeSlotsAndKeysAreRefused) {
    InputManager::InitStringLookup();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);  // SDL's key map
    Application::SetKeyBind(KeyBind_Fullscreen, Key_F11);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), SDLK_F11);

    // Keys outside 0 to NUM_KEYBOARD_KEYS-1 other than -1, and slots outside 0 to NUM_KEYBINDS-1,
    // are ignored, which leaves F11 bound.
    Application::SetKeyBind(KeyBind_Fullscreen, NUM_KEYBOARD_KEYS);
    Application::SetKeyBind(KeyBind_Fullscreen, -2);
    Application::SetKeyBind(NUM_KEYBINDS, Key_A);
    Application::SetKeyBind(-1, Key_A);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    // Reading a slot that does not exist gives -1, the same value as an unbound slot.
    EXPECT_EQ(Application::GetKeyBind(NUM_KEYBINDS), -1);
    EXPECT_EQ(Application::GetKeyBind(-1), -1);

    // A key of -1 unbinds the slot; the SDL lookup of an unbound slot gives 0.
    Application::SetKeyBind(KeyBind_Fullscreen, -1);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), -1);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), 0);
    // Pairs with the SDL_Init above, so later tests start with SDL shut down.
    SDL_Quit();
}

}  // namespace
