/*
 * Checks the engine's Math module against values built here from the defining formulas. It covers
 * the integer trig lookup tables at sizes 1024, 512 and 256, the classic rand() recurrence, the
 * separate RSDK generator, the float helpers, power-of-two rounding and float-to-int conversion.
 * ReferenceTables rebuilds every table entry independently, and the Functions array lets one loop
 * walk all three sizes. The tables and both seeds are global state, so most tests call Math::Init
 * or reseed first. The clearing and refilling tests depend on the order of Seed, Clear and
 * Calculate calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "core/math/Math.h"

namespace {

// ---- reference tables, straight from the defining formulas -----------------

const double P = 3.1415927;

// Truncates toward zero like a cast. NaN and anything whose truncation falls outside int become
// INT_MIN, so tangent entries that blow up near quarter turns have a defined value.
int Truncate(double v) {
    // The bounds are 2^31 and -2^31-1. For example, -2147483648.9 still truncates to a valid
    // INT_MIN, while 2147483648.0 is rejected.
    if (std::isnan(v) || v >= 2147483648.0 || v <= -2147483649.0)
        return INT_MIN;
    return (int)v;
}

// Five parallel tables of n entries each. Trig tables are indexed by angle, arc tables by
// argument.
struct TableSet {
    std::vector<int> sine, cosine, tangent, arcSine, arcCosine;
};

// Index i is the angle i*2P/n, so n entries span one full turn and sine, cosine and tangent are
// scaled by n. Arc tables take x = i/(n-1) and give angles in the same units, so a quarter turn is
// n/4.
TableSet ReferenceTables(int n) {
    TableSet t;
    t.sine.assign(n, 0);
    t.cosine.assign(n, 0);
    t.tangent.assign(n, 0);
    t.arcSine.assign(n, 0);
    t.arcCosine.assign(n, 0);
    // Index 0 is skipped by the loop. Arc cosine of 0 is a quarter turn (256 for n = 1024), while
    // arc sine of 0 stays 0 from assign.
    t.arcCosine[0] = n / 4;
    for (int i = 1; i < n; i++) {
        double angle = i * (P / (n / 2.0));
        t.sine[i] = Truncate(std::sin(angle) * (double)n);
        t.cosine[i] = Truncate(std::cos(angle) * (double)n);
        t.tangent[i] = Truncate(std::tan(angle) * (double)n);
        // x runs from 1/(n-1) up to about 1 at the last index.
        double x = i * (1.0 / (n - 1));
        double s = std::sqrt(1 - x * x);
        // For n = 1024 and i = 1023, atan2(1, 0) is pi/2, times 512/P. Because P exceeds pi, the
        // product lands just under 256 and truncates to 255.
        t.arcSine[i] = Truncate(std::atan2(x, s) * ((n / 2.0) / P));
        t.arcCosine[i] = Truncate(std::atan2(s, x) * ((n / 2.0) / P));
    }
    // The four axis angles are pinned to exact sine and cosine values. Tangent entries there keep
    // whatever Truncate produced.
    int q = n / 4;
    t.cosine[0] = n, t.cosine[q] = 0, t.cosine[2 * q] = -n, t.cosine[3 * q] = 0;
    t.sine[0] = 0, t.sine[q] = n, t.sine[2 * q] = 0, t.sine[3 * q] = -n;
    return t;
}

// The size-256 sine, cosine and tangent come from every even index of the 512 table, halved by a
// right shift that rounds down (-3 becomes -2). The arc tables come straight from a size-256
// build.
TableSet ReferenceTables256() {
    TableSet half = ReferenceTables(512);
    TableSet arcs = ReferenceTables(256);
    TableSet t = arcs;
    for (int i = 0; i < 256; i++) {
        t.sine[i] = half.sine[2 * i] >> 1;
        t.cosine[i] = half.cosine[2 * i] >> 1;
        t.tangent[i] = half.tangent[2 * i] >> 1;
    }
    return t;
}

// Groups one table size with its five accessors and two raw table pointers, so each test loop
// covers every size the same way.
struct TableFunctions {
    int size;
    int (*sine)(int), (*cosine)(int), (*tangent)(int), (*arcSine)(int), (*arcCosine)(int);
    const int *sineTable, *arcCosineTable;
};

const TableFunctions Functions[] = {
    {1024, Math::Sin1024, Math::Cos1024, Math::Tan1024, Math::ASin1024, Math::ACos1024, Math::Sin1024LookupTable,
     Math::ACos1024LookupTable},
    {512, Math::Sin512, Math::Cos512, Math::Tan512, Math::ASin512, Math::ACos512, Math::Sin512LookupTable,
     Math::ACos512LookupTable},
    {256, Math::Sin256, Math::Cos256, Math::Tan256, Math::ASin256, Math::ACos256, Math::Sin256LookupTable,
     Math::ACos256LookupTable},
};

TEST(Math, TrigTablesMatchIndependentComputationAtEveryEntry) {
    // Init fills the global tables, so the result does not depend on which test ran before.
    Math::Init();
    for (const TableFunctions& f : Functions) {
        // Size 256 needs the derived builder; the direct formula gives different halving.
        TableSet expected = f.size == 256 ? ReferenceTables256() : ReferenceTables(f.size);
        for (int i = 0; i < f.size; i++) {
            SCOPED_TRACE(testing::Message() << "size " << f.size << " index " << i);
            ASSERT_EQ(f.sine(i), expected.sine[i]);
            ASSERT_EQ(f.cosine(i), expected.cosine[i]);
            ASSERT_EQ(f.tangent(i), expected.tangent[i]);
            ASSERT_EQ(f.arcSine(i), expected.arcSine[i]);
            ASSERT_EQ(f.arcCosine(i), expected.arcCosine[i]);
            // The raw arrays are compared too, not only the accessors that read them.
            ASSERT_EQ(f.sineTable[i], expected.sine[i]);
            ASSERT_EQ(f.arcCosineTable[i], expected.arcCosine[i]);
        }
    }
}

// Spot checks for small sine steps, tangent around and at the quarter turns, arc extremes and the
// axis angles, written as literal expected values.
TEST(Math, TrigTablesHoldTheKnownOverflowAndQuarterEntries) {
    Math::Init();
    struct Case {
        int (*function)(int);
        int argument;
        int expected;
    } cases[] = {
        {Math::Sin1024, 1, 6},          {Math::Sin1024, 2, 12},         {Math::Sin1024, 3, 18},
        {Math::Sin1024, 4, 25},         {Math::Tan1024, 128, 1024},     {Math::Tan1024, 255, 166884},
        {Math::Tan1024, 257, -166883},  {Math::Tan1024, 256, INT_MIN},  {Math::Tan1024, 768, INT_MIN},
        {Math::Tan512, 128, INT_MIN},   {Math::Tan512, 384, INT_MIN},   {Math::Tan256, 64, -1073741824},
        {Math::Tan256, 192, -1073741824}, {Math::ASin1024, 1, 0},       {Math::ASin1024, 1023, 255},
        {Math::ACos1024, 1, 255},       {Math::ACos1024, 0, 256},       {Math::ASin512, 511, 127},
        {Math::ASin256, 255, 63},       {Math::ACos512, 0, 128},        {Math::ACos256, 0, 64},
        {Math::Cos1024, 0, 1024},       {Math::Cos1024, 256, 0},        {Math::Cos1024, 512, -1024},
        {Math::Cos1024, 768, 0},        {Math::Sin1024, 256, 1024},     {Math::Sin1024, 512, 0},
        {Math::Sin1024, 768, -1024},    {Math::Cos512, 256, -512},      {Math::Sin512, 384, -512},
        {Math::Cos256, 0, 256},         {Math::Sin256, 64, 256},        {Math::Sin256, 192, -256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.argument), c.expected) << "argument " << c.argument;
}

// Angle accessors wrap their argument to the table size, consistent with keeping its low bits:
// -256 reads 768 at size 1024, INT_MIN reads 0, and INT_MAX reads 255 at size 256. Arc functions
// are odd: a negative argument gives the negated result for its magnitude.
TEST(Math, TableReadsWrapAnglesAndMirrorArcArguments) {
    Math::Init();
    struct Case {
        int (*function)(int);
        int argument;
        int (*sameAs)(int);
        int sameArgument;
        // 1 for a plain wrapped read, -1 for a mirrored arc read.
        int negate;
    } cases[] = {
        {Math::Sin1024, -256, Math::Sin1024, 768, 1},   {Math::Cos256, 256, Math::Cos256, 0, 1},
        {Math::Tan512, -1, Math::Tan512, 511, 1},       {Math::Cos1024, INT_MIN, Math::Cos1024, 0, 1},
        {Math::Sin256, INT_MAX, Math::Sin256, 255, 1},  {Math::ASin1024, -1023, Math::ASin1024, 1023, -1},
        {Math::ACos1024, -1, Math::ACos1024, 1, -1},    {Math::ACos512, -511, Math::ACos512, 511, -1},
        {Math::ASin256, -100, Math::ASin256, 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.argument), c.negate * c.sameAs(c.sameArgument)) << "argument " << c.argument;
    // Pins the sign of one wrapped and two mirrored results, since the table check alone would
    // pass with both sides zero.
    EXPECT_EQ(Math::Sin1024(-256), -1024);
    EXPECT_EQ(Math::ASin1024(-1023), -255);
    EXPECT_EQ(Math::ACos1024(-1), -255);
    // Arc arguments whose magnitude reaches the table size return 0 rather than reading past the
    // table.
    for (int outside : {1024, -1024, -2000, INT_MIN, INT_MAX})
        EXPECT_EQ(Math::ASin1024(outside), 0) << outside;
    for (int outside : {512, 600, -512})
        EXPECT_EQ(Math::ACos512(outside), 0) << outside;
    EXPECT_EQ(Math::ASin256(256), 0);
}

TEST(Math, ClearingTheTablesZeroesEveryReadAndTheSeed) {
    Math::Init();
    // A nonzero entry is planted first so the zero check after clearing proves something. This
    // table is not part of Functions.
    Math::ArcTan256LookupTable[100] = 7;
    // Clearing also resets the RSDK seed to 0.
    Math::ClearTrigLookupTables();
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 0);
    EXPECT_EQ(Math::ArcTan256LookupTable[100], 0);
    for (const TableFunctions& f : Functions) {
        // Starts below zero so the mirrored negative arc arguments are covered too.
        for (int i = -f.size + 1; i < f.size; i++) {
            ASSERT_EQ(f.sine(i) | f.cosine(i) | f.tangent(i) | f.arcSine(i) | f.arcCosine(i), 0)
                << "size " << f.size << " index " << i;
        }
    }
}

// Refilling consumes exactly one Rand value for the RSDK seed. With seed 1 that value is 41, and
// Rand continues with 18467.
TEST(Math, FillingTheTablesReseedsFromRand) {
    Math::SeedRand(1);
    Math::ClearTrigLookupTables();
    Math::CalculateTrigAngles();
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 41);  // the first value for seed 1
    EXPECT_EQ(Math::Rand(), 18467);
    EXPECT_EQ(Math::Cos1024(0), 1024);
}

// ---- random sources ----------------------------------------------------------------

TEST(Math, RandFollowsTheClassicRecurrence) {
    // The C runtime's well-known rand() output for seed 1, and the
    // sequence it makes before any seeding.
    const int seedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1)
            Math::SeedRand(1);
        for (int expected : seedOne)
            EXPECT_EQ(Math::Rand(), expected);
    }
    // An independent copy of the recurrence: state = state*214013 + 2531011 mod 2^32, returning
    // bits 16 to 30. With state 1 the next state is 2745024, and 2745024 >> 16 = 41, the first
    // value in the table above.
    uint32_t state = 0xDEADBEEF;
    Math::SeedRand(state);
    for (int i = 0; i < 1000; i++) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(Math::Rand(), (int)((state >> 16) & 0x7FFF));
    }
}

// Init's time(nullptr) call falls between these two reads, so its seed is one of the seconds in
// the window.
TEST(Math, InitSeedsRandWithTheCalendarTime) {
    time_t before = time(nullptr);
    Math::Init();
    time_t after = time(nullptr);
    int afterInit[4];
    for (int& value : afterInit)
        value = Math::Rand();
    bool matched = false;
    for (time_t t = before; t <= after && !matched; t++) {
        Math::SeedRand((uint32_t)t);
        // Init seeds Rand with the time and then draws one value as the RSDK seed. A candidate
        // second matches only if that draw equals the stored seed and the next four draws equal
        // what the test read.
        matched = Math::Rand() == Math::RSDK_GetRandSeed();
        for (int value : afterInit)
            matched = matched && Math::Rand() == value;
    }
    EXPECT_TRUE(matched);
}

// The final seed checks that each call advances the generator exactly once, in addition to
// checking the values.
TEST(Math, RsdkGeneratorReproducesKnownSequences) {
    // Values computed independently (Python, arbitrary-precision integers).
    struct Case {
        int seed, min, max;
        std::vector<int> values;
        int finalSeed;
    } cases[] = {
        {0, 0, 100, {8, 3, 82, 0, 27, 81, 40, 3}, 1538207304},
        {123456789, -1000, 1000, {752, 783, 274, -823, -333, -990}, 1059748875},
        {-5, INT_MIN, INT_MAX, {-233129841, -2075257135, -365484168, -725175124, -1282106156, -53319400}, 1226340833},
    };
    for (const Case& c : cases) {
        Math::RSDK_SetRandSeed(c.seed);
        for (int expected : c.values)
            EXPECT_EQ(Math::RSDK_RandomInteger(c.min, c.max), expected) << "seed " << c.seed;
        EXPECT_EQ(Math::RSDK_GetRandSeed(), c.finalSeed);
    }
}

TEST(Math, RsdkRangesCoverEqualReversedAndFullBounds) {
    Math::RSDK_SetRandSeed(77);
    // Equal bounds return that bound but still advance the seed three times, as the loop below
    // replays with the RSDK multiplier and increment.
    EXPECT_EQ(Math::RSDK_RandomInteger(5, 5), 5);
    uint32_t seed = 77;
    for (int i = 0; i < 3; i++)
        seed = seed * 1103515245u + 12345u;
    EXPECT_EQ(Math::RSDK_GetRandSeed(), (int)seed);

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; i++) {
        // Reversed bounds act as the range 0 to 9. The upper value is never produced, and both
        // ends must appear in 2000 draws.
        int v = Math::RSDK_RandomInteger(10, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        sawLow |= v == 0;
        sawHigh |= v == 9;
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // A span wider than 31 bits must not wrap into a narrower one: in 32 bits
    // this span would be 294967296 and every value would stay below -1.7e9.
    bool sawPositive = false;
    for (int i = 0; i < 200; i++) {
        // Every value stays below the upper bound, and some must be positive.
        int v = Math::RSDK_RandomInteger(-2000000000, 2000000000);
        ASSERT_LT(v, 2000000000);
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawPositive);
}

// The seeded variant returns what RandomInteger would give after setting that seed, while the
// global seed stays at 999.
TEST(Math, SeededRsdkValueMatchesTheGeneratorWithoutTouchingItsSeed) {
    Math::RSDK_SetRandSeed(999);
    const int seeds[] = {0, 123456789, -5, INT_MIN};
    for (int seed : seeds) {
        for (auto bounds : {std::pair<int, int>{0, 100}, {50, -50}, {INT_MIN, INT_MAX}, {3, 3}}) {
            int value = Math::RSDK_RandomIntegerSeeded(bounds.first, bounds.second, seed);
            EXPECT_EQ(Math::RSDK_GetRandSeed(), 999);
            // Replays the same draw through the global generator, then restores 999 so the next
            // iteration's untouched-seed check is meaningful.
            Math::RSDK_SetRandSeed(seed);
            EXPECT_EQ(value, Math::RSDK_RandomInteger(bounds.first, bounds.second));
            Math::RSDK_SetRandSeed(999);
        }
    }
}

// Random is Rand() times 1/32767, so 32767 maps to exactly 1. RandomMax and RandomRange use the
// next two Rand values from the same sequence.
TEST(Math, FloatRandomsScaleRand) {
    const float scale = 1.0f / 32767.0f;
    Math::SeedRand(1);
    // Compared exactly, since the product is fully determined; the scaled forms allow float
    // rounding.
    EXPECT_EQ(Math::Random(), 41 * scale);
    EXPECT_FLOAT_EQ(Math::RandomMax(2.0f), 18467 * (2.0f * scale));
    EXPECT_FLOAT_EQ(Math::RandomRange(-1.0f, 1.0f), -1.0f + 2.0f * scale * 6334);
    Math::SeedRand(1);
    for (int i = 0; i < 1000; i++) {
        float v = Math::Random();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    // The widest float range stays finite.
    float max = std::numeric_limits<float>::max();
    // Here max - (-max) overflows float, so a result formed as min + (max - min) * r would be
    // infinite. The check rejects that.
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(std::isfinite(Math::RandomRange(-max, max)));
}

// ---- float functions ---------------------------------------------------------------

TEST(Math, FloatFunctionsFollowTheirDefinitions) {
    // Atan takes x first, then y: Atan(-1, 0) is pi and Atan(1, -1) is -pi/4. When Clamp's low
    // bound exceeds its high bound, the low bound wins, and NaN clamps to the low bound. Distance
    // and Hypot use the 3-4-5 and 2-3-6-7 right triangles.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float actual;
        float expected;
    } cases[] = {
        {"Atan(0, 0)", Math::Atan(0, 0), 0},
        {"Atan(-0, -0)", Math::Atan(-0.0f, -0.0f), 0},
        {"Atan(0, 1)", Math::Atan(0, 1), (float)(Math::Pi / 2)},
        {"Atan(-1, 0)", Math::Atan(-1, 0), (float)Math::Pi},
        {"Atan(1, -1)", Math::Atan(1, -1), (float)(-Math::Pi / 4)},
        {"Asin(1)", Math::Asin(1), (float)(Math::Pi / 2)},
        {"Acos(-1)", Math::Acos(-1), (float)Math::Pi},
        {"Acos(0.5)", Math::Acos(0.5f), (float)(Math::Pi / 3)},
        {"Clamp(5, 10, 0)", Math::Clamp(5, 10, 0), 10},
        {"Clamp(NaN, 0, 1)", Math::Clamp(nan, 0, 1), 0},
        {"Clamp(2, 0, 1)", Math::Clamp(2, 0, 1), 1},
        {"Clamp(-2, 0, 1)", Math::Clamp(-2, 0, 1), 0},
        {"Clamp(0.5, 0, 1)", Math::Clamp(0.5f, 0, 1), 0.5f},
        {"Max(1, 2)", Math::Max(1, 2), 2},
        {"Min(1, 2)", Math::Min(1, 2), 1},
        {"Abs(-3)", Math::Abs(-3), 3},
        {"Sign(-2)", Math::Sign(-2), -1},
        {"Sign(0)", Math::Sign(0), 0},
        {"Sign(3)", Math::Sign(3), 1},
        {"Sign(NaN)", Math::Sign(nan), 0},
        {"Distance", Math::Distance(1, 1, 4, 5), 5},
        {"Hypot", Math::Hypot(2, 3, 6), 7},
        {"Sin", Math::Sin(0.5f), (float)std::sin(0.5)},
        {"Cos", Math::Cos(0.5f), (float)std::cos(0.5)},
        {"Tan", Math::Tan(0.5f), (float)std::tan(0.5)},
    };
    // Exact equality, so the float functions must match the double result rounded once.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_TRUE(std::isnan(Math::Asin(1.5f)));
    EXPECT_TRUE(std::isnan(Math::Acos(-1.01f)));
    // Min and Max return their first argument unless the second beats it.
    EXPECT_TRUE(std::isnan(Math::Max(nan, 1)));
    EXPECT_EQ(Math::Max(1, nan), 1);
}

// Rounds up to the next power of two. Zero and negatives give 0. Above 2^30 the next power, 2^31,
// does not fit in int and comes out as INT_MIN.
TEST(Math, CeilPOT) {
    const int cases[][2] = {
        {0, 0},       {1, 1},          {2, 2},          {3, 4},       {5, 8},
        {64, 64},     {1025, 2048},    {1 << 30, 1 << 30}, {(1 << 30) + 1, INT_MIN},
        {INT_MAX, INT_MIN}, {-1, 0},   {-64, 0},        {INT_MIN, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(Math::CeilPOT(c[0]), c[1]) << c[0];
}

// The same rule as Truncate above: values that truncate into range are kept, and NaN or
// out-of-range values give the type's minimum. -2^63 is itself representable, so both 64-bit
// bounds map to INT64_MIN.
TEST(Math, ConversionsTruncateAndSendTheUnrepresentableToTheMinimum) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Math::ToInt32(-1.9), -1);
    EXPECT_EQ(Math::ToInt32(2147483647.9), INT_MAX);
    EXPECT_EQ(Math::ToInt32(-2147483648.9), INT_MIN);
    EXPECT_EQ(Math::ToInt32(2147483648.0), INT_MIN);
    EXPECT_EQ(Math::ToInt32(nan), INT_MIN);
    EXPECT_EQ(Math::ToInt64(-2.5), -2);
    EXPECT_EQ(Math::ToInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Math::ToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Math::ToInt64(nan), INT64_MIN);
}

}  // namespace
