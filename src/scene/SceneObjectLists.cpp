// Class lists, registries, the "Static" class and the manager entities.
#include "Prelude.h"

#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "scene/Entity.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptManager.h"

namespace {

// Made once per run by AddStaticClass; the entity is reached only through
// the script global "global" and here.
ObjectList* s_StaticObjectList = nullptr;
Entity* s_StaticObject = nullptr;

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
    ObjectList* list = new ObjectList(name);
    if (ScriptManager::LoadObjectClass(name, true))
        list->SpawnFunction = ScriptManager::ObjectSpawnFunction;
    return list;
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
        return list;
    }
    ObjectList* list = NewObjectList(name);
    StaticObjectLists->Put(name, list);
    ObjectLists->Put(name, list);
    return list;
}

// ==== the "Static" class and managers ============================================================

void Scene::AddStaticClass() {
    s_StaticObjectList = NewObjectList("Static");
    if (!s_StaticObjectList->SpawnFunction)
        return;
    Entity* entity = s_StaticObjectList->Spawn();
    if (entity) {
        ZeroPosition(entity);
        entity->Persistence = Persistence_GAME;
        entity->List = s_StaticObjectList;
        ObjInstance* instance = static_cast<ScriptEntity*>(entity)->Instance;
        ScriptManager::Globals->Put("global", ObjectVal((Obj*)instance));
    }
    s_StaticObject = entity;
}

void Scene::CallGameStart() {
    if (s_StaticObject)
        s_StaticObject->GameStart();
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
    return s_StaticObject;
}

// ==== disposal ===================================================================================

// The collector frees the entity with its instance; the global it was
// stored in goes with the script runtime.
void Scene::ReleaseStaticObject() {
    if (!s_StaticObject)
        return;
    s_StaticObject->Active = 0;
    s_StaticObject->Removed = true;
    s_StaticObject = nullptr;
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
    delete s_StaticObjectList;
    s_StaticObjectList = nullptr;
}
