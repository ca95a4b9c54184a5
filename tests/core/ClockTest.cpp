/*
 * Tests Clock's millisecond ticks, nested Start/End stopwatches and Delay against a FakeClock,
 * which each fixture test installs and TearDown uninstalls. The last test calls Clock::Init
 * instead and only checks that a real 3 ms delay takes at least 3 ms.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "support/FakeClock.h"

namespace {

class ClockTest : public testing::Test {
protected:
    void TearDown() override { FakeClock::Uninstall(); }
};

TEST_F(ClockTest, TicksAreMillisecondsSinceInit) {
    FakeClock::Install();
    FakeClock::AdvanceMs(1234.5);
    EXPECT_DOUBLE_EQ(Clock::GetTicks(), 1234.5);
}

TEST_F(ClockTest, StopwatchesNest) {
    FakeClock::Install();
    Clock::Start();
    FakeClock::AdvanceMs(5);
    Clock::Start();
    FakeClock::AdvanceMs(2);
    EXPECT_DOUBLE_EQ(Clock::End(), 2.0);
    FakeClock::AdvanceMs(1);
    // The outer stopwatch started before every advance: 5 + 2 + 1 = 8 ms.
    EXPECT_DOUBLE_EQ(Clock::End(), 8.0);
}

TEST_F(ClockTest, DelayWithTheCounterSleepsWholeMilliseconds) {
    FakeClock::Install();
    Clock::Delay(2.9);
    Clock::Delay(0.5);
    ASSERT_EQ(FakeClock::Sleeps.size(), 1u);
    // With the counter, 2.9 ms sleeps 2 whole ms, recorded as 2,000,000, and 0.5 ms rounds down to
    // no sleep at all.
    EXPECT_EQ(FakeClock::Sleeps[0], 2000000u);
}

TEST_F(ClockTest, LongDelaysDoNotWrap) {
    for (bool counter : {true, false}) {
        FakeClock::Install(0, counter);
        Clock::Delay(5000.25);
        uint64_t slept = 0;
        for (uint64_t sleep : FakeClock::Sleeps)
            slept += sleep;
        // The counter drops the 0.25 ms fraction (5,000,000,000); without it all 5,000,250,000 are
        // slept, a total past 32 bits either way.
        EXPECT_EQ(slept, counter ? 5000000000u : 5000250000u);
    }
}

TEST(RealClock, AdvancesAndSleeps) {
    Clock::Init();
    double start = Clock::GetTicks();
    Clock::Delay(3);
    EXPECT_GE(Clock::GetTicks() - start, 3.0);
}

}  // namespace
