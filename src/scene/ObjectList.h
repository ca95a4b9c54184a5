// The entities of one script class in spawn order, with the class's function
// names, activity, per-frame timing and spawn function.
#ifndef QUERN_SCENE_OBJECT_LIST_H
#define QUERN_SCENE_OBJECT_LIST_H

#include "Prelude.h"

#include <functional>

class Entity;
class ObjectList;

typedef Entity* (*ObjectSpawnFunction)(ObjectList* list);

class ObjectList {
public:
    int EntityCount = 0;
    int Activity = 2;  // ACTIVE_NORMAL
    // Linked through the entities' PrevEntityInList and NextEntityInList.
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

    // Null when the class has no script: the list cannot spawn.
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
    // Appends the entity at the tail; its List is the caller's to set.
    void Add(Entity* entity);
    bool Contains(Entity* entity) const;
    // Unlinks the entity and clears its List; nothing for null or for an
    // entity of another list.
    void Remove(Entity* entity);
    // Forgets every entity and zeroes the counters; the entities' links are
    // left as they are.
    void Clear();
    // A new entity from the spawn function, or null.
    Entity* Spawn();
    // Calls fn on each entity from the head; fn must not remove the entity
    // it is given.
    void Iterate(const std::function<void(Entity*)>& fn);
    // Takes out of this list every entity of the static or dynamic chain
    // from first whose Persistence is at most scope.
    void RemoveNonPersistentFromLinkedList(Entity* first, int scope);
    void RemoveNonPersistentFromLinkedList(Entity* first) { RemoveNonPersistentFromLinkedList(first, 0); }
    // The entity at position n from the head (the head for n <= 0), or null.
    Entity* GetNth(int n) const;
    // The entity nearest to (x, y), the earlier one on a tie; null when empty.
    Entity* GetClosest(int x, int y) const;
};

// Squared distance from an entity's position, truncated per axis, to a
// point; shared by the class lists and registries.
int64_t EntitySquaredDistance(const Entity* entity, int x, int y);

#endif
