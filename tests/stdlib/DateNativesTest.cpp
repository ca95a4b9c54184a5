/*
 * Checks that DateParts splits a 32-bit count of seconds since 1970-01-01 into weekday (Sunday 0),
 * hour, minute, second and a time-of-day bucket, and that Now follows the system clock.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "stdlib/DateNatives.h"

namespace {

// Buckets run morning 0 from 5:00, midday 1 from 12:00, evening 2 from 17:00 and night 3 from
// 21:00 through 4:59; 86400 * 2 + 3661 is two days past Thursday (Saturday, 6) plus 1 h 1 min 1 s.
TEST(DateNativesTest, PartsOfATime) {
    const struct {
        int32_t Time;
        int Weekday, Hour, Minute, Second, TimeOfDay;
    } cases[] = {
        {0, 4, 0, 0, 0, 3},                   // Thursday 1970-01-01, night
        {86400 * 3, 0, 0, 0, 0, 3},           // Sunday
        {86400 * 2 + 3661, 6, 1, 1, 1, 3},    // Saturday 01:01:01
        {4 * 3600 + 3599, 4, 4, 59, 59, 3},   // the last night hour
        {5 * 3600, 4, 5, 0, 0, 0},            // morning from 5
        {11 * 3600 + 3599, 4, 11, 59, 59, 0}, // to 11
        {12 * 3600, 4, 12, 0, 0, 1},          // midday from 12
        {16 * 3600 + 3599, 4, 16, 59, 59, 1},
        {17 * 3600, 4, 17, 0, 0, 2},          // evening from 17
        {20 * 3600 + 3599, 4, 20, 59, 59, 2},
        {21 * 3600, 4, 21, 0, 0, 3},          // night again from 21
        {1700000000, 2, 22, 13, 20, 3},       // Tuesday 2023-11-14 22:13:20
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateParts::Weekday(c.Time), c.Weekday) << c.Time;
        EXPECT_EQ(DateParts::Hour(c.Time), c.Hour) << c.Time;
        EXPECT_EQ(DateParts::Minute(c.Time), c.Minute) << c.Time;
        EXPECT_EQ(DateParts::Second(c.Time), c.Second) << c.Time;
        EXPECT_EQ(DateParts::TimeOfDay(c.Time), c.TimeOfDay) << c.Time;
    }
}

TEST(DateNativesTest, NowIsTheCalendarTimeCutTo32Bits) {
    time_t before = time(nullptr);
    int32_t now = DateParts::Now();
    time_t after = time(nullptr);
    // Bracketing Now between two time() reads, each cut to int32_t, pins it to the truncated
    // calendar time even across a second boundary.
    EXPECT_GE(now, (int32_t)before);
    EXPECT_LE(now, (int32_t)after);
}

}  // namespace
