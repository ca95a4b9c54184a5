// A named, ordered set of entities that scripts build themselves.
#ifndef QUERN_SCENE_OBJECT_REGISTRY_H
#define QUERN_SCENE_OBJECT_REGISTRY_H

#include "Prelude.h"

#include <functional>
#include <vector>

class Entity;

class ObjectRegistry {
public:
    // In insertion order, without duplicates.
    std::vector<Entity*> Entities;

    // Appends unless present.
    void Add(Entity* entity);
    bool Contains(Entity* entity) const;
    // Removes the first occurrence, keeping the order.
    void Remove(Entity* entity);
    void Clear() { Entities.clear(); }
    // Calls fn on the entries present when it starts; fn must not add or
    // remove entries.
    void Iterate(const std::function<void(Entity*)>& fn);
    // Removes every entity of the static or dynamic chain from first whose
    // Persistence is at most scope.
    void RemoveNonPersistentFromLinkedList(Entity* first, int scope);
    void RemoveNonPersistentFromLinkedList(Entity* first) { RemoveNonPersistentFromLinkedList(first, 0); }
    int Count() const { return (int)Entities.size(); }
    // The entity at index, or null when out of range.
    Entity* GetNth(int index) const;
    // The entity nearest to (x, y), the earlier one on a tie; null when empty.
    Entity* GetClosest(int x, int y) const;
    // Releases the storage.
    void Dispose();
};

#endif
