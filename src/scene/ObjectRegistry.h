// A named, ordered set of entities.
#ifndef QUERN_SCENE_OBJECT_REGISTRY_H
#define QUERN_SCENE_OBJECT_REGISTRY_H

#include "Prelude.h"

#include <vector>

class Entity;

class ObjectRegistry {
public:
    std::vector<Entity*> List;

    // Appends unless present.
    void Add(Entity* entity);
    bool Contains(Entity* entity) const;
    // Removes the first occurrence, keeping the order.
    void Remove(Entity* entity);
    int Count() const { return (int)List.size(); }
    // The entity at index, or null when out of range.
    Entity* GetNth(int index) const;
};

#endif
