// The scene's entity lists, their deletion, and the draw groups.
#include "Prelude.h"

#include <cstdlib>
#include <cstring>

#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "scene/Entity.h"
#include "scene/EntityLinks.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"

// ==== adding and removing ========================================================================

void Scene::Add(Entity** first, Entity** last, int* count, Entity* entity) {
    AppendEntity<&Entity::PrevEntity, &Entity::NextEntity>(*first, *last, entity);
    (*count)++;

    if (!entity->List) {
        Log::Print(LOG_ERROR, "Entity %p has no list!", (void*)entity);
        abort();
    }
    entity->List->Add(entity);
    AddToScene(entity);
}

void Scene::AddStatic(ObjectList*, Entity* entity) {
    Add(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount, entity);
}

void Scene::AddDynamic(ObjectList*, Entity* entity) {
    Add(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount, entity);
}

void Scene::Remove(Entity** first, Entity** last, int* count, Entity* entity) {
    if (!entity || entity->Removed)
        return;
    UnlinkEntity<&Entity::PrevEntity, &Entity::NextEntity>(*first, *last, entity);
    (*count)--;
    RemoveObject(entity);
}

void Scene::AddToScene(Entity* entity) {
    AppendEntity<&Entity::PrevSceneEntity, &Entity::NextSceneEntity>(ObjectFirst, ObjectLast, entity);
    ObjectCount++;
}

void Scene::RemoveFromScene(Entity* entity) {
    // Not in the scene-wide list: nothing to unlink or count.
    if (!entity->PrevSceneEntity && ObjectFirst != entity)
        return;
    QUERN_ASSERT(ObjectCount > 0);
    UnlinkEntity<&Entity::PrevSceneEntity, &Entity::NextSceneEntity>(ObjectFirst, ObjectLast, entity);
    entity->PrevSceneEntity = entity->NextSceneEntity = nullptr;
    ObjectCount--;
}

namespace {

// Out of every list but the static or dynamic one, which is the caller's.
void DetachObject(Entity* entity) {
    if (entity->List)
        entity->List->Remove(entity);
    if (Scene::ObjectRegistries)
        Scene::ObjectRegistries->WithAll([entity](uint32_t, ObjectRegistry* registry) { registry->Remove(entity); });
    for (int i = 0; Scene::PriorityLists && i < Scene::PriorityPerLayer; i++)
        Scene::PriorityLists[i].Remove(entity);
    AudioManager::StopAllOriginSounds(entity);
    Scene::RemoveFromScene(entity);
}

// The successor of an entity in a walk that ends at end, the list's last
// entity when the walk began. A "Dispose" that makes an entity appends it
// behind end, where the walk does not go: otherwise every removal could
// feed the walk another entity, and it would never end.
Entity* NextUpTo(Entity* entity, Entity* end) {
    return entity == end ? nullptr : entity->NextEntity;
}

}  // namespace

void Scene::RemoveObject(Entity* entity) {
    DetachObject(entity);
    entity->Remove();
}

// ==== walking and deleting =======================================================================

void Scene::Iterate(Entity* first, const std::function<void(Entity*)>& fn) {
    for (Entity *entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        fn(entity);
    }
}

void Scene::IterateAll(Entity* first, const std::function<void(Entity*)>& fn) {
    for (Entity *entity = first, *next; entity; entity = next) {
        next = entity->NextSceneEntity;
        fn(entity);
    }
}

void Scene::ResetPriorityListIndex(Entity* first) {
    for (Entity* entity = first; entity; entity = entity->NextEntity)
        entity->PriorityListIndex = -1;
}

// Entities made by the Remove events go too, but without events of their
// own, which could only make more; the collector frees them with the rest.
void Scene::DeleteObjects(Entity** first, Entity** last, int* count) {
    Entity* end = *last;
    for (Entity *entity = *first, *next; entity; entity = next) {
        next = NextUpTo(entity, end);
        RemoveObject(entity);
    }
    for (Entity* entity = end ? end->NextEntity : nullptr; entity; entity = entity->NextEntity) {
        DetachObject(entity);
        entity->Active = 0;
        entity->Removed = true;
    }
    *first = *last = nullptr;
    *count = 0;
}

// Entities made by the Remove events stay, for the next teardown.
void Scene::RemoveNonPersistentObjects(Entity** first, Entity** last, int* count) {
    int scope = GetPersistenceScopeForObjectDeletion();
    Entity* end = *last;
    for (Entity *entity = *first, *next; entity; entity = next) {
        next = NextUpTo(entity, end);
        if (entity->Persistence > scope || entity->Removed)
            continue;
        QUERN_ASSERT(*count > 0);
        UnlinkEntity<&Entity::PrevEntity, &Entity::NextEntity>(*first, *last, entity);
        (*count)--;
        RemoveObject(entity);
    }
}

