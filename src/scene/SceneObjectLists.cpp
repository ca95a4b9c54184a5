// Class lists, registries, the "Static" class and the manager entities.
#include "Prelude.h"

#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "core/Wait.h"
#include "scene/Entity.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptManager.h"

namespace {

// What the class lists keep besides the scene's own state.
struct ObjectListState {
    // Made once per run by AddStaticClass; the entity is reached only
    // through the script global "global" and here.
    ObjectList* StaticObjectList = nullptr;
    Entity* StaticObject = nullptr;
    // The entities the scene file being read asks for, those past the limit
    // included.
    uint32_t FileEntities = 0;
    // At about 10 KiB an entity, a damaged or hostile file that places
    // millions would ask for gigabytes. 65,535 is the most the engine's own
    // format can hold, far beyond what a level places.
    uint32_t MaxFileEntities = 65535;
};

ObjectListState s_ObjectLists;

// The scene file names the class of each object it places; one whose class
// does not load places nothing, which a game developer must hear of, once
// for the class and naming it as the file does. The class map tells a name
// no script declares from a class whose code is missing or does not define
// it (the log's verbose level says which). A game that is quitting loads
// no class, and hears of none.
void WarnOfMissingClass(const ObjectList* list, const char* name) {
    if (list->SpawnFunction || Wait::QuitRequested())
        return;
    const char* why = ScriptManager::ClassExists(name) ? "whose code does not load" : "which does not exist";
    Log::Print(LOG_WARN, "Scene file \"%s\" names the object class \"%s\", %s!", Scene::CurrentScene, name, why);
}

// A class list, which can spawn when the class loads. The loader reports a
// class that does not load unless the caller does (WarnOfMissingClass).
ObjectList* MakeObjectList(const char* name, bool reportFailure) {
    ObjectList* list = new ObjectList(name);
    if (ScriptManager::LoadObjectClass(name, true, reportFailure))
        list->SpawnFunction = ScriptManager::ObjectSpawnFunction;
    return list;
}

void ZeroPosition(Entity* entity) {
    entity->X = entity->Y = 0.0f;
    entity->InitialX = entity->InitialY = 0.0f;
}

// Spawns one entity of a class into the static list; false when the class
// cannot spawn.
bool SpawnIntoStaticList(const char* name) {
    ObjectList* list = Scene::GetObjectList(name, false);
    if (!list->SpawnFunction)
        return false;
    Entity* entity = list->Spawn();
    if (!entity)
        return false;
    entity->List = list;
    ZeroPosition(entity);
    Scene::AddStatic(list, entity);
    return true;
}

}  // namespace

// ==== maps =======================================================================================

void Scene::InitObjectListsAndRegistries() {
    if (!ObjectLists)
        ObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
    if (!ObjectRegistries)
        ObjectRegistries = new HashMap<ObjectRegistry*>(CombinedHash::EncryptData, 16);
    if (!StaticObjectLists)
        StaticObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
}

ObjectList* Scene::NewObjectList(const char* name) {
    return MakeObjectList(name, true);
}

ObjectList* Scene::GetObjectList(const char* name, bool callLoad) {
    InitObjectListsAndRegistries();
    if (ObjectLists->Exists(name))
        return ObjectLists->Get(name);
    ObjectList* list = NewObjectList(name);
    ObjectLists->Put(name, list);
    if (callLoad)
        ScriptManager::CallFunction(list->LoadFunctionName);
    return list;
}

ObjectList* Scene::GetObjectList(const char* name) {
    return GetObjectList(name, true);
}

// The load function is not run here: the restart runs it for static classes.
ObjectList* Scene::GetStaticObjectList(const char* name) {
    InitObjectListsAndRegistries();
    if (StaticObjectLists->Exists(name))
        return StaticObjectLists->Get(name);
    if (ObjectLists->Exists(name)) {
        ObjectList* list = ObjectLists->Get(name);
        StaticObjectLists->Put(name, list);
        WarnOfMissingClass(list, name);
        return list;
    }
    ObjectList* list = MakeObjectList(name, false);
    StaticObjectLists->Put(name, list);
    ObjectLists->Put(name, list);
    WarnOfMissingClass(list, name);
    return list;
}

// ==== entities a scene file places ===============================================================

uint32_t& Scene::MaxFileEntities = s_ObjectLists.MaxFileEntities;

void Scene::ResetObjectListState() {
    s_ObjectLists = ObjectListState();
}

Entity* Scene::SpawnFileEntity(ObjectList* list) {
    if (!list->SpawnFunction)
        return nullptr;
    if (s_ObjectLists.FileEntities++ >= MaxFileEntities)
        return nullptr;
    return list->Spawn();
}

void Scene::BeginFileEntities() {
    s_ObjectLists.FileEntities = 0;
}

void Scene::EndFileEntities(const char* path) {
    if (s_ObjectLists.FileEntities <= MaxFileEntities)
        return;
    Log::Print(LOG_WARN, "Scene file \"%s\" places %u entities, more than the %u a scene file may: %u were not spawned!",
               path, s_ObjectLists.FileEntities, MaxFileEntities, s_ObjectLists.FileEntities - MaxFileEntities);
}

// ==== the "Static" class and managers ============================================================

void Scene::AddStaticClass() {
    s_ObjectLists.StaticObjectList = NewObjectList("Static");
    if (!s_ObjectLists.StaticObjectList->SpawnFunction)
        return;
    Entity* entity = s_ObjectLists.StaticObjectList->Spawn();
    if (entity) {
        ZeroPosition(entity);
        entity->Persistence = Persistence_GAME;
        entity->List = s_ObjectLists.StaticObjectList;
        ObjInstance* instance = static_cast<ScriptEntity*>(entity)->Instance;
        ScriptManager::Globals->Put("global", ObjectVal((Obj*)instance));
    }
    s_ObjectLists.StaticObject = entity;
}

void Scene::CallGameStart() {
    if (s_ObjectLists.StaticObject)
        s_ObjectLists.StaticObject->GameStart();
}

void Scene::SpawnStaticObject(const char* name) {
    SpawnIntoStaticList(name);
}

void Scene::AddManagers() {
    SpawnIntoStaticList("WindowManager");
    SpawnIntoStaticList("InputManager");
    SpawnIntoStaticList("FadeManager");
}

Entity* Scene::GetStaticObject() {
    return s_ObjectLists.StaticObject;
}

// ==== disposal ===================================================================================

// The collector frees the entity with its instance; the global it was
// stored in goes with the script runtime.
void Scene::ReleaseStaticObject() {
    if (!s_ObjectLists.StaticObject)
        return;
    s_ObjectLists.StaticObject->Active = 0;
    s_ObjectLists.StaticObject->Removed = true;
    s_ObjectLists.StaticObject = nullptr;
}

void Scene::FreeObjectLists() {
    if (ObjectLists) {
        ObjectLists->WithAll([](uint32_t, ObjectList* list) { delete list; });
        delete ObjectLists;
        ObjectLists = nullptr;
    }
    if (ObjectRegistries) {
        ObjectRegistries->WithAll([](uint32_t, ObjectRegistry* registry) { delete registry; });
        delete ObjectRegistries;
        ObjectRegistries = nullptr;
    }
    // Its lists are those of ObjectLists: only the map itself is freed.
    delete StaticObjectLists;
    StaticObjectLists = nullptr;
    delete s_ObjectLists.StaticObjectList;
    s_ObjectLists.StaticObjectList = nullptr;
}
