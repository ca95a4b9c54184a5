/*
 * Holds the engine's scalar math state: the integer trigonometry tables, the 15-bit generator's
 * state (s_RandState) and the RSDK-compatible generator's state (randSeed). Init seeds the 15-bit
 * generator from the clock, clears the tables and refills them. CalculateTrigAngles draws randSeed
 * from that generator, so the RSDK generator's starting point follows the seed. The table readers
 * only index the arrays, so they return 0 while the tables are empty. The float helpers compute in
 * double and round once, and ToInt32 and ToInt64 return the type's minimum for values they cannot
 * convert.
 */
#include "Prelude.h"

#include "core/math/Math.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

int Math::Sin1024LookupTable[1024];
int Math::Cos1024LookupTable[1024];
int Math::Tan1024LookupTable[1024];
int Math::ASin1024LookupTable[1024];
int Math::ACos1024LookupTable[1024];
int Math::Sin512LookupTable[512];
int Math::Cos512LookupTable[512];
int Math::Tan512LookupTable[512];
int Math::ASin512LookupTable[512];
int Math::ACos512LookupTable[512];
int Math::Sin256LookupTable[256];
int Math::Cos256LookupTable[256];
int Math::Tan256LookupTable[256];
int Math::ASin256LookupTable[256];
int Math::ACos256LookupTable[256];
int Math::ArcTan256LookupTable[0x10000];

// Zero until CalculateTrigAngles replaces it with a Rand draw.
int Math::randSeed = 0;

namespace {

// The tables are built with this rounded pi, not the exact one; the overflow
// entries of the tangent tables and the last arc-sine entries depend on it.
const double TablePi = 3.1415927;

// State of the 15-bit generator; 1 until SeedRand runs, and again after ResetState.
uint32_t s_RandState = 1;

// ---- table construction -------------------------------------------------------

// Sine, cosine and tangent of i / size of a turn, scaled by size; the quarter
// points are set exactly afterwards.
void FillAngleTables(int size, int* sine, int* cosine, int* tangent) {
    // The table spans one turn in size steps: for size 1024, i = 256 is a quarter turn, and
    // sine[256] is later set to 1024.
    double step = TablePi / (size / 2);
    tangent[0] = 0;
    for (int i = 1; i < size; i++) {
        double angle = i * step;
        sine[i] = Math::ToInt32(sin(angle) * size);
        cosine[i] = Math::ToInt32(cos(angle) * size);
        // Near the quarter turns tan grows huge, and any product beyond the int range becomes
        // INT32_MIN through ToInt32.
        tangent[i] = Math::ToInt32(tan(angle) * size);
    }
    // sin and cos of the rounded angles are not exactly 0 or 1, so the quarter points are
    // overwritten; this also fills sine[0] and cosine[0], which the loop skips.
    int quarter = size / 4;
    const int cosines[4] = {size, 0, -size, 0};
    const int sines[4] = {0, size, 0, -size};
    for (int q = 0; q < 4; q++) {
        cosine[q * quarter] = cosines[q];
        sine[q * quarter] = sines[q];
    }
}

// Arc sine and arc cosine of i / (size - 1), as angles in size steps per turn.
void FillArcTables(int size, int* arcSine, int* arcCosine) {
    double step = 1.0 / (size - 1);
    // Converts radians into table steps, size / 2 steps for each TablePi.
    double scale = (size / 2) / TablePi;
    arcSine[0] = 0;
    // acos(0) is a quarter turn: 256 steps for size 1024.
    arcCosine[0] = size / 4;
    for (int i = 1; i < size; i++) {
        double x = i * step;
        double s = sqrt(1.0 - x * x);
        // atan2(x, sqrt(1 - x^2)) gives asin x, and at x = 1 it is atan2(1, 0). There, for size
        // 1024, (pi / 2) * 512 / 3.1415927 is just under 256 and truncates to 255.
        arcSine[i] = Math::ToInt32(atan2(x, s) * scale);
        arcCosine[i] = Math::ToInt32(atan2(s, x) * scale);
    }
}

// The 256-step angle tables are halved from every other 512-step entry.
void HalveTable(const int* from512, int* to256) {
    // Sin512[128] = 512 gives Sin256[64] = 256; the shift rounds a negative odd entry down, so -3
    // becomes -2.
    for (int i = 0; i < 256; i++)
        to256[i] = from512[2 * i] >> 1;
}

// The bound check keeps the index inside the table; a negative v reads the entry at -v and negates
// it.
int ReadArcTable(const int* table, int bound, int v) {
    if (v >= 0 && v <= bound)
        return table[v];
    if (v < 0 && v >= -bound)
        return -table[-v];
    return 0;
}

// One step of the RSDK generator's recurrence, in 32-bit wrapping arithmetic.
uint32_t RSDKStep(uint32_t seed) {
    return seed * 1103515245u + 12345u;
}

// Three steps from *seed; the 31-bit value they make, reduced into the bounds.
int RSDKRandom(int min, int max, int* seed) {
    uint32_t s1 = RSDKStep((uint32_t)*seed);
    uint32_t s2 = RSDKStep(s1);
    uint32_t s3 = RSDKStep(s2);
    *seed = (int)s3;
    // The masks and shift keep r within bits 0 to 30, so r lies in 0..2^31 - 1 and the remainder
    // below is never negative.
    int32_t r = ((((int32_t)s1 >> 6) & 0x1FFC00) ^ (((int32_t)s2 >> 16) & 0x7FF)) << 10;
    r ^= ((int32_t)s3 >> 16) & 0x7FF;
    // The difference of two 32-bit bounds needs 33 bits.
    int64_t span = (int64_t)max - min;
    if (span == 0)
        return max;
    // Reversed bounds are allowed: min 10 and max 4 give span -6, low 4 and a result in 4..9.
    int64_t low = span > 0 ? min : max;
    return (int)(low + r % llabs(span));
}

}  // namespace

