// The scripts' Random generator: a 31-bit linear congruential generator with
// its own global seed, independent of the sources in Math.
#ifndef QUERN_CORE_MATH_RANDOM_H
#define QUERN_CORE_MATH_RANDOM_H

#include "Prelude.h"

class Random {
public:
    // Seed used at load and in place of a seed of 0.
    static constexpr int DefaultSeed = 0x738AA0F4;

    static int Seed;

    // Stores seed, or DefaultSeed when seed is 0.
    static void SetSeed(int seed);
    // Each advances Seed to (Seed * 1103515245 + 12345) & 0x7FFFFFFF, then
    // returns Seed / 2^31 scaled: 0..1, 0..max, min..max.
    static float Get();
    static float Max(float max);
    static float Range(float min, float max);
};

#endif
