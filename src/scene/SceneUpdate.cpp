// One update of the world: tile animations, class global updates, and the
// early, main and late passes over the entities.
#include "Prelude.h"

#include "core/hash/HashMap.h"
#include "scene/Entity.h"
#include "scene/EntityLinks.h"
#include "scene/EventTiming.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace {

// ==== in range ====

// One axis of the update region: explicit extents when either is set,
// else a size centred on the position, else unbounded.
struct Span {
    bool Bounded;
    float Low, High;
};

inline Span RegionSpan(float position, float before, float after, float size) {
    if (before != 0.0f || after != 0.0f)
        return Span{true, position - before, position + after};
    if (size != 0.0f)
        return Span{true, position - size / 2.0f, position + size / 2.0f};
    return Span{false, 0.0f, 0.0f};
}

bool Overlaps(const Span& span, float viewLow, float viewSize) {
    return !span.Bounded || (viewLow <= span.High && span.Low < viewLow + viewSize);
}

// The views the in-range rule tests: the first ViewsActive records.
int TestedViews() {
    int count = Scene::ViewsActive;
    if (count < 0)
        return 0;
    return count < MAX_SCENE_VIEWS ? count : MAX_SCENE_VIEWS;
}

bool InBounds(const Span& x, const Span& y, bool testX, bool testY) {
    for (int i = 0; i < TestedViews(); i++) {
        const View& view = Scene::Views[i];
        if ((!testX || Overlaps(x, view.X, view.Width)) && (!testY || Overlaps(y, view.Y, view.Height)))
            return true;
    }
    return false;
}

// The squared distance to a view's top-left corner is compared with the
// region width itself, not its square.
bool InRadius(const Entity* entity) {
    for (int i = 0; i < TestedViews(); i++) {
        float dx = entity->X - Scene::Views[i].X, dy = entity->Y - Scene::Views[i].Y;
        if (dx * dx + dy * dy <= entity->OnScreenHitboxW)
            return true;
    }
    return false;
}

Span XSpan(const Entity* entity) {
    return RegionSpan(entity->X, entity->UpdateRegionLeft, entity->UpdateRegionRight, entity->OnScreenHitboxW);
}

Span YSpan(const Entity* entity) {
    return RegionSpan(entity->Y, entity->UpdateRegionTop, entity->UpdateRegionBottom, entity->OnScreenHitboxH);
}

// The bounded activities, which look at the update region.
bool InRegionRange(const Entity* entity) {
    Span x = XSpan(entity), y = YSpan(entity);
    switch (entity->Activity) {
    case ACTIVE_BOUNDS:
        return (!x.Bounded && !y.Bounded) || InBounds(x, y, true, true);
    case ACTIVE_XBOUNDS:
        return !x.Bounded || InBounds(x, y, true, false);
    case ACTIVE_YBOUNDS:
        return !y.Bounded || InBounds(x, y, false, true);
    default:
        return TestedViews() > 0 && (!x.Bounded || !y.Bounded || InRadius(entity));
    }
}

// Whether the entity is in range by its activity; sets InRange.
bool TestInRange(Entity* entity) {
    bool inRange;
    switch (entity->Activity) {
    case ACTIVE_NEVER:
        inRange = false;
        break;
    case ACTIVE_ALWAYS:
    case ACTIVE_NORMAL:
        inRange = true;
        break;
    case ACTIVE_PAUSED:
        inRange = Scene::Paused;
        break;
    case ACTIVE_BOUNDS:
    case ACTIVE_XBOUNDS:
    case ACTIVE_YBOUNDS:
    case ACTIVE_RBOUNDS:
        inRange = InRegionRange(entity);
        break;
    default:
        return entity->InRange != 0;
    }
    entity->InRange = inRange ? 1 : 0;
    return inRange;
}

// ==== draw groups ====

// Files the entity in the draw group its Priority names, and marks the
// group for sorting when its depth changed.
void KeepDrawGroup(Entity* entity) {
    if (!Scene::PriorityLists || Scene::PriorityPerLayer <= 0)
        return;
    if (entity->Priority < 0)
        entity->Priority = 0;
    else if (entity->Priority >= Scene::PriorityPerLayer)
        entity->Priority = Scene::PriorityPerLayer - 1;

    DrawGroupList& group = Scene::PriorityLists[entity->Priority];
    if (entity->PriorityListIndex == -1 || entity->PriorityOld != entity->Priority) {
        bool oldValid = entity->PriorityOld >= 0 && entity->PriorityOld < Scene::PriorityPerLayer;
        if (entity->PriorityListIndex != -1 && oldValid)
            Scene::PriorityLists[entity->PriorityOld].Remove(entity);
        int index = group.GetEntityIndex(entity);
        if (index < 0)
            index = group.Add(entity);
        entity->PriorityListIndex = index;
    }
    if (entity->Depth != entity->DepthOld)
        group.NeedsSorting = true;
    entity->PriorityOld = entity->Priority;
    entity->DepthOld = entity->Depth;
}

// ==== steps ====

