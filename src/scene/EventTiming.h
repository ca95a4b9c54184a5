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

// Adds samples of one value to the list's mean, as many as it still takes:
// the mean comes out as if they were added one by one. The mean stays fixed
// once it has TIMING_SAMPLES_MAX samples (until the counters are reset);
// nothing is recorded without a list.
inline void AddTimingSamples(ObjectList* list, TimingField mean, TimingField count, double sample, int samples) {
    if (!list || samples <= 0 || list->*count >= TIMING_SAMPLES_MAX)
        return;
    double n = list->*count;
    double room = TIMING_SAMPLES_MAX - n;
    double k = samples < room ? samples : room;
    list->*mean = n == 0.0 ? sample : list->*mean + (sample - list->*mean) * k / (n + k);
    list->*count = n + k;
}

inline void AddTimingSample(ObjectList* list, TimingField mean, TimingField count, double sample) {
    AddTimingSamples(list, mean, count, sample, 1);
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

// Times one pass's events of one kind in runs. The events of consecutive
// entities of one class share the clock reads at the ends of their run, and
// each adds the run's mean as its sample: the class's mean is the same, with
// two clock reads a run in place of two an event, which cost more than a
// short event. A run ends where the class changes, where its mean is full,
// where the pass skips an entity (End), and where an event moves its own
// entity to another class or out of one (its sample then goes to the class
// it is in afterwards, as a single event's would).
class EventTimer {
public:
    EventTimer(TimingField mean, TimingField count) : Mean(mean), Count(count) {}
    ~EventTimer() { End(); }
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    template <typename Event>
    void Run(Entity* entity, Event event) {
        Begin(entity->List);
        event();
        if (!Open)
            return;
        Samples++;
        if (entity->List != Open)
            EndMoved(entity->List);
    }

    // Ends the open run, so that what the pass does next is not timed.
    void End() {
        if (Open)
            Close(Clock::GetTicks());
    }

private:
    TimingField Mean, Count;
    ObjectList* Open = nullptr;  // the class of the open run
    int Samples = 0;
    double Start = 0.0;

    bool Takes(const ObjectList* list, int pending) const {
        return list && list->*Count + pending < TIMING_SAMPLES_MAX;
    }

    void Begin(ObjectList* list) {
        if (Open == list && Takes(list, Samples))
            return;
        if (!Open && !Takes(list, 0))
            return;
        // One read ends the open run and starts the next.
        double now = Clock::GetTicks();
        if (Open)
            Close(now);
        if (Takes(list, 0)) {
            Open = list;
            Start = now;
        }
    }

    void Close(double now) {
        if (Samples > 0)
            AddTimingSamples(Open, Mean, Count, (now - Start) / Samples, Samples);
        Open = nullptr;
        Samples = 0;
    }

    void EndMoved(ObjectList* movedTo) {
        double each = (Clock::GetTicks() - Start) / Samples;
        AddTimingSamples(Open, Mean, Count, each, Samples - 1);
        AddTimingSample(movedTo, Mean, Count, each);
        Open = nullptr;
        Samples = 0;
    }
};

#endif
