// The per-class timing of entity events: each ObjectList keeps, per event, a
// running mean of the time one call takes and its sample count, fed by the
// frame's update passes and by the view renderer.
#ifndef QUERN_SCENE_EVENT_TIMING_H
#define QUERN_SCENE_EVENT_TIMING_H

#include "Prelude.h"

#include "core/Clock.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"

enum { TIMING_SAMPLES_MAX = 3600 };

// One of ObjectList's mean and count fields.
typedef double ObjectList::*TimingField;

// Adds a sample to the list's mean, which stays fixed once it has
// TIMING_SAMPLES_MAX samples (until the counters are reset); nothing without
// a list.
inline void AddTimingSample(ObjectList* list, TimingField mean, TimingField count, double sample) {
    if (!list || list->*count >= TIMING_SAMPLES_MAX)
        return;
    double n = list->*count;
    list->*mean = n == 0.0 ? sample : list->*mean + (sample - list->*mean) / (n + 1.0);
    list->*count = n + 1.0;
}

// Runs one event of the entity, timed into its class's mean while that mean
// still takes samples: a full mean needs no clock, and two clock reads cost
// more than a short event. The sample goes to the list the entity is in once
// the event is over (an event may move its entity to another class or out of
// its own).
template <typename Event>
inline void RunTimedEvent(Entity* entity, TimingField mean, TimingField count, Event event) {
    ObjectList* list = entity->List;
    if (!list || list->*count >= TIMING_SAMPLES_MAX) {
        event();
        return;
    }
    double start = Clock::GetTicks();
    event();
    AddTimingSample(entity->List, mean, count, Clock::GetTicks() - start);
}

#endif