// Each pass times its events in runs of one class (EventTimer); a step
// given an entity it does not run for ends the open run.
struct PassTimers {
    EventTimer Early{&ObjectList::AverageUpdateEarlyTime, &ObjectList::UpdateEarlyCount};
    EventTimer Main{&ObjectList::AverageUpdateTime, &ObjectList::UpdateCount};
    EventTimer Late{&ObjectList::AverageUpdateLateTime, &ObjectList::UpdateLateCount};
};

void EarlyStep(Entity* entity, EventTimer& timer) {
    timer.Run(entity, [entity] { entity->UpdateEarly(); });
}

void LateStep(Entity* entity, EventTimer& timer) {
    timer.Run(entity, [entity] { entity->UpdateLate(); });
}

void MainStep(Entity* entity, EventTimer& timer) {
    if (TestInRange(entity)) {
        entity->OnScreen = 1;
        timer.Run(entity, [entity] { entity->Update(); });
        entity->WasOffScreen = 0;
    }
    else {
        timer.End();
        entity->OnScreen = 0;
        entity->WasOffScreen = 1;
    }
    KeepDrawGroup(entity);
}

// Each walk reads the successor before running anything for an entity, and
// the pause afresh for every entity.
void EarlyPass(Entity* first, EventTimer& timer) {
    for (Entity *entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (Scene::PassesPauseFilter(entity) && entity->Active && entity->OnScreen)
            EarlyStep(entity, timer);
        else
            timer.End();
    }
}

void MainPass(Entity* first, EventTimer& timer) {
    for (Entity *entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (Scene::PassesPauseFilter(entity) && entity->Active)
            MainStep(entity, timer);
        else
            timer.End();
    }
}

void LatePass(Entity* first, EventTimer& timer) {
    for (Entity *entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (Scene::PassesPauseFilter(entity) && entity->Active && entity->OnScreen)
            LateStep(entity, timer);
        else
            timer.End();
    }
}

// Dynamic entities found inactive at the end of the frame leave the scene.
void LateAndRemovalPass(EventTimer& timer) {
    for (Entity *entity = Scene::DynamicObjectFirst, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (Scene::PassesPauseFilter(entity) && entity->Active && entity->OnScreen)
            LateStep(entity, timer);
        else
            timer.End();
        if (entity->Active || entity->Removed)
            continue;
        timer.End();
        UnlinkEntity<&Entity::PrevEntity, &Entity::NextEntity>(Scene::DynamicObjectFirst, Scene::DynamicObjectLast,
                                                               entity);
        Scene::DynamicObjectCount--;
        // A late step may have removed the successor: continue from what is
        // still linked.
        next = entity->NextEntity;
        Scene::RemoveObject(entity);
    }
}

}  // namespace

// ==== class functions ============================================================================

void ObjectList_CallLoads(uint32_t key, ObjectList* list) {
    if (list->Count() != 0 || (Scene::StaticObjectLists && Scene::StaticObjectLists->Exists(key)))
        ScriptManager::CallFunction(list->LoadFunctionName);
}

void ObjectList_CallGlobalUpdates(uint32_t, ObjectList* list) {
    bool run = list->Activity == ACTIVE_ALWAYS || (list->Activity == ACTIVE_NORMAL && !Scene::Paused) ||
               (list->Activity == ACTIVE_PAUSED && Scene::Paused);
    if (run)
        ScriptManager::CallFunction(list->GlobalUpdateFunctionName);
}

// ==== the frame ==================================================================================

bool Scene::PassesPauseFilter(const Entity* entity) {
    if (!Paused || !entity->Pauseable)
        return true;
    return (entity->Activity & ~2) == 1;
}

void Scene::UpdateObjectEarly(Entity* entity) {
    PassTimers timers;
    if (PassesPauseFilter(entity))
        EarlyStep(entity, timers.Early);
}

void Scene::UpdateObject(Entity* entity) {
    PassTimers timers;
    if (PassesPauseFilter(entity))
        MainStep(entity, timers.Main);
}

void Scene::UpdateObjectLate(Entity* entity) {
    PassTimers timers;
    if (PassesPauseFilter(entity))
        LateStep(entity, timers.Late);
}

void Scene::RunTileAnimations() {
    if (TileAnimationEnabled != 2 && (TileAnimationEnabled != 1 || Paused))
        return;
    for (Tileset& tileset : Tilesets)
        tileset.RunAnimations();
}

void Scene::Update() {
    RunTileAnimations();
    if (ObjectLists)
        ObjectLists->WithAll(ObjectList_CallGlobalUpdates);

    PassTimers timers;
    EarlyPass(StaticObjectFirst, timers.Early);
    EarlyPass(DynamicObjectFirst, timers.Early);
    timers.Early.End();
    MainPass(StaticObjectFirst, timers.Main);
    MainPass(DynamicObjectFirst, timers.Main);
    timers.Main.End();
    LatePass(StaticObjectFirst, timers.Late);
    LateAndRemovalPass(timers.Late);
    timers.Late.End();

    if (!Paused) {
        Frame++;
        ProcessSceneTimer();
    }
}
