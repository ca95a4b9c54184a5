// The entities of one script class in spawn order, with the class's function
// names, activity, per-frame timing and spawn function.
#ifndef QUERN_SCENE_OBJECT_LIST_H
#define QUERN_SCENE_OBJECT_LIST_H

#include "Prelude.h"

class Entity;
class ObjectList;

typedef Entity* (*ObjectSpawnFunction)(ObjectList* list);

class ObjectList {
public:
    int EntityCount = 0;
    int Activity = 2;  // ACTIVE_NORMAL
    Entity* EntityFirst = nullptr;
    Entity* EntityLast = nullptr;
    char* ObjectName = nullptr;
    char* LoadFunctionName = nullptr;
    char* GlobalUpdateFunctionName = nullptr;

    // Running averages in milliseconds and sample counts of the class's
    // events in the current frame.
    double AverageUpdateEarlyTime = 0.0;
    double UpdateEarlyCount = 0.0;
    double AverageUpdateTime = 0.0;
    double UpdateCount = 0.0;
    double AverageUpdateLateTime = 0.0;
    double UpdateLateCount = 0.0;
    double AverageRenderTime = 0.0;
    double RenderCount = 0.0;

    ObjectSpawnFunction SpawnFunction = nullptr;

    // Copies the name and builds "<name>_Load" and "<name>_GlobalUpdate".
    explicit ObjectList(const char* name);
    // Frees the names; the entities are not touched.
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Zeroes the eight timing counters.
    void ResetPerf();
    int Count() const { return EntityCount; }
    // Appends the entity to the class list and sets its List.
    void Add(Entity* entity);
    // Unlinks the entity and clears its List.
    void Remove(Entity* entity);
    // A new entity from the spawn function, or null.
    Entity* Spawn();
};

#endif
