// The scene timer, the world step around it and the deletion scope.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "core/text/INI.h"
#include "scene/Scene.h"
#include "support/TempDir.h"

namespace {

// One timer case: start values, how many ProcessSceneTimer steps to run, and the values expected
// after them.
struct TimerCase {
    const char* Name;
    int Enabled, Steps;
    int Counter, Seconds, Minutes, Milliseconds;  // before
    int WantCounter, WantSeconds, WantMinutes, WantMilliseconds;
};

TEST(SceneState, TimerStepsWithItsOddSecond) {
    // From the rows, each step adds 100 to TimeCounter and 1 to Milliseconds. The first second
    // ends after 60 steps and leaves the counter at -25. The next second takes 61 steps, so four
    // seconds take 241 steps.
    const TimerCase cases[] = {
        {"one step", 1, 1, 0, 0, 0, 0, 100, 0, 0, 1},
        {"first second lasts 60 steps", 1, 60, 0, 0, 0, 0, -25, 1, 0, 0},
        {"second one lasts 61", 1, 121, 0, 0, 0, 0, 50, 2, 0, 0},
        {"four seconds take 241 steps", 1, 241, 0, 0, 0, 0, 0, 4, 0, 0},
        {"59:59 wraps to 0:00", 1, 1, 5900, 59, 59, 98, -25, 0, 0, 0},
        {"a minute passes", 1, 1, 5950, 59, 3, 99, 25, 0, 4, 0},
        {"disabled keeps everything", 0, 5, 300, 7, 2, 77, 300, 7, 2, 77},
    };
    for (const TimerCase& c : cases) {
        // Every field is set from the case before it runs, so no case depends on the state the one
        // before it left.
        SCOPED_TRACE(c.Name);
        Scene::TimeEnabled = c.Enabled;
        Scene::TimeCounter = c.Counter;
        Scene::Seconds = c.Seconds;
        Scene::Minutes = c.Minutes;
        Scene::Milliseconds = c.Milliseconds;
        for (int i = 0; i < c.Steps; i++)
            Scene::ProcessSceneTimer();
        EXPECT_EQ(Scene::TimeCounter, c.WantCounter);
        EXPECT_EQ(Scene::Seconds, c.WantSeconds);
        EXPECT_EQ(Scene::Minutes, c.WantMinutes);
        EXPECT_EQ(Scene::Milliseconds, c.WantMilliseconds);
    }
}

TEST(SceneState, UpdateCountsFramesAndRunsTheTimerOnlyWhileNotPaused) {
    Scene::TimeEnabled = 1;
    // The expected 1 and 100 hold only if Frame and TimeCounter start at zero.
    Scene::Update();
    EXPECT_EQ(Scene::Frame, 1);
    EXPECT_EQ(Scene::TimeCounter, 100);

    // While paused, neither the frame count nor the timer moves.
    Scene::Paused = true;
    Scene::Update();
    EXPECT_EQ(Scene::Frame, 1);
    EXPECT_EQ(Scene::TimeCounter, 100);
}

TEST(SceneState, DeletionScopeFollowsNoPersistency) {
    EXPECT_EQ(Scene::GetPersistenceScopeForObjectDeletion(), 0);
    Scene::NoPersistency = true;
    EXPECT_EQ(Scene::GetPersistenceScopeForObjectDeletion(), 1);
}

// Values other parts of the engine read before any scene exists.
TEST(SceneState, StartsWithTheWorldOfNoScene) {
    EXPECT_EQ(Scene::PriorityLists, nullptr);
    EXPECT_EQ(Scene::PriorityPerLayer, 0);
    EXPECT_EQ(Scene::BasePriorityPerLayer, 32);
    EXPECT_EQ(Scene::CurrentDrawGroup, -1);
    EXPECT_EQ(Scene::Filter, 0xFF);
    EXPECT_EQ(Scene::TileWidth, 16);
    EXPECT_EQ(Scene::TileHeight, 16);
    EXPECT_EQ(Scene::TileAnimationEnabled, 1);
    EXPECT_EQ(Scene::ViewsActive, 1);
    // Only the sum of the three angle tolerances is checked.
    EXPECT_EQ(Scene::FloorAngleTolerance + Scene::WallAngleTolerance + Scene::RoofAngleTolerance, 96);
    EXPECT_EQ(Scene::HighCollisionTolerance, 14.0f);
    EXPECT_EQ(Scene::LowCollisionTolerance, 8.0f);
    EXPECT_EQ(Scene::CollisionMinimumDistance, 14.0f);
    EXPECT_STREQ(Scene::CurrentScene, "");
    // Both a negative and a zero index give no sprite before any scene is loaded.
    EXPECT_EQ(Scene::GetSpriteResource(-1), nullptr);
    EXPECT_EQ(Scene::GetSpriteResource(0), nullptr);
}

TEST(SceneState, InitSizesTheViewsAndReadsTheDevSettings) {
    TempDir dir;
    Application::Settings = INI::New("config.ini");
    // Init reads these dev keys: notiles becomes DEV_NoTiles and viewCollision becomes
    // ShowTileCollisionFlag.
    Application::Settings->SetBool("dev", "notiles", true);
    Application::Settings->SetInteger("dev", "viewCollision", 2);
    Application::WindowWidth = 300;
    Application::WindowHeight = 200;
    // View 3 is made active first, to show that Init leaves view 0 as the only active one.
    Scene::Views[3].Active = true;

    Scene::Init();
    EXPECT_TRUE(Scene::DEV_NoTiles);
    EXPECT_FALSE(Scene::DEV_NoObjectRender);
    EXPECT_EQ(Scene::ShowTileCollisionFlag, 2);
    EXPECT_EQ(Scene::ObjectViewRenderFlag, -1);
    EXPECT_EQ(Scene::TileViewRenderFlag, -1);
    EXPECT_EQ(Scene::ViewsActive, 1);
    for (int i = 0; i < MAX_SCENE_VIEWS; i++) {
        const View& view = Scene::Views[i];
        EXPECT_EQ(view.Active, i == 0) << i;
        EXPECT_EQ(view.Width, 300.0f);
        EXPECT_EQ(view.OutputHeight, 200.0f);
        // A width of 300 gives a stride of 512, the next power of two.
        EXPECT_EQ(view.Stride, 512);
    }
    // This plain TEST has no fixture TearDown, so the scene and settings are freed here.
    Scene::Dispose();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

}  // namespace
