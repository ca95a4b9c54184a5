// Lists whose entries are addressed by index from outside (scripts' resource
// handles, armature numbers): a removed entry leaves a null slot that the
// next entry fills, so the other entries keep their indices.
#ifndef QUERN_CORE_SLOT_LIST_H
#define QUERN_CORE_SLOT_LIST_H

#include "Prelude.h"

#include <vector>

// Puts item in the first null slot, or at the end; its index.
template <typename T>
size_t PlaceInFreeSlot(std::vector<T*>& list, T* item) {
    for (size_t i = 0; i < list.size(); i++) {
        if (!list[i]) {
            list[i] = item;
            return i;
        }
    }
    list.push_back(item);
    return list.size() - 1;
}

#endif
