// Games that drive themselves through the scene, instance, view and
// resource natives, run by the real engine: what their scripts print shows
// scene changes by name and by list position, restarts, pause, instances
// made and moved between classes, views and the linked variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/SceneControlNatives.h"
#include "support/GameFolder.h"
#include "support/ImageMagick.h"
#include "support/NativeLookup.h"

namespace {

// Lines a game printed. In the expected lists, each script print that starts with "@" appears
// without that mark, and each error the engine reports appears after "! ".
typedef std::vector<std::string> Lines;

// Sets Phase to 0 when the game starts. Each Director raises global.Phase in its Create, so the
// first scene entered sees phase 1 and each later one sees one more.
const char* StaticSource = "class Static {\n    GameStart() { this.Phase = 0; }\n}\n";

// Create prints the Walker's position and its argument, which reads 0 when none is passed. Update
// counts frames in Steps, so Steps shows whether updates ran while the scene was paused.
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

// Phase 1 in One changes to Two by name, and the print after Scene.Load still runs, so the load
// takes effect only after that Update returns. Phase 2 restarts Two, phase 3 sets the list
// position to 0 and loads One, and phase 4 pauses. Each director acts in its third frame, two
// frames after its first, hence every "frames 2".
TEST(SceneControlNatives, ScenesChangeByNameAndListPositionRestartAndPause) {
    GameFolder game;
    game.AddClass("Static", StaticSource);
    game.AddClass("Walker", WalkerSource);
    game.AddClass("Director", TourSource);
    // Main is the only category, with two scenes at list positions 0 and 1. Folder, id and
    // extension give the paths Scenes/A/one.tmx and Scenes/A/two.tmx that Scene.GetName reports.
    game.SetSceneList(
        "<category name=\"Main\"><scene name=\"One\" folder=\"A\" id=\"one\" fileExtension=\"tmx\"/>"
        "<scene name=\"Two\" folder=\"A\" id=\"two\" fileExtension=\"tmx\"/></category>");
    // Each map places one Director. Every scene entered, the restart included, therefore makes a
    // new Director whose Create raises the phase.
    game.AddMap("Scenes/A/one.tmx", {"Director"});
    game.AddMap("Scenes/A/two.tmx", {"Director"});
    // A failed build carries its reason in Failure, and a failed run shows everything it printed
    // in Output.
    ASSERT_TRUE(game.Build()) << game.Failure;
    ASSERT_TRUE(game.Run()) << game.Output;
    // Scene.Change only sets list position 1 and category 0, Main being the first, before the
    // load. In phase 4 the Director, whose Pauseable is 0, still counts frames while the scene is
    // paused. Frame 1 makes the Walker and pauses, frame 4 sees 0 steps and resumes, and by frame
    // 7 the Walker has updated three times.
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

// One scene whose director runs a script in its first frame and quits.
Lines RunOneScene(const std::string& director, const std::vector<std::string>& placed = {"Director"}) {
    // Builds and runs a game whose only scene, One, places the given classes and whose list entry
    // carries a music property. Before the build, a 12 by 10 red image and a 6 by 4 green one are
    // written into the game's resources.
    GameFolder game;
    game.AddClass("Static", StaticSource);
    game.AddClass("Walker", WalkerSource);
    // Runner sets Speed to 7, the value Instance.Copy is checked to carry over.
    game.AddClass("Runner", "class Runner {\n    Create() { this.Speed = 7; this.Steps = 0; }\n}\n");
    game.AddClass("Director", director);
    game.SetSceneList(
        "<category name=\"Main\"><scene name=\"One\" folder=\"A\" id=\"one\" fileExtension=\"tmx\" "
        "music=\"calm\"/></category>");
    game.AddMap("Scenes/A/one.tmx", placed);
    Magick("-size 12x10 xc:red " + game.Resource("red.png"));
    Magick("-size 6x4 xc:green " + game.Resource("green.png"));
    // These are EXPECT rather than ASSERT, because ASSERT needs a function returning void. A
    // failed build or run still returns its events, and the caller's comparison reports them.
    EXPECT_TRUE(game.Build()) << game.Failure;
    EXPECT_TRUE(game.Run()) << game.Output;
    return game.Events;
}

TEST(SceneControlNatives, InstancesAreCreatedCopiedReclassedAndEnumerated) {
    // The director does all its work in its first Update and then quits, so each print appears
    // once.
    Lines events = RunOneScene(R"(class Director {
    Update() {
        var a = Instance.Create("Walker", 10, 20);
        var b = Instance.Create("Walker", 30, 40, "hello");
        var c = Instance.Create("Walker", 1, 2, 3, 4);
        print "@count " + Instance.GetCount("Walker") + " nth " + (Instance.GetNth("Walker", 1) == b) + " " +
            Instance.GetNth("Walker", 3) + " dynamic " + Scene.GetDynamicInstanceCount();
        print "@next " + (Instance.GetNextInstance(a, 0) == b) + " " + (Instance.GetNextInstance(a, 1) == c) + " " +
            (Instance.GetNextInstance(b, -1) == a) + " last " + (Scene.GetLastInstance() == c);
        print "@slot " + (Instance.GetBySlotID(1) == this) + " " + Instance.GetBySlotID(-1);
        print "@unknown " + Instance.Create("Nobody", 0, 0) + " loaded " + Object.Loaded("Nobody") + " " +
            Object.Loaded("Walker");
        var r = Instance.Create("Runner", 0, 0);
        Instance.Copy(a, r);
        Instance.Copy(b, r, 0);
        print "@copied " + Instance.GetClass(a) + " " + Instance.IsClass(a, "Runner") + " " + a.Speed + " " +
            Instance.GetClass(b) + " " + b.Speed;
        print "@reclassed " + Instance.ChangeClass(c, "Runner") + " " + Instance.GetClass(c) + " " +
            Instance.ChangeClass(c, "Nobody") + " counts " + Instance.GetCount("Walker") + " " +
            Instance.GetCount("Runner");
        Object.SetActivity("Walker", ACTIVE_ALWAYS);
        Object.SetActivity("Nobody", ACTIVE_ALWAYS);
        print "@activity " + Object.GetActivity("Walker") + " " + Object.GetActivity("Nobody");
        Application.Quit();
    }
}
)");
    // GetNth counts from 0, so index 1 is b and index 3 is past the end. Only the three walkers
    // count as dynamic, not the Director placed by the map. From a, GetNextInstance with offsets 0
    // and 1 reaches b and c; from b, -1 reaches a. Slot 1 holds the Director. With two extra
    // arguments, the third walker still reads its argument as 0.
    Lines expected = {
        "walker at 10.000000,20.000000 given 0",
        "walker at 30.000000,40.000000 given hello",
        "walker at 1.000000,2.000000 given 0",
        "count 3 nth 1 null dynamic 3",
        "next 1 1 1 last 1",
        "slot 1 null",
        "! Object class \"Nobody\" does not exist.",
        // Asking for a class the game lacks leaves no list behind.
        "unknown null loaded 0 1",
        "copied Runner 1 7 Walker 7",
        "reclassed 1 Runner 0 counts 1 3",
        "activity 1 -1",
    };
    // Instance.Copy(a, r) turns a into a Runner with r's Speed of 7, while Copy with a third
    // argument of 0 gives b Speed 7 and leaves it a Walker. After c becomes a Runner, Walker
    // counts only b and Runner counts r, a and c. The change to Nobody returns 0. SetActivity and
    // GetActivity on the unknown class log nothing, so the only error line comes from
    // Instance.Create, and the getter gives -1.
    EXPECT_EQ(events, expected);
}

TEST(SceneControlNatives, ViewsMoveAndTheLinkedVariablesReadLiveValues) {
    // First runs in frame 1 and Fourth in frame 4, so Scene_Frame must advance by 3 between them.
    Lines events = RunOneScene(R"(class Director {
    Create() { this.Frames = 0; }
    Update() {
        this.Frames = this.Frames + 1;
        if (this.Frames == 1) this.First();
        if (this.Frames == 4) this.Fourth();
    }
    First() {
        this.Start = Scene_Frame;
        View.SetPosition(0, 100, 50);
        print "@camera " + CameraX + " " + CameraY;
        CameraX = 7;
        print "@view " + View.GetX(0) + " current " + CurrentView;
        CurrentView = 2;
        print "@current " + View.GetCurrent();
        CurrentView = 0;
        View.SetSize(1, 320, 180);
        View.SetEnabled(1, 1);
        print "@size " + View.GetWidth(1) + " " + View.GetCenterX(1) + " active " + View.GetActiveCount() + " of " +
            View.GetCount();
        View.SetUseDrawTarget(1, 1);
        View.SetUseDrawTarget(2, 0);
        print "@target " + (View.GetDrawTarget(1) == View.GetDrawTarget(1)) + " " + View.GetDrawTarget(2);
        View.SetUseSoftwareRenderer(1, 1);
        print "@software " + View.IsUsingSoftwareRenderer(1) + " " + View.GetX(8);
        Scene_DebugMode = 3;
        Scene.SetDrawGroupCount(0);
        Scene.SetDrawGroupCount(1000);
        print "@debug " + Scene.GetDebugMode() + " groups " + Scene.GetDrawGroupCount() + " " +
            Scene.GetDrawGroupEntityDepthSorting(-1);
        Scene.SetDrawGroupEntityDepthSorting(257, 1);
        print "@sorting " + Scene.GetDrawGroupEntityDepthSorting(1);
    }
    Fourth() {
        print "@frames " + (Scene_Frame - this.Start);
        Application.Quit();
    }
}
)");
    // With CurrentView at 0, CameraX and CameraY read view 0's position, and writing CameraX moves
    // that view. View 1, sized 320 by 180, has its centre at x 160, and enabling it makes 2 of the
    // 8 views active. Two requests give view 1 the same draw target, while view 2, set to use
    // none, logs an error and gives null.
    Lines expected = {
        "camera 100.000000 50.000000",
        "view 7.000000 current 0",
        "current 2",
        "size 320.000000 160.000000 active 2 of 8",
        "! View 2 lacks a draw target!",
        "target 1 null",
        "! View index 8 out of range. (0 - 7)",
        "software 1 null",
        "! Draw group count cannot be lower than 1.",
        "! Draw group -1 cannot be negative.",
        "debug 3 groups 256 null",
        "sorting 1",
        "frames 3",
    };
    // A draw group count of 0 is refused with an error, and 1000 is brought down to 256 without
    // one. Group -1 is refused. Setting the sorting of group 257 logs nothing, and group 1 then
    // reads 1.
    EXPECT_EQ(events, expected);
}

