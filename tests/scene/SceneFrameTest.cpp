// The scene's frame as scripts see it: the order of the start events of a
// restart, the early, main and late passes with their pause, activity and
// range rules, class global updates, and the removal of entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "scene/ObjectList.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/SceneScriptFixture.h"
#include "script/ScriptManager.h"
#include "support/FakeClock.h"

namespace {

typedef std::vector<std::string> Lines;

// Prints every event it gets, with its slot.
const char* const WalkerSource =
    "event Walker_Load() { print \"@load\"; }\n"
    "event Walker_GlobalUpdate() { print \"@global\"; }\n"
    "class Walker {\n"
    "    Walker() { print \"@init \" + this.SlotID; }\n"
    "    Create(arg) { print \"@create \" + this.SlotID + \" \" + arg; }\n"
    "    PostCreate() { print \"@postcreate \" + this.SlotID; }\n"
    "    UpdateEarly() { print \"@early \" + this.SlotID; }\n"
    "    Update() { print \"@update \" + this.SlotID; }\n"
    "    UpdateLate() { print \"@late \" + this.SlotID; }\n"
    "    OnSceneLoad() { print \"@sceneload \" + this.SlotID; }\n"
    "    OnSceneRestart() { print \"@scenerestart \" + this.SlotID; }\n"
    "    Dispose() { print \"@dispose \" + this.SlotID; }\n"
    "}\n";

class SceneFrame : public SceneScriptTest {
protected:
    void BuildWalker(const std::string& extra = "") {
        if (extra.empty())
            Build({{"Walker", WalkerSource}});
        else
            Build({{"Walker", WalkerSource}, {"Extra", extra}});
    }
};

TEST_F(SceneFrame, RestartStartsEveryEntityThenAFrameRunsThePassesInOrder) {
    BuildWalker();
    Scene::InitPriorityLists();
    Place("Walker", 10, 20, 0);
    Place("Walker", 30, 40, 1);
    Scene::Restart();
    EXPECT_EQ(Events(), (Lines{"load", "init 0", "init 1", "create 0 0", "create 1 0", "postcreate 0",
                               "postcreate 1", "sceneload 0", "sceneload 1"}));
    EXPECT_TRUE(Scene::Loaded);

    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 0", "early 1", "update 0", "update 1", "late 0", "late 1"}));
    EXPECT_EQ(Scene::Frame, 1);
    // The main step files each entity in its draw group.
    EXPECT_EQ(Scene::PriorityLists[0].Count(), 2);

    // A later restart re-creates the non-persistent entities at their
    // placed positions and keeps a persistent one as it is.
    Entity* first = Scene::StaticObjectFirst;
    Entity* second = first->NextEntity;
    first->X = 99;
    second->X = 77;
    second->Persistence = Persistence_SCENE;
    Scene::Restart();
    EXPECT_EQ(Events(),
              (Lines{"load", "init 0", "create 0 0", "postcreate 0", "scenerestart 0", "scenerestart 1"}));
    EXPECT_EQ(first->X, 10.0f);
    EXPECT_EQ(second->X, 77.0f);
    EXPECT_EQ(Scene::Frame, 0);
    EXPECT_EQ(Scene::PriorityLists[0].Count(), 0);
    EXPECT_EQ(first->PriorityListIndex, -1);
}

TEST_F(SceneFrame, ThePauseStopsPauseableEntitiesUnlessTheirActivityRunsWhilePaused) {
    BuildWalker();
    Scene::InitPriorityLists();
    ScriptEntity* normal = Place("Walker", 0, 0, 0);
    ScriptEntity* unpauseable = Place("Walker", 0, 0, 1);
    ScriptEntity* always = Place("Walker", 0, 0, 2);
    ScriptEntity* pausedOnly = Place("Walker", 0, 0, 3);
    Scene::Restart();
    Events();
    normal->Activity = ACTIVE_NORMAL;
    unpauseable->Activity = ACTIVE_NORMAL;
    unpauseable->Pauseable = 0;
    always->Activity = ACTIVE_ALWAYS;
    pausedOnly->Activity = ACTIVE_PAUSED;

    Scene::Paused = true;
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"early 1", "early 2", "early 3", "update 1", "update 2", "update 3", "late 1",
                               "late 2", "late 3"}));
    EXPECT_EQ(Scene::Frame, 0);

    // Unpaused, an ACTIVE_PAUSED entity passes the filter but is out of
    // range: no Update, and with OnScreen 0 no early or late step after.
    Scene::Paused = false;
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 0", "early 1", "early 2", "early 3", "update 0", "update 1",
                               "update 2", "late 0", "late 1", "late 2"}));
    EXPECT_EQ(pausedOnly->OnScreen, 0);
    EXPECT_EQ(pausedOnly->InRange, 0);
    EXPECT_EQ(Scene::Frame, 1);
}

