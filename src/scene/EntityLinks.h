// An entity sits in three doubly linked lists at once (its static or
// dynamic list, its class's list and the scene-wide list), each through
// its own pair of links; these keep the link surgery in one place.
#ifndef QUERN_SCENE_ENTITY_LINKS_H
#define QUERN_SCENE_ENTITY_LINKS_H

#include "scene/Entity.h"

template <Entity* Entity::*Prev, Entity* Entity::*Next>
inline void AppendEntity(Entity*& first, Entity*& last, Entity* entity) {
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