// The thread runs beside the frames: only what happened is compared, not
// when.
TEST(SceneControlNatives, ScriptThreadsMayNotChangeTheScene) {
    // Spawn runs on a script thread started from Create, where Instance.Create refuses, logs and
    // returns null. The count taken in frame 30 shows that no Walker was made.
    Lines events = RunOneScene(R"(class Director {
    Create() { this.Frames = 0; Thread.RunEvent(this.Spawn); }
    Spawn() { print "@thread " + Instance.Create("Walker", 0, 0); }
    Update() {
        this.Frames = this.Frames + 1;
        if (this.Frames != 30) return;
        print "@walkers " + Instance.GetCount("Walker");
        Application.Quit();
    }
}
)");
    // Sorting puts the lines in byte order, so the error line, which starts with "!", comes first
    // whatever order the thread and the frames printed in.
    std::sort(events.begin(), events.end());
    Lines expected = {
        "! Instance.Create cannot be called from a script thread.",
        "thread null",
        "walkers 0",
    };
    EXPECT_EQ(events, expected);
}

class SceneControlNativesTest : public ScriptTest {};

// The scene integers that scripts set, rows of the Scene table: each takes
// one integer, on the main thread only, and reports the others under its
// own name.
TEST_F(SceneControlNativesTest, EveryIntegerSetterKeepsToTheMainThread) {
    // Each row pairs a Scene setter with the static integer it writes, so one loop checks all
    // three.
    const struct {
        const char* Name;
        int* Target;
    } natives[] = {
        {"SetListPos", &Scene::CurrentSceneInList},
        {"SetActiveCategory", &Scene::ActiveCategory},
        {"SetDebugMode", &Scene::DebugMode},
    };
    // For each row, a wrong argument count and then a call marked as coming from a script thread
    // both leave the integer unchanged. Only a one-argument call from the main thread writes it.
    for (const auto& row : natives) {
        NativeFn native = FindNative(SceneNativeList(), row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        // The written value, before + 5, differs from the starting value, and before is kept so
        // the row can be restored.
        int before = *row.Target;
        VMValue args[2] = {IntegerVal(before + 5), IntegerVal(0)};
        // Clears the log text gathered so far, so the Count below sees only this call's messages.
        NewLog();
        // The native's third argument is the thread: 0 is the main thread, 1 a script thread. Two
        // arguments where one is expected give null.
        EXPECT_TRUE(IsNull(native(2, args, 0)));
        EXPECT_EQ(Count(NewLog(), "Expected 1 arguments but got 2."), 1) << row.Name;
        // A call from thread 1 is refused, and the message names the native as Scene.<name>.
        EXPECT_TRUE(IsNull(native(1, args, 1)));
        EXPECT_EQ(Count(NewLog(), "Scene." + std::string(row.Name) + " cannot be called from a script thread."), 1)
            << row.Name;
        EXPECT_EQ(*row.Target, before) << row.Name;
        EXPECT_TRUE(IsNull(native(1, args, 0)));
        // The main-thread call writes before + 5. The next line restores the value so later tests
        // find it as it was.
        EXPECT_EQ(*row.Target, before + 5) << row.Name;
        *row.Target = before;
    }
    // The successful calls left no ERROR text in the log.
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

// Each Director acts in its second frame. The one in One reads the scene list, the scene's
// properties and resources, then loads Far. The one in Far checks what was released and what
// stayed.
TEST(SceneControlNatives, TheSceneListIsReadAndResourcesLoadOncePerNameAndGoByScope) {
    GameFolder game;
    game.AddClass("Static", StaticSource);
    game.AddClass("Director", R"(class Director {
    Create() { global.Phase = global.Phase + 1; this.Frames = 0; }
    Update() {
        this.Frames = this.Frames + 1;
        if (this.Frames != 2) return;
        if (global.Phase == 1) this.First(); else this.Second();
    }
    First() {
        print "@get " + SceneList.Get(0, 1) + " " + SceneList.Get("Main", "Two") + " " + SceneList.Get("Nope", 0);
        print "@ids " + SceneList.GetEntryID("Main", "Two") + " " + SceneList.GetEntryID("Main", "Zzz") + " " +
            SceneList.GetCategoryID("Extra");
        print "@names " + SceneList.GetEntryName(0, 1) + " " + SceneList.GetCategoryName(1) + " " +
            SceneList.GetCategoryName(9);
        print "@properties " + SceneList.HasEntryProperty(0, 0, "music") + " " +
            SceneList.GetEntryProperty("Main", 0, "music") + " " + SceneList.HasEntryProperty(0, 1, "music") + " " +
            SceneList.GetCategoryProperty("Extra", "mood");
        print "@counts " + SceneList.GetSceneCount("Main") + " " + SceneList.GetSceneCount("Extra") + " " +
            SceneList.GetSceneCount(9) + " of " + Scene.GetCategoryCount();
        print "@scene properties " + Scene.PropertyExists("gravity") + " " + Scene.GetProperty("gravity") + " " +
            Scene.PropertyExists("wind") + " " + Scene.GetProperty("wind");
        print "@folder " + Scene.CheckSceneFolder("A") + " " + Scene.CheckSceneFolder("") + " " +
            Scene.CheckSceneID("one") + " " + Scene.GetCurrentFolder() + " " + Scene.GetCurrentCategory();
        var red = Resources.LoadImage("red.png", SCOPE_SCENE);
        global.Red = red;
        global.Green = Resources.LoadImage("green.png", SCOPE_GAME);
        print "@images " + (Resources.LoadImage("red.png", SCOPE_SCENE) == red) + " " + Image.GetWidth(red) + " " +
            Image.GetWidth(global.Green) + " " + Resources.LoadImage("missing.png", SCOPE_SCENE);
        print "@files " + Resources.FileExists("red.png") + " " + Resources.FileExists("missing.png") + " [" +
            Resources.ReadAllText("note.txt") + "] " + Resources.ReadAllText("missing.txt") + " " +
            Resources.LoadVideo("clip.ogv", SCOPE_SCENE);
        Scene.Change("Extra", "Far");
        Scene.Load();
    }
    Second() {
        print "@now " + Scene.GetName() + " " + Scene.GetCurrentCategory() + " " + Scene.PropertyExists("gravity");
        print "@after " + Image.GetWidth(global.Red) + " " + Image.GetWidth(global.Green) + " " +
            (Resources.LoadImage("green.png", SCOPE_GAME) == global.Green);
        Application.Quit();
    }
}
)");
    // Main holds One, with music calm, and Two, both in folder A. Extra, whose mood is dark, holds
    // Far, which is given by a path instead of a folder and id.
    game.SetSceneList(
        "<category name=\"Main\"><scene name=\"One\" folder=\"A\" id=\"one\" fileExtension=\"tmx\" "
        "music=\"calm\"/><scene name=\"Two\" folder=\"A\" id=\"two\" fileExtension=\"tmx\"/></category>"
        "<category name=\"Extra\" mood=\"dark\"><scene name=\"Far\" path=\"Scenes/far.tmx\"/>"
        "</category>");
    // Only One's map has gravity, an int of 3, so Far reports none.
    game.AddMap("Scenes/A/one.tmx", {"Director"}, "<property name=\"gravity\" type=\"int\" value=\"3\"/>");
    game.AddMap("Scenes/far.tmx", {"Director"});
    Magick("-size 12x10 xc:red " + game.Resource("red.png"));
    Magick("-size 6x4 xc:green " + game.Resource("green.png"));
    // note.txt is written; missing.txt, missing.png and clip.ogv never are.
    WriteWholeFile(game.Resource("note.txt"), "a note");
    ASSERT_TRUE(game.Build()) << game.Failure;
    ASSERT_TRUE(game.Run()) << game.Output;
    // Lookups by index and by name agree, unknown names give null or -1, and category 9 has 0
    // scenes. The empty string is not a scene folder. Loading red.png again in the scene scope
    // returns the same image. Missing files give -1 for images and video but null for text.
    Lines expected = {
        "get Scenes/A/two.tmx Scenes/A/two.tmx null",
        "ids 1 -1 1",
        "names Two Extra null",
        "properties 1 calm 0 dark",
        "counts 2 1 0 of 2",
        "scene properties 1 3 0 null",
        "folder 1 0 1 A Main",
        "images 1 12 6 -1",
        "files 1 0 [a note] null -1",
        "now Scenes/far.tmx Extra 0",
        // The scene's image went with its scene; the game's stays.
        "after 0 6 1",
    };
    // Far's name is its path, Scenes/far.tmx, and its category is Extra. Reloading green.png in
    // the game scope returns the image already held.
    EXPECT_EQ(game.Events, expected);
}

TEST(SceneControlNatives, TheWindowIsSizedFromAScript) {
    // Window.SetSize drops the fractions, so 640.9 by 360.2 gives 640 by 360. The display is at
    // least that large, and the game is started with no command-line arguments.
    Lines events = RunOneScene(R"(class Director {
    Update() {
        Window.SetSize(640.9, 360.2);
        print "@window " + Window.GetWidth() + " " + Window.GetHeight() + " fullscreen " + Window.GetFullscreen();
        print "@display " + (Display.GetWidth() >= 640) + " " + (Display.GetHeight() >= 360);
        print "@title " + Application.GetGameTitle() + " args " + Array.Length(Application.GetCommandLineArguments());
        Application.Quit();
    }
}
)");
    Lines expected = {"window 640 360 fullscreen 0", "display 1 1", "title Test Game args 0"};
    EXPECT_EQ(events, expected);
}

