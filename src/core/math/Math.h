// Scalar math: float helpers, integer trigonometry from lookup tables, and the
// engine's random sources (the 15-bit C-runtime-style generator behind the
// float randoms, and the RSDK-compatible integer generator).
#ifndef QUERN_CORE_MATH_MATH_H
#define QUERN_CORE_MATH_MATH_H

#include "Prelude.h"

class Math {
public:
    // Largest value Rand returns.
    static constexpr int RandMax = 32767;
    // Pi to the precision of a double.
    static constexpr double Pi = 3.14159265358979323846;

    // Angle tables hold the function value scaled by the table size; the arc
    // tables map i / (size - 1) to an angle in steps of the same turn.
    static int Sin1024LookupTable[1024];
    static int Cos1024LookupTable[1024];
    static int Tan1024LookupTable[1024];
    static int ASin1024LookupTable[1024];
    static int ACos1024LookupTable[1024];
    static int Sin512LookupTable[512];
    static int Cos512LookupTable[512];
    static int Tan512LookupTable[512];
    static int ASin512LookupTable[512];
    static int ACos512LookupTable[512];
    static int Sin256LookupTable[256];
    static int Cos256LookupTable[256];
    static int Tan256LookupTable[256];
    static int ASin256LookupTable[256];
    static int ACos256LookupTable[256];
    // Cleared with the others; nothing fills or reads it.
    static int ArcTan256LookupTable[0x10000];

    // State of the RSDK-compatible integer generator.
    static int randSeed;

    // Seeds Rand with the calendar time, then clears and fills the tables.
    static void Init();
    static void ClearTrigLookupTables();
    // Back to a fresh process's state: empty tables, Rand as if never seeded.
    static void ResetState();
    // Reseeds randSeed from Rand, then fills the fifteen trigonometric tables.
    static void CalculateTrigAngles();

    // ---- 15-bit generator ---------------------------------------------------
    // state = state * 214013 + 2531011; result (state >> 16) & 0x7FFF. Shared
    // by every caller that wants the C runtime's rand(); starts as seed 1.
    static void SeedRand(uint32_t seed);
    static int Rand();

    // ---- float functions ----------------------------------------------------
    static float Cos(float x);
    static float Sin(float x);
    static float Tan(float x);
    // NaN outside -1..1.
    static float Asin(float x);
    static float Acos(float x);
    // Angle of the vector (x, y); exactly 0 when both are 0.
    static float Atan(float x, float y);
    static float Distance(float x1, float y1, float x2, float y2);
    static float Hypot(float a, float b, float c);
    static float Abs(float x);
    static float Max(float a, float b);
    static float Min(float a, float b);
    // v limited to hi, then raised to lo: lo wins when lo > hi, NaN gives lo.
    static float Clamp(float v, float lo, float hi);
    static float Sign(float x);
    // Rand() scaled by 1/32767: 0..1, 0..max, min..max.
    static float Random();
    static float RandomMax(float max);
    static float RandomRange(float min, float max);

    // ---- integer trigonometry -----------------------------------------------
    // Angles wrap to the table size, negative ones too.
    static int Sin1024(int angle);
    static int Cos1024(int angle);
    static int Tan1024(int angle);
    static int Sin512(int angle);
    static int Cos512(int angle);
    static int Tan512(int angle);
    static int Sin256(int angle);
    static int Cos256(int angle);
    static int Tan256(int angle);
    // The entry at v, the negated entry at -v for negative v, and 0 once the
    // magnitude passes the last index.
    static int ASin1024(int v);
    static int ACos1024(int v);
    static int ASin512(int v);
    static int ACos512(int v);
    static int ASin256(int v);
    static int ACos256(int v);

    // Smallest power of two not below n; 0 for n <= 0, and 0x80000000 for
    // n above 2^30.
    static int CeilPOT(int n);

    // ---- RSDK-compatible integer generator ----------------------------------
    static int RSDK_GetRandSeed();
    static void RSDK_SetRandSeed(int seed);
    // Advances randSeed three steps and reduces the value into the bounds,
    // the upper one excluded (the bound itself when they are equal).
    static int RSDK_RandomInteger(int min, int max);
    // The same value RSDK_RandomInteger would give were randSeed equal to
    // seed; randSeed itself is left alone.
    static int RSDK_RandomIntegerSeeded(int min, int max, int seed);

    // ---- conversions --------------------------------------------------------
    // Truncate toward zero. NaN and values outside the target range give the
    // type's minimum, as the x86 conversion instructions do.
    static int32_t ToInt32(double value);
    static int64_t ToInt64(double value);
};

#endif
