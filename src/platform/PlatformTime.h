// Monotonic high-resolution counter and sleeping.
#ifndef QUERN_PLATFORM_TIME_H
#define QUERN_PLATFORM_TIME_H

#include "Prelude.h"

namespace Platform {

// Counts per second of the high-resolution counter; false when there is none.
bool QueryPerformanceFrequency(uint64_t* frequency);
// Current value of the high-resolution counter; false when it cannot be read.
bool QueryPerformanceCounter(uint64_t* counter);
// Sleeps at least the given number of nanoseconds, resuming after signals.
void SleepNanoseconds(uint64_t nanoseconds);

}  // namespace Platform

#endif
