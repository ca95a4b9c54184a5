// Games that drive themselves through the scene, instance, view and
// resource natives, run by the real engine: what their scripts print shows
// scene changes by name and by list position, restarts, pause, instances
// made and moved between classes, views and the linked variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFolder.h"
#include "support/ImageMagick.h"

namespace {

typedef std::vector<std::string> Lines;

const char* StaticSource = "class Static {\n    GameStart() { this.Phase = 0; }\n}\n";

const char* WalkerSource = R"(class Walker {
    Create(arg) {
        this.Steps = 0;
        print "@walker at " + this.X + "," + this.Y + " given " + arg;
    }
    Update() { this.Steps = this.Steps + 1; }
}
)";

// Two scenes in the category "Main"; the director of each acts in its third
// frame according to the game's phase, which the global entity keeps
// across scenes.
const char* TourSource = R"(class Director {
    Create() {
        this.Frames = 0;
        this.Pauseable = 0;
        global.Phase = global.Phase + 1;
        print "@enter " + Scene.GetName() + " pos " + Scene_ListPos + " phase " + global.Phase;
    }
    Update() {
        this.Frames = this.Frames + 1;
        if (this.Frames == 1) this.Start = Scene_Frame;
        var phase = global.Phase;
        if (phase == 4) { this.Pause(); return; }
        if (this.Frames != 3) return;
        print "@frames " + (Scene_Frame - this.Start);
        if (phase == 1) {
            Scene.Change("Main", "Two");
            print "@listpos " + Scene_ListPos + " category " + Scene_ActiveCategory;
            Scene.Load();
            print "@runs on";
        } else if (phase == 2) {
            Scene.Restart();
        } else {
            Scene_ListPos = 0;
            Scene.Load();
        }
    }
    Pause() {
        if (this.Frames == 1) {
            this.Walker = Instance.Create("Walker", 5, 6);
            Scene.SetPaused(1);
        } else if (this.Frames == 4) {
            print "@paused " + Scene.IsPaused() + " steps " + this.Walker.Steps;
            Scene.SetPaused(0);
        } else if (this.Frames == 7) {
            print "@resumed steps " + this.Walker.Steps;
            Application.Quit();
        }
    }
}
)";

TEST(SceneControlNatives, ScenesChangeByNameAndListPositionRestartAndPause) {
    GameFolder game;
    game.AddClass("Static", StaticSource);
    game.AddClass("Walker", WalkerSource);
    game.AddClass("Director", TourSource);
    game.SetSceneList(
        "<category name=\"Main\"><scene name=\"One\" folder=\"A\" id=\"one\" fileExtension=\"tmx\"/>"
        "<scene name=\"Two\" folder=\"A\" id=\"two\" fileExtension=\"tmx\"/></category>");
    game.AddMap("Scenes/A/one.tmx", {"Director"});
    game.AddMap("Scenes/A/two.tmx", {"Director"});
    ASSERT_TRUE(game.Build()) << game.Failure;
    ASSERT_TRUE(game.Run()) << game.Output;
    Lines expected = {
        "enter Scenes/A/one.tmx pos 0 phase 1",
        "frames 2",
        "listpos 1 category 0",
        "runs on",
        "enter Scenes/A/two.tmx pos 1 phase 2",
        "frames 2",
        // The restart: the same scene, its entities made again.
        "enter Scenes/A/two.tmx pos 1 phase 3",
        "frames 2",
        "enter Scenes/A/one.tmx pos 0 phase 4",
        "walker at 5.000000,6.000000 given 0",
        "paused 1 steps 0",
        "resumed steps 3",
    };
    EXPECT_EQ(game.Events, expected) << game.Output;
}

}  // namespace