TEST_F(SceneFrame, AClassGlobalUpdateRunsByTheClassActivity) {
    BuildWalker();
    Scene::InitPriorityLists();
    ScriptEntity* idle = Place("Walker", 0, 0, 0);
    Scene::Restart();
    idle->Active = 0;
    Events();
    ObjectList* list = Scene::ObjectLists->Get("Walker");
    struct Case {
        int Activity;
        bool Paused;
        bool Runs;
    } cases[] = {{ACTIVE_ALWAYS, false, true}, {ACTIVE_ALWAYS, true, true},  {ACTIVE_NORMAL, false, true},
                 {ACTIVE_NORMAL, true, false}, {ACTIVE_PAUSED, true, true},  {ACTIVE_PAUSED, false, false},
                 {ACTIVE_NEVER, false, false}, {ACTIVE_BOUNDS, false, false}};
    for (const Case& c : cases) {
        list->Activity = c.Activity;
        Scene::Paused = c.Paused;
        Scene::Update();
        EXPECT_EQ(Events(), c.Runs ? Lines{"global"} : Lines{}) << c.Activity << " " << c.Paused;
    }
}

TEST_F(SceneFrame, TheUpdateRegionDecidesWhetherAnEntityIsInRange) {
    BuildWalker();
    Scene::InitPriorityLists();
    Scene::Views[0].X = 0;
    Scene::Views[0].Width = 400;
    ScriptEntity* far = Place("Walker", 500, 0, 0);
    ScriptEntity* near = Place("Walker", 395, 0, 1);
    Scene::Restart();
    Events();
    for (ScriptEntity* e : {far, near}) {
        e->Activity = ACTIVE_XBOUNDS;
        e->UpdateRegionLeft = e->UpdateRegionRight = 10;
    }
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 0", "early 1", "update 1", "late 1"}));
    EXPECT_EQ(far->OnScreen, 0);
    EXPECT_EQ(far->WasOffScreen, 1);
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 1", "update 1", "late 1"}));

    // Without bounds an ACTIVE_BOUNDS entity is always in range, even with
    // no view active; ACTIVE_RBOUNDS with a radius never is then.
    far->Activity = ACTIVE_BOUNDS;
    far->UpdateRegionLeft = far->UpdateRegionRight = 0;
    near->Activity = ACTIVE_RBOUNDS;
    near->OnScreenHitboxW = 1e9f;
    Scene::SetViewActive(0, false);
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 1", "update 0", "late 0"}));
    EXPECT_EQ(near->InRange, 0);

    // A view count past the eight views is not read past them.
    Scene::ViewsActive = 1000;
    Scene::Views[0].Active = true;
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 0", "update 0", "update 1", "late 0", "late 1"}));
}

TEST_F(SceneFrame, AnInactiveDynamicEntityLeavesTheSceneAtTheEndOfTheFrame) {
    BuildWalker(
        "class Quitter {\n"
        "    Update() { print \"@update quitter \" + this.SlotID; this.Active = 0; }\n"
        "    UpdateLate() { print \"@late quitter\"; }\n"
        "    Dispose() { print \"@dispose quitter \" + this.SlotID; }\n"
        "}\n");
    Scene::InitPriorityLists();
    ScriptEntity* staying = Place("Quitter", 0, 0, 0);
    Scene::Restart();
    ScriptEntity* leaving = Place("Quitter", 0, 0, 1, true);
    Place("Walker", 0, 0, 2, true);
    Events();

    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 2", "update quitter 0", "update quitter 1", "update 2",
                               "dispose quitter 1", "late 2"}));
    EXPECT_TRUE(leaving->Removed);
    EXPECT_EQ(Scene::DynamicObjectCount, 1);
    EXPECT_EQ(Scene::ObjectCount, 2);
    EXPECT_FALSE(staying->Removed);
    EXPECT_EQ(Scene::StaticObjectCount, 1);

    // Removal never runs twice.
    Scene::RemoveObject(leaving);
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"global", "early 2", "update 2", "late 2"}));
}

// A script's "Dispose" runs with the entity already marked removed, so it
// can neither re-enter its own removal nor put itself back into a registry
// or draw group that would outlive it.
TEST_F(SceneFrame, DisposeFindsItsEntityRemoved) {
    Build({{"Clinger",
            "class Clinger {\n"
            "    Dispose() {\n"
            "        this.AddToRegistry(\"Keep\");\n"
            "        this.AddToDrawGroup(0);\n"
            "        print \"@dispose \" + this.IsInRegistry(\"Keep\");\n"
            "    }\n"
            "}\n"}});
    Scene::InitPriorityLists();
    ScriptEntity* entity = Place("Clinger", 0, 0, 0, true);
    Events();
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, entity);
    EXPECT_EQ(Events(), (Lines{"dispose null"}));
    EXPECT_TRUE(entity->Removed);
    EXPECT_EQ(entity->Active, 0);
    EXPECT_FALSE(Scene::ObjectRegistries->Exists("Keep"));
    EXPECT_EQ(Scene::PriorityLists[0].Count(), 0);
    // The collector frees it now that nothing holds it.
    ScriptManager::ForceGarbageCollection();
}

