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

const ClockSource* s_Source = &PlatformSource;

bool s_CounterEnabled = false;
double s_CountsPerMillisecond = 0.0;
uint64_t s_CounterStart = 0;
std::vector<double> s_CounterStack;

// Without a high-resolution counter the standard steady clock serves.
std::chrono::steady_clock::time_point s_SteadyStart;
std::vector<std::chrono::steady_clock::time_point> s_SteadyStack;

double SteadyMilliseconds(std::chrono::steady_clock::duration span) {
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(span).count() * 1e-6;
}

}  // namespace

void Clock::SetSource(const ClockSource* source) {
    s_Source = source ? source : &PlatformSource;
}

void Clock::Init() {
    uint64_t frequency = 0;
    s_CounterEnabled = s_Source->QueryFrequency(&frequency) && frequency != 0;
    if (s_CounterEnabled) {
        s_CountsPerMillisecond = (double)frequency * 0.001;
        if (!s_Source->QueryCounter(&s_CounterStart))
            s_CounterStart = 0;
    }
    else {
        s_SteadyStart = std::chrono::steady_clock::now();
    }
    s_CounterStack.clear();
    s_SteadyStack.clear();
}

double Clock::GetTicks() {
    if (!s_CounterEnabled)
        return SteadyMilliseconds(std::chrono::steady_clock::now() - s_SteadyStart);
    uint64_t counter;
    if (!s_Source->QueryCounter(&counter))
        return 0.0;
    // Signed difference: a counter read before Init gives a negative time
    // rather than an enormous one.
    return (double)(int64_t)(counter - s_CounterStart) / s_CountsPerMillisecond;
}

void Clock::Start() {
    if (s_CounterEnabled)
        s_CounterStack.push_back(GetTicks());
    else
        s_SteadyStack.push_back(std::chrono::steady_clock::now());
}

double Clock::End() {
    if (s_CounterEnabled) {
        if (s_CounterStack.empty())
            return 0.0;
        double start = s_CounterStack.back();
        s_CounterStack.pop_back();
        return GetTicks() - start;
    }
    if (s_SteadyStack.empty())
        return 0.0;
    auto start = s_SteadyStack.back();
    s_SteadyStack.pop_back();
    return SteadyMilliseconds(std::chrono::steady_clock::now() - start);
}

void Clock::Delay(double milliseconds) {
    if (!(milliseconds > 0.0))
        return;
    // Whole milliseconds with the counter, as a millisecond sleep would;
    // nanoseconds in 64 bits otherwise, so long delays do not wrap.
    uint64_t nanoseconds =
        s_CounterEnabled ? (uint64_t)milliseconds * 1000000ull : (uint64_t)(milliseconds * 1000000.0);
    if (nanoseconds > 0)
        s_Source->SleepNanoseconds(nanoseconds);
}
