/*
 * Script natives for the Instance and Object classes: they spawn an entity of a named class at a
 * position, copy entities and change their class, find entities by class list index, slot or scene
 * order, and read or set the activity of a whole class. Every class lookup goes through FindList,
 * which never makes a list. Only Create, through SpawnList, may have one made, and only for a
 * class the script manager knows. The natives that change entities or lists first check that they
 * run on the main thread. Two tables give the script names, handed out by InstanceNativeList and
 * ObjectNativeList.
 */
#include "Prelude.h"

#include "stdlib/InstanceNatives.h"

#include "core/hash/HashMap.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptManager.h"

namespace {

// The list of a class, never created here; null when there is none.
ObjectList* FindList(const char* name) {
    // A null name or a missing table gives null, and Exists is asked first so an unknown name
    // never reaches Get.
    if (!name || !Scene::ObjectLists || !Scene::ObjectLists->Exists(name))
        return nullptr;
    return Scene::ObjectLists->Get(name);
}

// The list a new entity of the class joins. A class the game lacks gets no
// list at all, so that asking for it leaves nothing behind.
ObjectList* SpawnList(const char* name) {
    ObjectList* list = FindList(name);
    // Only a class the script manager knows may have its list made here.
    if (!list && ScriptManager::ClassExists(name))
        list = Scene::GetObjectList(name);
    // A list without a SpawnFunction counts as no list, so Create reports the class as missing.
    return list && list->SpawnFunction ? list : nullptr;
}

bool HasInitializer(ScriptEntity* entity) {
    ObjInstance* instance = entity->Instance;
    return instance && instance->Class && !IsNull(instance->Class->Initializer);
}

VMValue Instance_Create(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 3, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    // The optional fourth argument goes to the entity's Create; without it Create gets integer 0.
    VMValue argument = argCount == 4 ? args[3] : IntegerVal(0);
    if (!name || !LOCAL::OnMainThread(threadID, "Instance.Create"))
        return NullVal();
    ObjectList* list = SpawnList(name);
    if (!list) {
        LOCAL::Report(threadID, "Object class \"%s\" does not exist.", name);
        return NullVal();
    }
    ScriptEntity* entity = static_cast<ScriptEntity*>(list->Spawn());
    if (!entity) {
        LOCAL::Report(threadID, "Could not spawn object of class \"%s\"!", name);
        return NullVal();
    }
    // List and position are set before AddDynamic and the create calls, so those calls see them;
    // Create("Ring", 10, 20) gives X = InitialX = 10 and Y = InitialY = 20.
    entity->List = list;
    entity->X = entity->InitialX = x;
    entity->Y = entity->InitialY = y;
    Scene::AddDynamic(list, entity);
    // The order is Initialize (only when the class has an initializer), then Create with the
    // argument, then PostCreate.
    if (HasInitializer(entity))
        entity->Initialize();
    entity->Create(argument);
    entity->PostCreate();
    return LOCAL::EntityValue(entity);
}

VMValue Instance_Copy(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    ObjInstance* destination = LOCAL::GetInstance(args, 0, threadID);
    ObjInstance* source = LOCAL::GetInstance(args, 1, threadID);
    // Changing class is the default: it is false only when a third argument is given and is 0.
    bool changeClass = argCount < 3 || LOCAL::GetInteger(args, 2, threadID) != 0;
    if (!destination || !source || !LOCAL::OnMainThread(threadID, "Instance.Copy"))
        return NullVal();
    // Nothing happens unless both instances are linked to entities; the source copies itself onto
    // the destination, and the native returns null either way.
    if (destination->LinkedEntity && source->LinkedEntity)
        source->LinkedEntity->Copy(destination->LinkedEntity, changeClass);
    return NullVal();
}

VMValue Instance_ChangeClass(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjInstance* instance = LOCAL::GetInstance(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!instance || !name || !LOCAL::OnMainThread(threadID, "Instance.ChangeClass"))
        return NullVal();
    ScriptEntity* entity = instance->LinkedEntity;
    // 1 only when an entity is linked and its ChangeClass succeeds; otherwise 0.
    return IntegerVal(entity && entity->ChangeClass(name) ? 1 : 0);
}

VMValue Instance_GetNth(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    int n = LOCAL::GetInteger(args, 1, threadID);
    ObjectList* list = FindList(name);
    // An unknown class or an index out of range gives null without an error; with a count of 3, n
    // = 3 gives null.
    if (!list || n < 0 || n >= list->Count())
        return NullVal();
    return LOCAL::EntityValue(list->GetNth(n));
}

// A native of one class name answering about the class's list (null when
// it has none).
VMValue AboutList(int argCount, VMValue* args, uint32_t threadID, int (*answer)(ObjectList* list)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    return name ? IntegerVal(answer(FindList(name))) : NullVal();
}

VMValue Instance_GetCount(int argCount, VMValue* args, uint32_t threadID) {
    return AboutList(argCount, args, threadID, [](ObjectList* list) { return list ? list->Count() : 0; });
}

// The last-added entity of the slot.
VMValue Instance_GetBySlotID(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int slot = LOCAL::GetInteger(args, 0, threadID);
    if (slot < 0)
        return NullVal();
    // The walk runs back from the newest entity, so when several share a slot the last-added one
    // is returned.
    for (Entity* entity = Scene::ObjectLast; entity; entity = entity->PrevSceneEntity) {
        if (entity->SlotID == slot)
            return LOCAL::EntityValue(entity);
    }
    return NullVal();
}

VMValue Instance_GetNextInstance(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjInstance* instance = LOCAL::GetInstance(args, 0, threadID);
    int n = LOCAL::GetInteger(args, 1, threadID);
    Entity* entity = instance ? instance->LinkedEntity : nullptr;
    // For n >= 0 the loop steps n + 1 times forward: n = 0 gives the next entity and n = 2 the
    // third after it. For n < 0 it steps |n| times back, so n = -1 gives the one before. Running
    // off either end gives null.
    if (n >= 0) {
        for (int i = 0; entity && i <= n; i++)
            entity = entity->NextSceneEntity;
    }
    else {
        for (int i = 0; entity && i > n; i--)
            entity = entity->PrevSceneEntity;
    }
    return LOCAL::EntityValue(entity);
}

VMValue Instance_GetClass(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjInstance* instance = LOCAL::GetInstance(args, 0, threadID);
    Entity* entity = instance ? instance->LinkedEntity : nullptr;
    // An entity not yet placed in any list has no class name to give.
    if (!entity || !entity->List)
        return NullVal();
    return LOCAL::ReturnString(entity->List->ObjectName);
}

VMValue Instance_IsClass(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjInstance* instance = LOCAL::GetInstance(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!instance || !name)
        return NullVal();
    Entity* entity = instance->LinkedEntity;
    ObjectList* list = FindList(name);
    // The test compares the list itself, so an unknown class name gives 0 rather than an error.
    return IntegerVal(entity && list && entity->List == list ? 1 : 0);
}

VMValue Instance_DisableAutoAnimate(int argCount, VMValue* args, uint32_t threadID) {
    // The flag is one static for every ScriptEntity, not per instance, and any nonzero argument
    // sets it.
    if (LOCAL::CheckArgCount(argCount, 1, threadID) && LOCAL::OnMainThread(threadID, "Instance.DisableAutoAnimate"))
        ScriptEntity::DisableAutoAnimate = LOCAL::GetInteger(args, 0, threadID) != 0;
    return NullVal();
}

// ---- Object --------------------------------------------------------------------------------------

VMValue Object_Loaded(int argCount, VMValue* args, uint32_t threadID) {
    // 1 only when the class already has a list; asking never makes one.
    return AboutList(argCount, args, threadID, [](ObjectList* list) { return list ? 1 : 0; });
}

VMValue Object_GetActivity(int argCount, VMValue* args, uint32_t threadID) {
    // -1 marks a class with no list.
    return AboutList(argCount, args, threadID, [](ObjectList* list) { return list ? list->Activity : -1; });
}

VMValue Object_SetActivity(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // FindList accepts a null name, so a bad string argument leaves the activity unchanged.
    ObjectList* list = FindList(LOCAL::GetString(args, 0, threadID));
    if (list && LOCAL::OnMainThread(threadID, "Object.SetActivity"))
        list->Activity = LOCAL::GetInteger(args, 1, threadID);
    return NullVal();
}

const NativeEntry InstanceNatives[] = {
    {"Create", Instance_Create},
    {"GetNth", Instance_GetNth},
    {"IsClass", Instance_IsClass},
    {"GetClass", Instance_GetClass},
    {"GetCount", Instance_GetCount},
    {"GetNextInstance", Instance_GetNextInstance},
    {"GetBySlotID", Instance_GetBySlotID},
    {"DisableAutoAnimate", Instance_DisableAutoAnimate},
    {"Copy", Instance_Copy},
    {"ChangeClass", Instance_ChangeClass},
};

const NativeEntry ObjectNatives[] = {
    {"Loaded", Object_Loaded},
    {"SetActivity", Object_SetActivity},
    {"GetActivity", Object_GetActivity},
};

}  // namespace

NativeList InstanceNativeList() {
    return MakeNativeList(InstanceNatives);
}

NativeList ObjectNativeList() {
    return MakeNativeList(ObjectNatives);
}
