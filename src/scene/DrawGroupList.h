// One draw group: the entities drawn together with the tile layers of the
// same group number, in drawing order, optionally kept sorted by depth.
#ifndef QUERN_SCENE_DRAW_GROUP_LIST_H
#define QUERN_SCENE_DRAW_GROUP_LIST_H

#include "Prelude.h"

#include <vector>

class Entity;

// Plain enough to live in a zeroed array: Scene::PriorityLists is one, made
// with a zeroing allocation and given its arrays by Init.
class DrawGroupList {
public:
    // Owned; null before Init and after Dispose.
    std::vector<Entity*>* Entities;
    bool EntityDepthSortingEnabled;
    // Sort before the next drawing.
    bool NeedsSorting;

    // Both flags false and an empty array.
    DrawGroupList();
    // A new empty array; the flags are left as they are.
    void Init();
    // Frees the array.
    void Dispose();

    // Appends without testing for duplicates; the new entry's index.
    int Add(Entity* entity);
    bool Contains(Entity* entity) const;
    // Index of the first occurrence, or -1.
    int GetEntityIndex(Entity* entity) const;
    // Removes the first occurrence, keeping the order of the others.
    void Remove(Entity* entity);
    // Empties the group and clears NeedsSorting.
    void Clear();
    // Stable sort by ascending Depth; equal depths keep their order.
    void Sort();
    int Count() const;
};

#endif
