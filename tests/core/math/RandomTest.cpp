/*
 * Checks Random, a global generator whose 31-bit seed advances by one linear congruential step on
 * every draw, and the floats derived from that seed. All tests share the static Seed, so the first
 * test must run before anything else draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/math/Random.h"

namespace {

TEST(Random, ReproducesTheKnownSeedSequence) {
    // Seeds after each step from the load-time seed, computed independently
    // (Python, arbitrary-precision integers).
    const int seeds[] = {1607012381, 1592976018, 1029645411, 1714083936, 1215009049, 777557470};
    EXPECT_EQ(Random::Seed, 0x738AA0F4);
    EXPECT_EQ(Random::Get(), (float)(seeds[0] / 2147483648.0));
    EXPECT_EQ(Random::Seed, seeds[0]);
    // Max scales the next draw by its bound, and Range maps the draw after that to lo + (hi −
    // lo)·draw.
    EXPECT_EQ(Random::Max(10.0f), (float)(seeds[1] / 2147483648.0 * 10.0));
    EXPECT_EQ(Random::Range(-4.0f, 4.0f), (float)(-4.0 + 8.0 * seeds[2] / 2147483648.0));
    for (int i = 3; i < 6; i++) {
        Random::Get();
        EXPECT_EQ(Random::Seed, seeds[i]);
    }
}

TEST(Random, FollowsItsRecurrenceFromAnySeed) {
    for (int start : {1, -1, 12345, std::numeric_limits<int>::min()}) {
        Random::SetSeed(start);
        uint32_t seed = (uint32_t)start;
        for (int i = 0; i < 500; i++) {
            // The product wraps at 32 bits and the mask keeps 31 bits. From INT_MIN the first seed
            // is 12345, because 0x80000000 times an odd number stays 0x80000000 modulo 2^32.
            seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
            float v = Random::Get();
            ASSERT_EQ(Random::Seed, (int)seed);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
    }
}

TEST(Random, SeedZeroMeansTheDefaultSeed) {
    Random::SetSeed(0);
    EXPECT_EQ(Random::Seed, Random::DefaultSeed);
    float fromZero = Random::Max(1);
    Random::SetSeed(0x738AA0F4);
    EXPECT_EQ(Random::Max(1), fromZero);
}

TEST(Random, WideRangesStayFinite) {
    // The width of this range, 2·FLT_MAX, overflows float, yet every result must still be finite.
    float max = std::numeric_limits<float>::max();
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(std::isfinite(Random::Range(-max, max)));
}

}  // namespace