// A scene-persistent entity outlives a load by path, not one without
// persistence.
TEST(SceneControlNatives, LoadsByPathKeepSceneEntitiesUnlessAskedNot) {
    // Each scene's Director acts once. Its Create prints how many Keepers the new scene starts
    // with.
    GameFolder game;
    game.AddClass("Static", StaticSource);
    game.AddClass("Keeper", "class Keeper {\n    Create() { this.Persistence = Persistence_SCENE; }\n}\n");
    // global.Phase counts the Directors made, one per scene loaded. Phase 1 makes a Keeper and
    // loads two.tmx by path, phase 2 loads it again with a second argument of 0, phase 3 loads
    // one.tmx through LoadNoPersistency, and phase 4 quits.
    game.AddClass("Director", R"(class Director {
    Create() {
        global.Phase = global.Phase + 1;
        this.Acted = 0;
        print "@enter " + Scene.GetName() + " keepers " + Instance.GetCount("Keeper");
    }
    Update() {
        if (this.Acted) return;
        this.Acted = 1;
        if (global.Phase == 1) {
            Instance.Create("Keeper", 0, 0);
            Scene.Load("Scenes/two.tmx");
        } else if (global.Phase == 2) {
            Scene.Load("Scenes/two.tmx", 0);
        } else if (global.Phase == 3) {
            Scene.LoadNoPersistency("Scenes/one.tmx");
        } else if (global.Phase == 4) {
            Application.Quit();
        }
    }
}
)");
    // The list holds only One, so two.tmx is reached by path alone.
    game.SetSceneList("<category name=\"Main\"><scene name=\"One\" path=\"Scenes/one.tmx\"/></category>");
    game.AddMap("Scenes/one.tmx", {"Director"});
    game.AddMap("Scenes/two.tmx", {"Director"});
    ASSERT_TRUE(game.Build()) << game.Failure;
    ASSERT_TRUE(game.Run()) << game.Output;
    // The Keeper made in one.tmx is present after both loads of two.tmx, the one with 0 included,
    // and is gone after LoadNoPersistency.
    Lines expected = {
        "enter Scenes/one.tmx keepers 0",
        "enter Scenes/two.tmx keepers 1",
        "enter Scenes/two.tmx keepers 1",
        "enter Scenes/one.tmx keepers 0",
    };
    EXPECT_EQ(game.Events, expected);
}

}  // namespace