// ---- set-up -----------------------------------------------------------------------

void Math::Init() {
    // SeedRand must come first, because CalculateTrigAngles draws randSeed from Rand.
    SeedRand((uint32_t)time(nullptr));
    ClearTrigLookupTables();
    CalculateTrigAngles();
}

void Math::ResetState() {
    // The tables are left empty, so the integer trig functions read 0 until CalculateTrigAngles
    // runs again; the clear also zeroes randSeed.
    ClearTrigLookupTables();
    s_RandState = 1;
}

void Math::ClearTrigLookupTables() {
    // tables and sizes are parallel arrays and must stay in the same order.
    int* tables[] = {
        Sin1024LookupTable, Cos1024LookupTable, Tan1024LookupTable, ASin1024LookupTable, ACos1024LookupTable,
        Sin512LookupTable,  Cos512LookupTable,  Tan512LookupTable,  ASin512LookupTable,  ACos512LookupTable,
        Sin256LookupTable,  Cos256LookupTable,  Tan256LookupTable,  ASin256LookupTable,  ACos256LookupTable,
    };
    const size_t sizes[] = {1024, 1024, 1024, 1024, 1024, 512, 512, 512, 512, 512, 256, 256, 256, 256, 256};
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); i++)
        memset(tables[i], 0, sizes[i] * sizeof(int));
    memset(ArcTan256LookupTable, 0, sizeof(ArcTan256LookupTable));
    // Zeroed here, so CalculateTrigAngles must run after the clear for its randSeed to survive.
    randSeed = 0;
}

void Math::CalculateTrigAngles() {
    randSeed = Rand();
    FillAngleTables(1024, Sin1024LookupTable, Cos1024LookupTable, Tan1024LookupTable);
    FillArcTables(1024, ASin1024LookupTable, ACos1024LookupTable);
    FillAngleTables(512, Sin512LookupTable, Cos512LookupTable, Tan512LookupTable);
    FillArcTables(512, ASin512LookupTable, ACos512LookupTable);
    HalveTable(Sin512LookupTable, Sin256LookupTable);
    HalveTable(Cos512LookupTable, Cos256LookupTable);
    HalveTable(Tan512LookupTable, Tan256LookupTable);
    FillArcTables(256, ASin256LookupTable, ACos256LookupTable);
}

// ---- 15-bit generator -----------------------------------------------------------

void Math::SeedRand(uint32_t seed) {
    s_RandState = seed;
}

int Math::Rand() {
    // Unsigned arithmetic wraps modulo 2^32 by definition.
    s_RandState = s_RandState * 214013u + 2531011u;
    // Bits 16 to 30 of the state, giving 0..32767.
    return (int)((s_RandState >> 16) & 0x7FFF);
}

// ---- float functions ------------------------------------------------------------

float Math::Cos(float x) {
    return (float)cos((double)x);
}

float Math::Sin(float x) {
    return (float)sin((double)x);
}

float Math::Tan(float x) {
    return (float)tan((double)x);
}

float Math::Asin(float x) {
    double d = x;
    // Written with atan2, so x = 1 becomes atan2(1, 0) with no division.
    return (float)atan2(d, sqrt(1.0 - d * d));
}

float Math::Acos(float x) {
    double d = x;
    return (float)atan2(sqrt(1.0 - d * d), d);
}

float Math::Atan(float x, float y) {
    // atan2 gives pi or -0 for some signed zeros; the origin has angle 0.
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    // atan2 takes y first, while this method's parameters are (x, y).
    return (float)atan2((double)y, (double)x);
}

float Math::Distance(float x1, float y1, float x2, float y2) {
    // Squaring in double keeps large float differences from overflowing: a difference of 1e30
    // squares to 1e60, beyond float's range.
    double dx = (double)x2 - x1;
    double dy = (double)y2 - y1;
    return (float)sqrt(dx * dx + dy * dy);
}

