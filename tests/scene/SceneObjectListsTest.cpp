// Class lists made on demand from compiled script classes (built by qslc),
// the "Static" class entity, the manager entities, and the disposal of a
// populated scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "scene/Entity.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"
#include "script/support/ScriptFixture.h"
#include "support/QslcProcess.h"

namespace {

// Player and Crate count how many times their load events have run in script globals; the manager
// classes are empty. There is no InputManager class, so AddManagers has to skip it.
const std::pair<const char*, const char*> BaseClasses[] = {
    {"Player", "var playerLoads = 0;\n"
               "event Player_Load() { playerLoads = playerLoads + 1; }\n"
               "class Player { }\n"},
    {"Crate", "var crateLoads = 0;\n"
              "event Crate_Load() { crateLoads = crateLoads + 1; }\n"
              "class Crate { }\n"},
    {"WindowManager", "class WindowManager { }\n"},
    {"FadeManager", "class FadeManager { }\n"},
};

class SceneObjectLists : public ScriptTest {
protected:
    // Set by a test that already called Scene::Dispose itself, so TearDown does not dispose a
    // second time.
    bool disposed = false;

    void SetUp() override {
        ScriptTest::SetUp();
        Application::Settings = INI::New("config.ini");
    }
    void TearDown() override {
        if (!disposed)
            Scene::Dispose();
        // Dispose must leave ObjectLists null; it is checked after every test, before the
        // resources and script state are torn down.
        EXPECT_EQ(Scene::ObjectLists, nullptr);
        ResourceManager::Dispose();
        ScriptTest::TearDown();
        Application::Settings->Dispose();
        Application::Settings = nullptr;
    }

    // Compiles the classes (plus "Static" when asked) and opens them.
    void Build(bool withStatic) {
        // Writes each class to its own .qsl file, builds them with qslc into Resources, and stops
        // the test with qslc's stderr if the build fails. The resource manager and source map are
        // opened only after a successful build, so the classes can be found.
        std::filesystem::create_directories(dir.File("src/Objects"));
        for (const auto& source : BaseClasses)
            WriteWholeFile(dir.File(std::string("src/Objects/") + source.first + ".qsl"), source.second);
        if (withStatic)
            WriteWholeFile(dir.File("src/Objects/Static.qsl"), "class Static { }\n");
        QslcResult result = RunQslc(dir.Path(), {"build", "src", "Resources"});
        ASSERT_EQ(result.Status, 0) << result.Stderr;
        ResourceManager::Init(nullptr);
        SourceFileMap::CheckForUpdate();
    }

