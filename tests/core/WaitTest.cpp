// The engine's one wait: what it reports, and whose quit request ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Clock.h"
#include "core/Host.h"
#include "core/Wait.h"
#include "support/FakeClock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// s_HostQuit answers the host's quit poll installed in SetUp, while s_ThreadStops is read only
// through the stop test of the second test. Both are atomic because the asker thread writes them
// while the main thread is waiting.
std::atomic<bool> s_HostQuit{false};
std::atomic<bool> s_ThreadStops{false};

class WaitTest : public testing::Test {
protected:
    void SetUp() override {
        // Both flags are file-scope and the first test leaves s_HostQuit set, so each test must
        // start by clearing them.
        s_HostQuit = s_ThreadStops = false;
        Host::SetQuitPoll([] { return s_HostQuit.load(); });
    }
    void TearDown() override {
        // Every hook installed by a test is removed here, so no poll, stop test or fake clock
        // outlives the test that set it up.
        Host::SetQuitPoll(nullptr);
        Wait::SetStopTest(nullptr);
        FakeClock::Uninstall();
    }
};

TEST_F(WaitTest, ReportsWhatEndedIt) {
    int calls = 0;
    // With a timeout of -1 the probe is called until it returns true, and each call is given at
    // most Wait::SliceMs. Here the third call succeeds, so the result is Ready after exactly three
    // calls.
    EXPECT_EQ(Wait::For(-1, [&](int ms) {
                  EXPECT_LE(ms, Wait::SliceMs);
                  return ++calls == 3;
              }),
              WaitResult::Ready);
    EXPECT_EQ(calls, 3);

    // A zero timeout still looks once, without blocking.
    int looked = -1;
    EXPECT_EQ(Wait::For(0, [&](int ms) {
                  looked = ms;
                  return false;
              }),
              WaitResult::TimedOut);
    EXPECT_EQ(looked, 0);

    // The probe sleeps for each slice it is given and never succeeds, so TimedOut can only come
    // after at least 50 ms of real time.
    auto start = SteadyClock::now();
    EXPECT_EQ(Wait::For(50, [](int ms) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                  return false;
              }),
              WaitResult::TimedOut);
    EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(50));

    // The host's quit is already set, so For returns Quit even though the probe would succeed on
    // its first call.
    s_HostQuit = true;
    EXPECT_EQ(Wait::For(-1, [](int) { return true; }), WaitResult::Quit) << "a quitting thread does not wait";
}

// The host's request and the thread's own stop, each ends a wait that
// would otherwise last for good: the slices, the sleeps and the clock's
// delay alike.
TEST_F(WaitTest, AQuitOfTheGameOrOfTheThreadEndsEveryKindOfWait) {
    // The stop test ORs both flags, so setting either one must end each of the waits below.
    Wait::SetStopTest([] { return s_ThreadStops.load() || Host::QuitRequested(); });
    std::atomic<bool>* const sources[] = {&s_HostQuit, &s_ThreadStops};
    const struct {
        const char* Name;
        WaitResult (*Run)();
    } waits[] = {
        {"For", [] {
             return Wait::For(-1, [](int ms) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                 return false;
             });
         }},
        {"Sleep", [] { return Wait::Sleep(3600000.0); }},
        {"Clock::Delay", [] {
             Clock::Init();
             Clock::Delay(3600000.0);
             // Delay returns nothing, so the result is rebuilt from whether a quit was requested.
             return Wait::QuitRequested() ? WaitResult::Quit : WaitResult::TimedOut;
         }},
    };
    for (std::atomic<bool>* source : sources) {
        for (const auto& wait : waits) {
            SCOPED_TRACE(std::string(wait.Name) + (source == &s_HostQuit ? " / host" : " / thread"));
            s_HostQuit = s_ThreadStops = false;
            // The asker sets the chosen flag after 100 ms. Each wait would otherwise run forever
            // or for an hour (3600000 ms), so a Quit within 5 seconds shows that the flag was
            // noticed.
            std::thread asker([source] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                *source = true;
            });
            auto start = SteadyClock::now();
            EXPECT_EQ(wait.Run(), WaitResult::Quit);
            EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(5));
            // The join comes before the flags are reset on the next pass, so a late asker cannot
            // set a flag after that reset.
            asker.join();
        }
    }
}

// A test's clock sleeps no real time: the delay is counted in its slices.
TEST_F(WaitTest, ASleepThroughAnotherClockIsCountedInSlices) {
    FakeClock::Install();
    // FakeClock::Sleeps records nanoseconds, so 45 ms must add up to 45000000 over three recorded
    // sleeps, each no longer than one slice.
    Clock::Delay(45.0);
    uint64_t total = 0;
    for (uint64_t sleep : FakeClock::Sleeps) {
        EXPECT_LE(sleep, (uint64_t)Wait::SliceMs * 1000000u);
        total += sleep;
    }
    EXPECT_EQ(total, 45000000u);
    EXPECT_EQ(FakeClock::Sleeps.size(), 3u);
}

}  // namespace
