// The entities of one script class, in an intrusive list through each
// entity's PrevEntityInList/NextEntityInList, and how new ones are spawned.
#ifndef QUERN_SCENE_OBJECT_LIST_H
#define QUERN_SCENE_OBJECT_LIST_H

#include "Prelude.h"

class Entity;
class ObjectList;

typedef Entity* (*ObjectSpawnFn)(ObjectList* list);

class ObjectList {
public:
    int32_t EntityCount = 0;
    int32_t Activity = 2;
    Entity* EntityFirst = nullptr;
    Entity* EntityLast = nullptr;
    // Owned by the list.
    char* ObjectName = nullptr;
    ObjectSpawnFn SpawnFunction = nullptr;

    explicit ObjectList(const char* name);
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Appends the entity and sets its List.
    void Add(Entity* entity);
    // Unlinks the entity and clears its List.
    void Remove(Entity* entity);
    int Count() const { return EntityCount; }
    // A new entity from the spawn function, or null.
    Entity* Spawn();
};

#endif
