#include "Prelude.h"

#include "core/math/Random.h"

int Random::Seed = Random::DefaultSeed;

namespace {

const double SeedScale = 1.0 / 2147483648.0;

// Advances the seed and returns it as a fraction of 2^31.
double Next() {
    Random::Seed = (int)(((uint32_t)Random::Seed * 1103515245u + 12345u) & 0x7FFFFFFFu);
    return Random::Seed * SeedScale;
}

}  // namespace

void Random::SetSeed(int seed) {
    Seed = seed ? seed : DefaultSeed;
}

float Random::Get() {
    return (float)Next();
}

float Random::Max(float max) {
    return (float)(Next() * max);
}

float Random::Range(float min, float max) {
    // The difference in double precision: wide float ranges stay finite.
    return (float)(min + ((double)max - min) * Next());
}