TEST_F(SceneFrame, ChangeClassRefusesARemovedEntity) {
    BuildWalker("class Extra { }\n");
    ScriptEntity* entity = Place("Walker", 0, 0, 0, true);
    EXPECT_TRUE(entity->ChangeClass("Extra"));
    EXPECT_STREQ(entity->List->ObjectName, "Extra");
    EXPECT_EQ(Scene::ObjectLists->Get("Walker")->Count(), 0);
    EXPECT_FALSE(entity->ChangeClass("Nobody"));
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, entity);
    EXPECT_FALSE(entity->ChangeClass("Walker"));
    EXPECT_EQ(entity->List, nullptr);
    EXPECT_EQ(Scene::ObjectLists->Get("Walker")->Count(), 0);
}

TEST_F(SceneFrame, EventsReachParentMethodsAndInstanceFieldsButCreateOnlyTheClassOwn) {
    Build({{"Child",
            "event FieldUpdate() { print \"@field update\"; }\n"
            "class Base {\n"
            "    Create() { print \"@base create\"; }\n"
            "    Update() { print \"@base update \" + this.SlotID; }\n"
            "}\n"
            "class Child < Base {\n"
            "    PostCreate() { if (this.SlotID == 0) this.Update = FieldUpdate; }\n"
            "}\n"}});
    Scene::InitPriorityLists();
    ScriptEntity* child = Place("Child", 0, 0, 0);
    Place("Child", 0, 0, 1);
    Scene::Restart();
    EXPECT_EQ(Events(), Lines{});
    EXPECT_TRUE(child->Created);
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"field update", "base update 1"}));
}

// The events look in the instance's fields again once they have changed:
// the second Update gives the instance a field of that name.
TEST_F(SceneFrame, AFieldGivenToTheInstanceLaterRunsInPlaceOfTheClassMethod) {
    Build({{"Switcher",
            "event FieldUpdate() { print \"@field update\"; }\n"
            "class Switcher {\n"
            "    Update() { print \"@class update\"; if (this.X > 0.0) this.Update = FieldUpdate; }\n"
            "    UpdateLate() { this.X += 1.0; }\n"
            "}\n"}});
    Scene::InitPriorityLists();
    Place("Switcher", 0, 0, 0);
    Scene::Restart();
    for (int frame = 0; frame < 3; frame++)
        Scene::Update();
    EXPECT_EQ(Events(), (Lines{"class update", "class update", "field update"}));
}

// An event finds a parent class that is loaded after its class, and a
// method that a class gains while its entities run, from its next call on.
TEST_F(SceneFrame, EventsFindMethodsThatTheClassChainGainsLater) {
    Build({{"Base", "class Base { Update() { print \"@base update \" + this.SlotID; } }\n"},
           {"Child", "class Child < Base { }\n"}});
    Scene::InitPriorityLists();
    Place("Child", 0, 0, 0);
    Scene::Restart();
    Scene::Update();
    EXPECT_EQ(Events(), Lines{});

    Scene::GetObjectList("Base");
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"base update 0"}));

    ObjClass* base = ScriptManager::GetObjectClass("Base");
    ASSERT_NE(base, nullptr);
    base->Methods->Put(Murmur::EncryptString("UpdateEarly"), base->Methods->Get(Murmur::EncryptString("Update")));
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"base update 0", "base update 0"}));
}

// A field of an event's name that an instance is given during a frame runs
// at that event in the same frame, though the class lacks the method; a copy
// of the instance's fields gives it to another entity.
TEST_F(SceneFrame, AnEventFieldGivenDuringTheFrameOrByACopyRuns) {
    Build({{"Giver",
            "event LateField() { print \"@late field\"; }\n"
            "class Giver {\n"
            "    Update() {\n"
            "        print \"@update \" + this.SlotID;\n"
            "        if (this.SlotID == 0)\n"
            "            this.UpdateLate = LateField;\n"
            "    }\n"
            "}\n"}});
    Scene::InitPriorityLists();
    ScriptEntity* giver = Place("Giver", 0, 0, 0);
    ScriptEntity* taker = Place("Giver", 0, 1, 1);
    Scene::Restart();
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"update 0", "update 1", "late field"}));

    giver->CopyVMFields(taker);
    Scene::Update();
    EXPECT_EQ(Events(), (Lines{"update 0", "update 1", "late field", "late field"}));
}