void Scene::DeleteAllObjects() {
    DeleteObjects(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount);
    DeleteObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    if (ObjectLists)
        ObjectLists->WithAll([](uint32_t, ObjectList* list) { list->Clear(); });
    if (ObjectRegistries)
        ObjectRegistries->WithAll([](uint32_t, ObjectRegistry* registry) { registry->Clear(); });
}

void Scene::DeleteRemoved(Entity* entity) {
    if (!entity || !entity->Removed)
        return;
    entity->Dispose();
    delete entity;
}

// ==== draw groups ================================================================================

namespace {

// The draw groups' array and the records it holds (groups past
// PriorityPerLayer are disposed); a fresh process has neither.
struct DrawGroupStorage {
    DrawGroupList* Lists = nullptr;
    int Capacity = 0;
};

DrawGroupStorage s_DrawGroups;

// Grows or shrinks the array to count records; the records added are
// zeroed (no array, both flags false).
void ResizePriorityLists(int count) {
    DrawGroupList* resized = (DrawGroupList*)Memory::Realloc(Scene::PriorityLists, sizeof(DrawGroupList) * (size_t)count);
    if (!resized) {
        Log::Print(LOG_ERROR, "Out of memory for priority lists!");
        Host::FatalExitNow();
    }
    for (int i = s_DrawGroups.Capacity; i < count; i++)
        memset((void*)&resized[i], 0, sizeof(DrawGroupList));
    Scene::PriorityLists = resized;
    s_DrawGroups.Capacity = count;
}

}  // namespace

DrawGroupList*& Scene::PriorityLists = s_DrawGroups.Lists;

// An existing array is reused; one whose size no longer matches the count
// is resized first rather than written past.
void Scene::InitPriorityLists() {
    if (PriorityPerLayer == 0)
        PriorityPerLayer = BasePriorityPerLayer;
    if (PriorityLists) {
        for (int i = s_DrawGroups.Capacity - 1; i >= 0; i--)
            PriorityLists[i].Dispose();
        if (s_DrawGroups.Capacity != PriorityPerLayer)
            ResizePriorityLists(PriorityPerLayer);
    }
    else {
        PriorityLists = (DrawGroupList*)Memory::TrackedCalloc("Scene::PriorityLists", (size_t)PriorityPerLayer,
                                                              sizeof(DrawGroupList));
        if (!PriorityLists) {
            Log::Print(LOG_ERROR, "Out of memory for priority lists!");
            Host::FatalExitNow();
        }
        s_DrawGroups.Capacity = PriorityPerLayer;
    }
    for (int i = PriorityPerLayer - 1; i >= 0; i--)
        PriorityLists[i].Init();
}

// Shrinking keeps the storage; the groups past the count lose their arrays.
void Scene::SetPriorityPerLayer(int count) {
    if (count < 1)
        count = 1;
    else if (count > MAX_PRIORITY_PER_LAYER)
        count = MAX_PRIORITY_PER_LAYER;

    if (count < PriorityPerLayer) {
        for (int i = count; i < PriorityPerLayer; i++)
            PriorityLists[i].Dispose();
    }
    else if (count > PriorityPerLayer) {
        if (count > s_DrawGroups.Capacity || !PriorityLists)
            ResizePriorityLists(count);
        for (int i = PriorityPerLayer; i < count; i++) {
            PriorityLists[i].Dispose();
            PriorityLists[i].EntityDepthSortingEnabled = false;
            PriorityLists[i].NeedsSorting = false;
            PriorityLists[i].Init();
        }
    }
    PriorityPerLayer = count;
}

void Scene::ClearPriorityLists() {
    if (!PriorityLists)
        return;
    for (int i = 0; i < PriorityPerLayer; i++)
        PriorityLists[i].Clear();
    ResetPriorityListIndex(StaticObjectFirst);
    ResetPriorityListIndex(DynamicObjectFirst);
}

// A script's group number taken modulo a count of 0 would divide by zero.
DrawGroupList* Scene::GetDrawGroup(int group) {
    if (!PriorityLists || PriorityPerLayer <= 0 || group < 0)
        return nullptr;
    return &PriorityLists[group % PriorityPerLayer];
}

void Scene::FreePriorityLists() {
    if (PriorityLists) {
        for (int i = s_DrawGroups.Capacity - 1; i >= 0; i--)
            PriorityLists[i].Dispose();
        Memory::Free(PriorityLists);
    }
    PriorityLists = nullptr;
    s_DrawGroups.Capacity = 0;
    PriorityPerLayer = 0;
}

void Scene::ResetPriorityListState() {
    s_DrawGroups = DrawGroupStorage();
}
