/*
 * Keeps a draw group's entity pointers in one owned array. Add appends, and marks the group for
 * sorting when depth sorting is on. Lookups and Remove scan linearly for the first match, and Sort
 * orders by Depth and clears the mark. Add recreates the array if Dispose or a zeroed allocation
 * left it null, and the other methods treat a null array as empty.
 */
#include "Prelude.h"

#include "scene/DrawGroupList.h"

#include <algorithm>

#include "scene/Entity.h"

DrawGroupList::DrawGroupList() : Entities(new std::vector<Entity*>()), EntityDepthSortingEnabled(false),
                                 NeedsSorting(false) {}

void DrawGroupList::Init() {
    Entities = new std::vector<Entity*>();
}

void DrawGroupList::Dispose() {
    delete Entities;
    Entities = nullptr;
}

int DrawGroupList::Add(Entity* entity) {
    if (!Entities)
        Init();
    Entities->push_back(entity);
    // Only with depth sorting on does an append mark the group; otherwise entries keep insertion
    // order.
    if (EntityDepthSortingEnabled)
        NeedsSorting = true;
    return (int)Entities->size() - 1;
}

bool DrawGroupList::Contains(Entity* entity) const {
    return GetEntityIndex(entity) >= 0;
}

int DrawGroupList::GetEntityIndex(Entity* entity) const {
    if (!Entities)
        return -1;
    auto it = std::find(Entities->begin(), Entities->end(), entity);
    return it == Entities->end() ? -1 : (int)(it - Entities->begin());
}

void DrawGroupList::Remove(Entity* entity) {
    int index = GetEntityIndex(entity);
    // A null array yields index -1, so Remove then does nothing.
    if (index >= 0)
        Entities->erase(Entities->begin() + index);
}

void DrawGroupList::Clear() {
    if (Entities)
        Entities->clear();
    NeedsSorting = false;
}

// std::stable_sort merges through a temporary buffer and falls back to an
// in-place merge when none can be had.
void DrawGroupList::Sort() {
    if (Entities && !Entities->empty()) {
        std::stable_sort(Entities->begin(), Entities->end(),
                         [](const Entity* a, const Entity* b) { return a->Depth < b->Depth; });
    }
    NeedsSorting = false;
}

int DrawGroupList::Count() const {
    return Entities ? (int)Entities->size() : 0;
}