float Math::Hypot(float a, float b, float c) {
    double da = a, db = b, dc = c;
    return (float)sqrt(da * da + db * db + dc * dc);
}

float Math::Abs(float x) {
    return fabsf(x);
}

float Math::Max(float a, float b) {
    // A NaN makes the comparison false and returns a, so Max(NaN, 1) is NaN but Max(1, NaN) is 1.
    return a < b ? b : a;
}

float Math::Min(float a, float b) {
    // As in Max, a NaN makes the comparison false and returns a.
    return a > b ? b : a;
}

float Math::Clamp(float v, float lo, float hi) {
    // Written with ">" so that a NaN fails both tests and comes out as lo.
    if (v > hi)
        v = hi;
    return v > lo ? v : lo;
}

float Math::Sign(float x) {
    if (x < 0.0f)
        return -1.0f;
    // NaN fails both tests and gives 0.
    return x > 0.0f ? 1.0f : 0.0f;
}

namespace {

// Maps Rand's 0..32767 onto 0..1.
const float RandScale = 1.0f / 32767.0f;

}  // namespace

float Math::Random() {
    return (float)Rand() * RandScale;
}

float Math::RandomMax(float max) {
    // max is scaled in double before it is multiplied by Rand, so RandomMax(10) spans 0..10.
    return (float)(Rand() * ((double)max * RandScale));
}

float Math::RandomRange(float min, float max) {
    // The difference in double precision: wide float ranges stay finite.
    double span = (double)max - min;
    // min 2, max 4 and Rand 32767 give 2 + 2 = 4, and Rand 0 gives min.
    return (float)(min + span * RandScale * Rand());
}

// ---- integer trigonometry -----------------------------------------------------

int Math::Sin1024(int angle) {
    // The mask works on two's-complement values: -1 & 1023 is 1023, the last step before a full
    // turn.
    return Sin1024LookupTable[angle & 1023];
}

int Math::Cos1024(int angle) {
    return Cos1024LookupTable[angle & 1023];
}

int Math::Tan1024(int angle) {
    return Tan1024LookupTable[angle & 1023];
}

int Math::Sin512(int angle) {
    return Sin512LookupTable[angle & 511];
}

int Math::Cos512(int angle) {
    return Cos512LookupTable[angle & 511];
}

int Math::Tan512(int angle) {
    return Tan512LookupTable[angle & 511];
}

int Math::Sin256(int angle) {
    return Sin256LookupTable[angle & 255];
}

int Math::Cos256(int angle) {
    return Cos256LookupTable[angle & 255];
}

int Math::Tan256(int angle) {
    return Tan256LookupTable[angle & 255];
}

int Math::ASin1024(int v) {
    return ReadArcTable(ASin1024LookupTable, 1023, v);
}

int Math::ACos1024(int v) {
    return ReadArcTable(ACos1024LookupTable, 1023, v);
}

int Math::ASin512(int v) {
    return ReadArcTable(ASin512LookupTable, 511, v);
}

int Math::ACos512(int v) {
    return ReadArcTable(ACos512LookupTable, 511, v);
}

int Math::ASin256(int v) {
    return ReadArcTable(ASin256LookupTable, 255, v);
}

int Math::ACos256(int v) {
    return ReadArcTable(ACos256LookupTable, 255, v);
}

int Math::CeilPOT(int n) {
    if (n <= 0)
        return 0;
    // Subtracting 1 first keeps exact powers unchanged, and the shifts copy the top set bit into
    // every lower bit. For n = 5, v = 4 (100b) becomes 7 (111b) and the result is 8; n = 1 gives v
    // = 0 and the result 1.
    int32_t v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // Adding in unsigned avoids signed overflow when v is 0x7FFFFFFF.
    return (int)((uint32_t)v + 1u);
}

// ---- RSDK-compatible generator --------------------------------------------------

int Math::RSDK_GetRandSeed() {
    return randSeed;
}

void Math::RSDK_SetRandSeed(int seed) {
    randSeed = seed;
}

int Math::RSDK_RandomInteger(int min, int max) {
    // Passes the address of the shared state, which RSDKRandom advances in place.
    return RSDKRandom(min, max, &randSeed);
}

int Math::RSDK_RandomIntegerSeeded(int min, int max, int seed) {
    // seed is this call's own copy, so the advanced state is thrown away.
    return RSDKRandom(min, max, &seed);
}

// ---- conversions ----------------------------------------------------------------

int32_t Math::ToInt32(double value) {
    // The open bounds admit every value that truncates into range: -2147483648.9 truncates to
    // INT32_MIN and 2147483647.9 to INT32_MAX. NaN fails the comparison.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return (int32_t)value;
}

int64_t Math::ToInt64(double value) {
    // -2^63 itself converts exactly; everything from 2^63 up is out of range.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return (int64_t)value;
}
