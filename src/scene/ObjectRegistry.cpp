/*
 * Keeps an ordered list of entity pointers in a vector that holds each pointer at most once, and
 * finds entries by linear search. Add and Remove keep the order that Iterate, GetNth and
 * GetClosest see. Clear empties the list but keeps its storage, while Dispose also gives the
 * storage back.
 */
#include "Prelude.h"

#include "scene/ObjectRegistry.h"

#include <algorithm>

#include "scene/Entity.h"
#include "scene/ObjectList.h"

void ObjectRegistry::Add(Entity* entity) {
    // The linear search makes Add cost O(n), which is what keeps each pointer in the list at most
    // once.
    if (!Contains(entity))
        Entities.push_back(entity);
}

bool ObjectRegistry::Contains(Entity* entity) const {
    return std::find(Entities.begin(), Entities.end(), entity) != Entities.end();
}

void ObjectRegistry::Remove(Entity* entity) {
    auto it = std::find(Entities.begin(), Entities.end(), entity);
    if (it != Entities.end())
        Entities.erase(it);
}

void ObjectRegistry::Iterate(const std::function<void(Entity*)>& fn) {
    // The loop stops at the size the list had when it started, so entries that fn appends are not
    // visited. The second bound stops the loop early if the list shrinks.
    size_t count = Entities.size();
    for (size_t i = 0; i < count && i < Entities.size(); i++)
        fn(Entities[i]);
}

void ObjectRegistry::RemoveNonPersistentFromLinkedList(Entity* first, int scope) {
    // Remove only changes the vector, so the next entity in the chain can still be read after the
    // current one is removed.
    for (Entity* entity = first; entity; entity = entity->NextEntity) {
        if (entity->Persistence <= scope)
            Remove(entity);
    }
}

Entity* ObjectRegistry::GetNth(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return Entities[(size_t)index];
}

Entity* ObjectRegistry::GetClosest(int x, int y) const {
    // A single entry is returned without measuring its distance.
    if (Entities.size() == 1)
        return Entities[0];
    Entity* closest = nullptr;
    int64_t best = INT64_MAX;
    for (Entity* entity : Entities) {
        int64_t distance = EntitySquaredDistance(entity, x, y);
        // The strict comparison keeps the earlier entry when two entries are equally close.
        if (distance < best) {
            best = distance;
            closest = entity;
        }
    }
    return closest;
}

void ObjectRegistry::Dispose() {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<Entity*>().swap(Entities);
}
