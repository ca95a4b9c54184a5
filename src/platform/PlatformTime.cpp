/*
 * Monotonic time in nanoseconds from CLOCK_MONOTONIC, so the counter's frequency is fixed at one
 * billion per second.
 */
#include "Prelude.h"

#include "platform/PlatformTime.h"

#include <cerrno>
#include <ctime>

namespace Platform {

bool QueryPerformanceFrequency(uint64_t* frequency) {
    *frequency = 1000000000ull;
    return true;
}

bool QueryPerformanceCounter(uint64_t* counter) {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    *counter = (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
    return true;
}

void SleepNanoseconds(uint64_t nanoseconds) {
    timespec request;
    // Example: 1,500,000,000 ns splits into 1 second and 500,000,000 nanoseconds.
    request.tv_sec = (time_t)(nanoseconds / 1000000000ull);
    request.tv_nsec = (long)(nanoseconds % 1000000000ull);
    timespec remaining;
    // After an interruption only the remaining time is slept, not the whole request again.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

}  // namespace Platform
