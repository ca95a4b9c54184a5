#include "Prelude.h"

#include "core/Clock.h"

#include <chrono>
#include <vector>

#include "core/Wait.h"
#include "platform/PlatformTime.h"

namespace {

const ClockSource PlatformSource = {
    Platform::QueryPerformanceFrequency,
    Platform::QueryPerformanceCounter,
    Platform::SleepNanoseconds,
};

// Everything the clock keeps, in one place: ResetState puts it back to a
// fresh process's.
struct ClockState {
    const ClockSource* Source = &PlatformSource;
    bool CounterEnabled = false;
    double CountsPerMillisecond = 0.0;
    uint64_t CounterStart = 0;
    std::vector<double> CounterStack;
    // Without a high-resolution counter the standard steady clock serves.
    std::chrono::steady_clock::time_point SteadyStart;
    std::vector<std::chrono::steady_clock::time_point> SteadyStack;

    void Reset() { *this = ClockState(); }
};

ClockState s_Clock;

double SteadyMilliseconds(std::chrono::steady_clock::duration span) {
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(span).count() * 1e-6;
}

}  // namespace

void Clock::SetSource(const ClockSource* source) {
    s_Clock.Source = source ? source : &PlatformSource;
}

void Clock::Init() {
    uint64_t frequency = 0;
    s_Clock.CounterEnabled = s_Clock.Source->QueryFrequency(&frequency) && frequency != 0;
    if (s_Clock.CounterEnabled) {
        s_Clock.CountsPerMillisecond = (double)frequency * 0.001;
        if (!s_Clock.Source->QueryCounter(&s_Clock.CounterStart))
            s_Clock.CounterStart = 0;
    }
    else {
        s_Clock.SteadyStart = std::chrono::steady_clock::now();
    }
    s_Clock.CounterStack.clear();
    s_Clock.SteadyStack.clear();
}

double Clock::GetTicks() {
    if (!s_Clock.CounterEnabled)
        return SteadyMilliseconds(std::chrono::steady_clock::now() - s_Clock.SteadyStart);
    uint64_t counter;
    if (!s_Clock.Source->QueryCounter(&counter))
        return 0.0;
    // Signed difference: a counter read before Init gives a negative time
    // rather than an enormous one.
    return (double)(int64_t)(counter - s_Clock.CounterStart) / s_Clock.CountsPerMillisecond;
}

void Clock::Start() {
    if (s_Clock.CounterEnabled)
        s_Clock.CounterStack.push_back(GetTicks());
    else
        s_Clock.SteadyStack.push_back(std::chrono::steady_clock::now());
}

double Clock::End() {
    if (s_Clock.CounterEnabled) {
        if (s_Clock.CounterStack.empty())
            return 0.0;
        double start = s_Clock.CounterStack.back();
        s_Clock.CounterStack.pop_back();
        return GetTicks() - start;
    }
    if (s_Clock.SteadyStack.empty())
        return 0.0;
    auto start = s_Clock.SteadyStack.back();
    s_Clock.SteadyStack.pop_back();
    return SteadyMilliseconds(std::chrono::steady_clock::now() - start);
}

void Clock::Delay(double milliseconds) {
    if (!(milliseconds > 0.0))
        return;
    // Whole milliseconds with the counter, as a millisecond sleep would;
    // nanoseconds in 64 bits otherwise, so long delays do not wrap.
    uint64_t nanoseconds =
        s_Clock.CounterEnabled ? (uint64_t)milliseconds * 1000000ull : (uint64_t)(milliseconds * 1000000.0);
    // In slices, so that a quit request ends a long delay.
    Wait::SleepThrough(nanoseconds, s_Clock.Source->SleepNanoseconds);
}

void Clock::ResetState() {
    s_Clock.Reset();
}