// Each clock read is one microsecond after the one before; an Update that
// reads the clock itself (SlotID % 3 times) takes that much longer. The
// entities are of one class, so each pass times them as one run.
TEST_F(SceneFrame, ClassTimingsAverageTheFirst3600EventsOfAnUpdateAndThenReadNoClock) {
    ScriptManager::LinkStandardLibrary();
    Build({{"Ticker",
            "class Ticker {\n"
            "    Update() { for (var i = 0; i < this.SlotID % 3; i++) Date.GetTicks(); }\n"
            "}\n"}});
    Scene::InitPriorityLists();
    const int count = 3700;
    int scriptReads = 0, timedScriptReads = 0;
    for (int slot = 0; slot < count; slot++) {
        Place("Ticker", 0, 0, slot);
        scriptReads += slot % 3;
        if (slot < 3600)
            timedScriptReads += slot % 3;
    }
    Scene::Restart();
    FakeClock::Install(1000);
    Scene::ResetPerf();
    uint64_t before = FakeClock::Now;
    Scene::Update();
    uint64_t reads = (FakeClock::Now - before) / 1000;
    FakeClock::Uninstall();

    const ObjectList* list = Scene::ObjectLists->Get("Ticker");
    EXPECT_EQ(list->UpdateEarlyCount, 3600.0);
    EXPECT_EQ(list->UpdateCount, 3600.0);
    EXPECT_EQ(list->UpdateLateCount, 3600.0);
    // The run's time (the reads inside it and the one that ends it) shared
    // by its 3600 events.
    const double microsecond = 0.001;
    EXPECT_NEAR(list->AverageUpdateEarlyTime, microsecond / 3600, 1e-12);
    EXPECT_NEAR(list->AverageUpdateLateTime, microsecond / 3600, 1e-12);
    EXPECT_NEAR(list->AverageUpdateTime, microsecond * (timedScriptReads + 1) / 3600, 1e-12);
    // Two reads around each pass's run, none past the 3600th event.
    EXPECT_EQ(reads, 3u * 2 + scriptReads);
}

// Classes that take turns in the entity list: each class's mean is that of
// its own events, to within the clock's step. An event that moves its
// entity to another class counts in the class it moved to.
TEST_F(SceneFrame, ClassTimingsOfClassesTakingTurnsAreEachTheirOwn) {
    ScriptManager::LinkStandardLibrary();
    Build({{"Slow",
            "class Slow {\n"
            "    Update() { for (var i = 0; i < 9; i++) Date.GetTicks(); }\n"
            "}\n"
            "class Fast {\n"
            "    Update() { }\n"
            "}\n"
            "class Mover {\n"
            "    Update() { Instance.ChangeClass(this, \"Landed\"); }\n"
            "}\n"
            "class Landed {\n"
            "}\n"}});
    Scene::InitPriorityLists();
    const char* const order[] = {"Slow", "Slow", "Fast", "Slow", "Mover", "Fast", "Fast", "Slow"};
    for (int slot = 0; slot < 8; slot++)
        Place(order[slot], 0, 0, slot);
    Scene::Restart();
    FakeClock::Install(1000);
    Scene::ResetPerf();
    Scene::Update();
    FakeClock::Uninstall();

    const ObjectList* slow = Scene::ObjectLists->Get("Slow");
    const ObjectList* fast = Scene::ObjectLists->Get("Fast");
    EXPECT_EQ(slow->UpdateCount, 4.0);
    EXPECT_EQ(fast->UpdateCount, 3.0);
    EXPECT_EQ(Scene::ObjectLists->Get("Mover")->UpdateCount, 0.0);
    EXPECT_EQ(Scene::ObjectLists->Get("Landed")->UpdateCount, 1.0);
    // Nine reads of the script's own and at most one of the timing's.
    EXPECT_GE(slow->AverageUpdateTime, 0.009);
    EXPECT_LE(slow->AverageUpdateTime, 0.010);
    EXPECT_LE(fast->AverageUpdateTime, 0.001);
}

TEST_F(SceneFrame, TimerAndFrameAdvanceOnlyWhileNotPaused) {
    BuildWalker();
    Scene::TimeEnabled = 1;
    Scene::TimeCounter = 5900;
    Scene::Update();
    EXPECT_EQ(Scene::TimeCounter, -25);
    EXPECT_EQ(Scene::Seconds, 1);
    EXPECT_EQ(Scene::Milliseconds, 0);
    Scene::Paused = true;
    Scene::Update();
    EXPECT_EQ(Scene::Frame, 1);
    EXPECT_EQ(Scene::TimeCounter, -25);
}

}  // namespace