    // Returns -1 when the global is missing or is not an integer, which is distinct from any load
    // count.
    int Global(const char* name) {
        VMValue value = ScriptManager::Globals->Get(name);
        return IsInteger(value) ? AsInteger(value) : -1;
    }
};

TEST_F(SceneObjectLists, ListsAreMadeOnceAndLoadOnce) {
    Build(false);
    // The first lookup builds the list with the script spawn function and runs Player_Load once; a
    // second lookup returns the same list without loading again. An unknown class still gets a
    // list, but it has no spawn function and Spawn yields null.
    ObjectList* player = Scene::GetObjectList("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->SpawnFunction, ScriptManager::ObjectSpawnFunction);
    EXPECT_EQ(Global("playerLoads"), 1);
    EXPECT_EQ(Scene::GetObjectList("Player"), player);
    EXPECT_EQ(Global("playerLoads"), 1);

    ObjectList* nobody = Scene::GetObjectList("Nobody");
    EXPECT_EQ(nobody->SpawnFunction, nullptr);
    EXPECT_EQ(nobody->Spawn(), nullptr);

    // A static class shares the list and does not load it here.
    EXPECT_EQ(Scene::GetStaticObjectList("Player"), player);
    // Through the static lookup Crate gets a spawner, but Crate_Load does not run, not even on a
    // later GetObjectList, because that returns the same stored list.
    ObjectList* crate = Scene::GetStaticObjectList("Crate");
    EXPECT_NE(crate->SpawnFunction, nullptr);
    EXPECT_EQ(Global("crateLoads"), 0);
    EXPECT_EQ(Scene::GetObjectList("Crate"), crate);
    EXPECT_EQ(Global("crateLoads"), 0);
    EXPECT_EQ(Scene::StaticObjectLists->Get("Player"), player);
    EXPECT_FALSE(Scene::StaticObjectLists->Exists("Nobody"));

    // NewObjectList builds a separate list that is not stored in ObjectLists, so the test frees it
    // itself.
    ObjectList* loose = Scene::NewObjectList("Player");
    EXPECT_NE(loose, player);
    EXPECT_EQ(Scene::ObjectLists->Get("Player"), player);
    delete loose;
}

TEST_F(SceneObjectLists, TheStaticEntityIsTheScriptGlobal) {
    Build(true);
    // The Static entity is bound to the script global "global", persists for the whole game, and
    // sits in no list and no object count.
    Scene::AddStaticClass();
    Entity* entity = Scene::GetStaticObject();
    ASSERT_NE(entity, nullptr);
    VMValue global = ScriptManager::Globals->Get("global");
    ASSERT_TRUE(IsInstance(global));
    EXPECT_EQ(AsInstance(global)->LinkedEntity, entity);
    EXPECT_EQ(entity->Persistence, Persistence_GAME);
    EXPECT_STREQ(entity->List->ObjectName, "Static");
    EXPECT_EQ(entity->List->Count(), 0);
    EXPECT_EQ(Scene::ObjectCount + Scene::StaticObjectCount, 0);
    Scene::CallGameStart();
}

TEST_F(SceneObjectLists, WithoutAStaticClassNoGlobalIsSet) {
    Build(false);
    Scene::AddStaticClass();
    EXPECT_EQ(Scene::GetStaticObject(), nullptr);
    EXPECT_FALSE(ScriptManager::Globals->Exists("global"));
    Scene::CallGameStart();
}

TEST_F(SceneObjectLists, ManagersThatExistJoinTheStaticList) {
    Build(false);
    // Manager classes are spawned in a fixed order, WindowManager and then FadeManager, ahead of
    // Crate. Spawning "Nobody" adds nothing. Every static entity starts at position 0, belongs to
    // its list, and is counted in both StaticObjectCount and ObjectCount.
    Scene::AddManagers();  // no InputManager class: skipped
    Scene::SpawnStaticObject("Crate");
    Scene::SpawnStaticObject("Nobody");
    std::vector<std::string> names;
    Scene::Iterate(Scene::StaticObjectFirst, [&names](Entity* e) {
        names.push_back(e->List->ObjectName);
        EXPECT_EQ(e->X + e->Y + e->InitialX + e->InitialY, 0.0f);
        EXPECT_TRUE(e->List->Contains(e));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"WindowManager", "FadeManager", "Crate"}));
    EXPECT_EQ(Scene::StaticObjectCount, 3);
    EXPECT_EQ(Scene::ObjectCount, 3);
    EXPECT_EQ(Global("crateLoads"), 0);
}

// Under the sanitizer build this also shows that nothing leaks.
TEST_F(SceneObjectLists, DisposeFreesAPopulatedScene) {
    Build(true);
    Scene::AddStaticClass();
    Scene::AddManagers();
    Scene::InitPriorityLists();
    ObjectList* player = Scene::GetObjectList("Player");
    // The registry is placed in Scene::ObjectRegistries, so Dispose has to free it along with the
    // entities it holds.
    ObjectRegistry* chosen = new ObjectRegistry();
    Scene::ObjectRegistries->Put("Chosen", chosen);
    for (int i = 0; i < 3; i++) {
        Entity* entity = player->Spawn();
        ASSERT_NE(entity, nullptr);
        entity->List = player;
        Scene::AddDynamic(player, entity);
        Scene::PriorityLists[i].Add(entity);
        chosen->Add(entity);
    }
    // One removed already, as the frame does with inactive entities.
    Entity* gone = Scene::DynamicObjectFirst;
    Scene::DynamicObjectFirst = gone->NextEntity;
    Scene::DynamicObjectFirst->PrevEntity = nullptr;
    Scene::DynamicObjectCount--;
    Scene::RemoveObject(gone);
    // Collecting first lets the check after Dispose show that disposal itself leaves nothing for
    // the collector.
    ScriptManager::ForceGarbageCollection();

    Scene::Dispose();
    disposed = true;
    EXPECT_EQ(Scene::StaticObjectFirst, nullptr);
    EXPECT_EQ(Scene::DynamicObjectFirst, nullptr);
    EXPECT_EQ(Scene::ObjectFirst, nullptr);
    EXPECT_EQ(Scene::PriorityLists, nullptr);
    EXPECT_EQ(Scene::ObjectRegistries, nullptr);
    EXPECT_EQ(Scene::StaticObjectLists, nullptr);
    EXPECT_EQ(Scene::GetStaticObject(), nullptr);
    EXPECT_EQ(GarbageCollector::GarbageSize, 0u);
}

}  // namespace
