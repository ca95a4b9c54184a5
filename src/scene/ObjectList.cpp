/*
 * Keeps one class's entities in a doubly linked list through their PrevEntityInList and
 * NextEntityInList. Add and Remove use the shared link helpers and keep EntityCount in step.
 * Remove also clears the entity's List, while Add leaves setting it to the caller. Lookups walk
 * the list from the head.
 */
#include "Prelude.h"

#include "scene/ObjectList.h"

#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "scene/Entity.h"
#include "scene/EntityLinks.h"

ObjectList::ObjectList(const char* name) {
    ObjectName = StringUtils::Duplicate(name);
    // A class named Player gets Player_Load and Player_GlobalUpdate.
    LoadFunctionName = StringUtils::Create(std::string(name) + "_Load");
    GlobalUpdateFunctionName = StringUtils::Create(std::string(name) + "_GlobalUpdate");
}

ObjectList::~ObjectList() {
    Memory::Free(ObjectName);
    Memory::Free(LoadFunctionName);
    Memory::Free(GlobalUpdateFunctionName);
}

void ObjectList::ResetPerf() {
    AverageUpdateEarlyTime = UpdateEarlyCount = 0.0;
    AverageUpdateTime = UpdateCount = 0.0;
    AverageUpdateLateTime = UpdateLateCount = 0.0;
    AverageRenderTime = RenderCount = 0.0;
}

void ObjectList::Add(Entity* entity) {
    // Nothing here checks the entity's List, so the entity must not already be linked in a list.
    AppendEntity<&Entity::PrevEntityInList, &Entity::NextEntityInList>(EntityFirst, EntityLast, entity);
    EntityCount++;
}

bool ObjectList::Contains(Entity* entity) const {
    for (Entity* it = EntityFirst; it; it = it->NextEntityInList) {
        if (it == entity)
            return true;
    }
    return false;
}

// The List test keeps an entity of another list from corrupting this one.
void ObjectList::Remove(Entity* entity) {
    if (!entity || entity->List != this)
        return;
    QUERN_ASSERT(EntityCount > 0);
    UnlinkEntity<&Entity::PrevEntityInList, &Entity::NextEntityInList>(EntityFirst, EntityLast, entity);
    // UnlinkEntity leaves the entity's own links as they were, so they are cleared here.
    entity->PrevEntityInList = entity->NextEntityInList = nullptr;
    entity->List = nullptr;
    EntityCount--;
}

void ObjectList::Clear() {
    EntityCount = 0;
    // Drops the head and tail without walking the list, so each entity's List and links still
    // point at what they did.
    EntityFirst = EntityLast = nullptr;
    ResetPerf();
}

Entity* ObjectList::Spawn() {
    return SpawnFunction ? SpawnFunction(this) : nullptr;
}

void ObjectList::Iterate(const std::function<void(Entity*)>& fn) {
    for (Entity* entity = EntityFirst; entity; entity = entity->NextEntityInList)
        fn(entity);
}

void ObjectList::RemoveNonPersistentFromLinkedList(Entity* first, int scope) {
    // Walks the NextEntity chain, not this list. Remove does not touch NextEntity, so the walk
    // goes on after a removal.
    for (Entity* entity = first; entity; entity = entity->NextEntity) {
        // Scope 0 removes only Persistence_NONE entities; scope 1 also removes Persistence_SCENE
        // ones.
        if (entity->Persistence <= scope && entity->List == this)
            Remove(entity);
    }
}

Entity* ObjectList::GetNth(int n) const {
    Entity* entity = EntityFirst;
    for (int i = 0; entity && i < n; i++)
        entity = entity->NextEntityInList;
    return entity;
}

Entity* ObjectList::GetClosest(int x, int y) const {
    // A single entity is returned without computing its distance.
    if (EntityCount == 1)
        return EntityFirst;
    Entity* closest = nullptr;
    int64_t best = INT64_MAX;
    for (Entity* entity = EntityFirst; entity; entity = entity->NextEntityInList) {
        int64_t distance = EntitySquaredDistance(entity, x, y);
        // Strict less-than keeps the earlier entity on a tie.
        if (distance < best) {
            best = distance;
            closest = entity;
        }
    }
    return closest;
}

// Computed in 64 bits so that far entities do not wrap to near ones; the
// float-to-int truncation is clamped to the 32-bit range.
int64_t EntitySquaredDistance(const Entity* entity, int x, int y) {
    auto truncate = [](float value) -> int64_t {
        // The negated tests also send NaN to INT32_MIN.
        if (!(value > -2147483648.0f))
            return INT32_MIN;
        if (!(value < 2147483647.0f))
            return INT32_MAX;
        return (int64_t)value;
    };
    int64_t dx = truncate(entity->X - (float)x);
    int64_t dy = truncate(entity->Y - (float)y);
    return dx * dx + dy * dy;
}
