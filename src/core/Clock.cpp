#include "Prelude.h"

#include "core/Clock.h"

#include <chrono>
#include <vector>

#include "platform/PlatformTime.h"

namespace {

const ClockSource PlatformSource = {
    Platform::QueryPerformanceFrequency,
    Platform::QueryPerformanceCounter,
    Platform::SleepNanoseconds,
};

const ClockSource* Source = &PlatformSource;

bool CounterEnabled = false;
double CountsPerMillisecond = 0.0;
uint64_t CounterStart = 0;
std::vector<double> CounterStack;

// Without a high-resolution counter the standard steady clock serves.
std::chrono::steady_clock::time_point SteadyStart;
std::vector<std::chrono::steady_clock::time_point> SteadyStack;

double SteadyMilliseconds(std::chrono::steady_clock::duration span) {
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(span).count() * 1e-6;
}

}  // namespace

void Clock::SetSource(const ClockSource* source) {
    Source = source ? source : &PlatformSource;
}

void Clock::Init() {
    uint64_t frequency = 0;
    CounterEnabled = Source->QueryFrequency(&frequency) && frequency != 0;
    if (CounterEnabled) {
        CountsPerMillisecond = (double)frequency * 0.001;
        if (!Source->QueryCounter(&CounterStart))
            CounterStart = 0;
    }
    else {
        SteadyStart = std::chrono::steady_clock::now();
    }
    CounterStack.clear();
    SteadyStack.clear();
}

double Clock::GetTicks() {
    if (!CounterEnabled)
        return SteadyMilliseconds(std::chrono::steady_clock::now() - SteadyStart);
    uint64_t counter;
    if (!Source->QueryCounter(&counter))
        return 0.0;
    // Signed difference: a counter read before Init gives a negative time
    // rather than an enormous one.
    return (double)(int64_t)(counter - CounterStart) / CountsPerMillisecond;
}

void Clock::Start() {
    if (CounterEnabled)
        CounterStack.push_back(GetTicks());
    else
        SteadyStack.push_back(std::chrono::steady_clock::now());
}

double Clock::End() {
    if (CounterEnabled) {
        if (CounterStack.empty())
            return 0.0;
        double start = CounterStack.back();
        CounterStack.pop_back();
        return GetTicks() - start;
    }
    if (SteadyStack.empty())
        return 0.0;
    auto start = SteadyStack.back();
    SteadyStack.pop_back();
    return SteadyMilliseconds(std::chrono::steady_clock::now() - start);
}

void Clock::Delay(double milliseconds) {
    if (!(milliseconds > 0.0))
        return;
    // Whole milliseconds with the counter, as a millisecond sleep would;
    // nanoseconds in 64 bits otherwise, so long delays do not wrap.
    uint64_t nanoseconds = CounterEnabled ? (uint64_t)milliseconds * 1000000ull
                                          : (uint64_t)(milliseconds * 1000000.0);
    if (nanoseconds > 0)
        Source->SleepNanoseconds(nanoseconds);
}
