// Milliseconds since start-up, nested stopwatches and sleeping.
#ifndef QUERN_CORE_CLOCK_H
#define QUERN_CORE_CLOCK_H

#include "Prelude.h"

// Where the clock reads its time. The platform's counter by default;
// tests install a controllable one to check frame pacing exactly.
struct ClockSource {
    bool (*QueryFrequency)(uint64_t* frequency);
    bool (*QueryCounter)(uint64_t* counter);
    void (*SleepNanoseconds)(uint64_t nanoseconds);
};

class Clock {
public:
    // Chooses the time source and takes the start time.
    static void Init();
    // Milliseconds since Init, with sub-millisecond fraction.
    static double GetTicks();
    // Pushes a stopwatch; End pops it and returns the milliseconds since.
    static void Start();
    static double End();
    // Sleeps the milliseconds (whole ones with the counter) unless the
    // calling thread is asked to quit meanwhile (core/Wait.h).
    static void Delay(double milliseconds);

    // Replaces the time source (null restores the platform's); call Init after.
    static void SetSource(const ClockSource* source);
    // Back to a fresh process's clock: the platform's source, not started.
    static void ResetState();
};

#endif
