#include "Prelude.h"

#include "scene/ObjectRegistry.h"

#include <algorithm>

void ObjectRegistry::Add(Entity* entity) {
    if (!Contains(entity))
        List.push_back(entity);
}

bool ObjectRegistry::Contains(Entity* entity) const {
    return std::find(List.begin(), List.end(), entity) != List.end();
}

void ObjectRegistry::Remove(Entity* entity) {
    auto it = std::find(List.begin(), List.end(), entity);
    if (it != List.end())
        List.erase(it);
}

Entity* ObjectRegistry::GetNth(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return List[(size_t)index];
}
