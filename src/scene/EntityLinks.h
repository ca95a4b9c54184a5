// An entity sits in three doubly linked lists at once (its static or
// dynamic list, its class's list and the scene-wide list), each through
// its own pair of links; these keep the link surgery in one place.
#ifndef QUERN_SCENE_ENTITY_LINKS_H
#define QUERN_SCENE_ENTITY_LINKS_H

#include "Prelude.h"

#include "scene/Entity.h"

// A list is empty at both ends or at neither, and its last entity ends it.
template <Entity* Entity::*Prev, Entity* Entity::*Next>
inline void AppendEntity(Entity*& first, Entity*& last, Entity* entity) {
    QUERN_ASSERT((first == nullptr) == (last == nullptr));
    QUERN_ASSERT(!last || (last->*Next == nullptr && last != entity));
    entity->*Prev = last;
    entity->*Next = nullptr;
    if (last)
        last->*Next = entity;
    else
        first = entity;
    last = entity;
}

// Takes the entity out of the list; its own links are left as they were.
template <Entity* Entity::*Prev, Entity* Entity::*Next>
inline void UnlinkEntity(Entity*& first, Entity*& last, Entity* entity) {
    // Only an entity in this list is unlinked: its neighbours point back at it.
    QUERN_ASSERT(entity->*Prev ? (entity->*Prev)->*Next == entity : first == entity);
    QUERN_ASSERT(entity->*Next ? (entity->*Next)->*Prev == entity : last == entity);
    if (entity->*Prev)
        (entity->*Prev)->*Next = entity->*Next;
    else
        first = entity->*Next;
    if (entity->*Next)
        (entity->*Next)->*Prev = entity->*Prev;
    else
        last = entity->*Prev;
}

#endif
