#include "Prelude.h"

#include "core/Wait.h"

#include <atomic>

#include "core/Host.h"
#include "platform/PlatformTime.h"

namespace {

// Read by every thread that waits; set at start-up by the script runtime.
std::atomic<Wait::StopTest> s_StopTest{nullptr};

const uint64_t NanosecondsPerMs = 1000000ull;
const uint64_t SliceNs = (uint64_t)Wait::SliceMs * NanosecondsPerMs;

uint64_t NowNs() {
    uint64_t now = 0;
    Platform::QueryPerformanceCounter(&now);
    return now;
}

}  // namespace

void Wait::SetStopTest(StopTest test) {
    s_StopTest = test;
}

bool Wait::QuitRequested() {
    StopTest test = s_StopTest.load();
    if (test)
        return test();
    return Host::QuitRequested();
}

// Time is measured on the monotonic clock, not counted in slices: a slice
// can end early (a signal, a socket that became ready and then was not).
WaitResult Wait::ForSlices(int timeoutMs, SliceFunction slice, void* data) {
    uint64_t start = NowNs();
    for (;;) {
        if (QuitRequested())
            return WaitResult::Quit;
        int ms = SliceMs;
        if (timeoutMs >= 0) {
            uint64_t passed = (NowNs() - start) / NanosecondsPerMs;
            uint64_t left = passed >= (uint64_t)timeoutMs ? 0 : (uint64_t)timeoutMs - passed;
            ms = left < (uint64_t)SliceMs ? (int)left : SliceMs;
        }
        if (slice(data, ms))
            return WaitResult::Ready;
        if (timeoutMs >= 0 && (NowNs() - start) / NanosecondsPerMs >= (uint64_t)timeoutMs)
            return WaitResult::TimedOut;
    }
}

WaitResult Wait::Sleep(double milliseconds) {
    if (!(milliseconds > 0.0))
        return WaitResult::TimedOut;
    // 2^63 ns is some 292 years: far past any sleep a script asks for.
    double nanoseconds = milliseconds * (double)NanosecondsPerMs;
    uint64_t whole = nanoseconds >= 9.2e18 ? (uint64_t)9.2e18 : (uint64_t)nanoseconds;
    return SleepThrough(whole, Platform::SleepNanoseconds);
}

// Counted in slices rather than measured: a test's clock moves only when
// it is slept through.
WaitResult Wait::SleepThrough(uint64_t nanoseconds, void (*sleep)(uint64_t)) {
    for (uint64_t left = nanoseconds; left > 0;) {
        if (QuitRequested())
            return WaitResult::Quit;
        uint64_t slice = left < SliceNs ? left : SliceNs;
        sleep(slice);
        left -= slice;
    }
    return WaitResult::TimedOut;
}

void Wait::ResetState() {
    s_StopTest = nullptr;
}
