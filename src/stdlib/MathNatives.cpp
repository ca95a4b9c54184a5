/*
 * Script-callable math functions. Each native checks its argument count and reads its arguments as
 * decimals or integers through the LOCAL helpers. It then hands the work to the engine's Math or
 * Random and wraps the result as a VMValue, returning null when the count check fails. Natives
 * that differ only in the function they apply share a shape (DecimalFunction, IntegerFunction),
 * and the lists at the end bind each shape to its function through FamilyNative. Abs, Min, Max and
 * Clamp compute in float and convert back, so plain integer arguments keep an integer result.
 */
#include "Prelude.h"

#include "stdlib/MathNatives.h"

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Random.h"
#include "script/ScriptManager.h"

namespace {

// ==== shapes shared by many natives ================================================================

// One number in, one decimal out.
VMValue DecimalFunction(int argCount, VMValue* args, uint32_t threadID, float (*function)(float)) {
    // A failed count check ends the call with null before args is read, so args[0] is only touched
    // when exactly one argument was given.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The argument passes through the function as a float and always comes back as a decimal, so
    // Floor(2.7) gives the decimal 2.0, not an integer.
    return DecimalVal(function(LOCAL::GetDecimal(args, 0, threadID)));
}

// One integer in (an angle or a table value), one integer out.
VMValue IntegerFunction(int argCount, VMValue* args, uint32_t threadID, int (*function)(int)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // Whatever the function computes is wrapped as an integer, so this shape never returns a
    // decimal.
    return IntegerVal(function(LOCAL::GetInteger(args, 0, threadID)));
}

// A linked integer does not count: only a value of the integer type itself
// keeps an integer result.
bool ArePlainIntegers(VMValue* args, int count) {
    // Only the first count arguments are checked, and the caller passes the number it read (1 for
    // Abs, 3 for Clamp). A single non-integer among them makes the result a decimal.
    for (int i = 0; i < count; i++) {
        if (!IsInteger(args[i]))
            return false;
    }
    return true;
}

// The float result as an integer when the arguments were all integers.
VMValue NumberResult(float result, bool integer) {
    // Example: Min(3, 7) computes 3.0f and returns the integer 3 through DecimalToInteger, while
    // Min(3, 2.5) returns the decimal 2.5. Integers larger than 16777216 in size can change on the
    // way through float: 16777217 becomes 16777216.
    return integer ? IntegerVal(ScriptManager::DecimalToInteger(result)) : DecimalVal(result);
}

float Floor(float x) {
    return floorf(x);
}

float Ceil(float x) {
    return ceilf(x);
}

// In double, so that 0.49999997 + 0.5 does not round up to 1 first.
float Round(float x) {
    // Floors the magnitude plus 0.5 and then restores the sign: 2.5 gives 3 and -2.5 gives -3. In
    // double, 0.49999997 + 0.5 stays below 1, so it gives 0.
    return (float)copysign(floor(fabs((double)x) + 0.5), (double)x);
}

float Sqrt(float x) {
    return sqrtf(x);
}

float Exp(float x) {
    return expf(x);
}

}  // namespace

// ==== Math =========================================================================================

VMValue Math_Atan(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    // x and y reach Math::Atan in the order the script gave them.
    return DecimalVal(Math::Atan(x, y));
}

VMValue Math_Distance(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    float x1 = LOCAL::GetDecimal(args, 0, threadID);
    float y1 = LOCAL::GetDecimal(args, 1, threadID);
    float x2 = LOCAL::GetDecimal(args, 2, threadID);
    float y2 = LOCAL::GetDecimal(args, 3, threadID);
    return DecimalVal(Math::Distance(x1, y1, x2, y2));
}

VMValue Math_Direction(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    float x1 = LOCAL::GetDecimal(args, 0, threadID);
    float y1 = LOCAL::GetDecimal(args, 1, threadID);
    float x2 = LOCAL::GetDecimal(args, 2, threadID);
    float y2 = LOCAL::GetDecimal(args, 3, threadID);
    // Swapping y1 and y2 turns the downward-growing screen y into an upward one. From (0, 0) to
    // (0, -10) the vector passed is (0, 10), whose angle is pi/2.
    return DecimalVal(Math::Atan(x2 - x1, y1 - y2));
}

VMValue Math_Abs(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The value is read as a decimal even for an integer argument. ArePlainIntegers then picks the
    // result type from the original argument, not from this float.
    float value = LOCAL::GetDecimal(args, 0, threadID);
    return NumberResult(Math::Abs(value), ArePlainIntegers(args, 1));
}

VMValue Math_Min(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float a = LOCAL::GetDecimal(args, 0, threadID);
    float b = LOCAL::GetDecimal(args, 1, threadID);
    return NumberResult(Math::Min(a, b), ArePlainIntegers(args, 2));
}

VMValue Math_Max(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float a = LOCAL::GetDecimal(args, 0, threadID);
    float b = LOCAL::GetDecimal(args, 1, threadID);
    return NumberResult(Math::Max(a, b), ArePlainIntegers(args, 2));
}

VMValue Math_Clamp(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    float value = LOCAL::GetDecimal(args, 0, threadID);
    float low = LOCAL::GetDecimal(args, 1, threadID);
    float high = LOCAL::GetDecimal(args, 2, threadID);
    // The result is an integer only when value, low and high are all plain integers: Clamp(5, 0,
    // 2.5) gives the decimal 2.5.
    return NumberResult(Math::Clamp(value, low, high), ArePlainIntegers(args, 3));
}

VMValue Math_Random(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return DecimalVal(Math::Random());
}

VMValue Math_RandomRange(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float min = LOCAL::GetDecimal(args, 0, threadID);
    float max = LOCAL::GetDecimal(args, 1, threadID);
    return DecimalVal(Math::RandomRange(min, max));
}

VMValue Math_Pow(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float base = LOCAL::GetDecimal(args, 0, threadID);
    float exponent = LOCAL::GetDecimal(args, 1, threadID);
    // powf always yields a decimal, even for integer arguments, so Pow(2, 3) gives 8.0.
    return DecimalVal(powf(base, exponent));
}

// ==== RSDK.Math ====================================================================================

VMValue Math_RadianToInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    double radians = LOCAL::GetDecimal(args, 0, threadID);
    // With 256 steps per half turn the factor is 256/pi: pi/2 radians gives 1.5707963 * 81.487 =
    // 128. The product is formed in double before Math::ToInt32 narrows it.
    return IntegerVal(Math::ToInt32(radians * 81.48733086305042));
}

VMValue Math_IntegerToRadian(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int angle = LOCAL::GetInteger(args, 0, threadID);
    // The inverse factor is pi/256, so the integer 128 gives 1.5707963 radians. The product is
    // computed in double and narrowed to float only at the end.
    return DecimalVal((float)(angle * 0.01227184630308513));
}

VMValue Math_GetRandSeed(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal(Math::RSDK_GetRandSeed());
}

VMValue Math_SetRandSeed(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Math::RSDK_SetRandSeed(LOCAL::GetInteger(args, 0, threadID));
    return NullVal();
}

VMValue Math_RandomInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int min = LOCAL::GetInteger(args, 0, threadID);
    int max = LOCAL::GetInteger(args, 1, threadID);
    return IntegerVal(Math::RSDK_RandomInteger(min, max));
}

VMValue Math_RandomIntegerSeeded(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    // Two arguments pass the at-least check without complaint, but with no seed nothing is drawn
    // and 0 comes back. Arguments past the third are ignored.
    if (argCount < 3)
        return IntegerVal(0);
    int min = LOCAL::GetInteger(args, 0, threadID);
    int max = LOCAL::GetInteger(args, 1, threadID);
    int seed = LOCAL::GetInteger(args, 2, threadID);
    return IntegerVal(Math::RSDK_RandomIntegerSeeded(min, max, seed));
}

// ==== Random =======================================================================================

VMValue Random_SetSeed(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Random::SetSeed(LOCAL::GetInteger(args, 0, threadID));
    return NullVal();
}

VMValue Random_Range(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    float min = LOCAL::GetDecimal(args, 0, threadID);
    float max = LOCAL::GetDecimal(args, 1, threadID);
    return DecimalVal(Random::Range(min, max));
}

// ==== lists ========================================================================================

NativeList MathNativeList() {
    // The table is built once, on the first call. Each FamilyNative entry pairs a shared shape
    // with the function it applies, so Cos is DecimalFunction over Math::Cos.
    static const NativeEntry natives[] = {
        {"Cos", FamilyNative<DecimalFunction, Math::Cos>},
        {"Sin", FamilyNative<DecimalFunction, Math::Sin>},
        {"Tan", FamilyNative<DecimalFunction, Math::Tan>},
        {"Acos", FamilyNative<DecimalFunction, Math::Acos>},
        {"Asin", FamilyNative<DecimalFunction, Math::Asin>},
        {"Atan", Math_Atan},
        {"Distance", Math_Distance},
        {"Direction", Math_Direction},
        {"Abs", Math_Abs},
        {"Min", Math_Min},
        {"Max", Math_Max},
        {"Clamp", Math_Clamp},
        {"Sign", FamilyNative<DecimalFunction, Math::Sign>},
        {"Random", Math_Random},
        {"RandomMax", FamilyNative<DecimalFunction, Math::RandomMax>},
        {"RandomRange", Math_RandomRange},
        {"Floor", FamilyNative<DecimalFunction, Floor>},
        {"Ceil", FamilyNative<DecimalFunction, Ceil>},
        // Half away from zero.
        {"Round", FamilyNative<DecimalFunction, Round>},
        {"Sqrt", FamilyNative<DecimalFunction, Sqrt>},
        {"Pow", Math_Pow},
        {"Exp", FamilyNative<DecimalFunction, Exp>},
    };
    return MakeNativeList(natives);
}

NativeList RSDKMathNativeList() {
    // The table trigonometry takes and returns integers through IntegerFunction.
    // ClearTrigLookupTables and CalculateTrigAngles take no arguments and go through
    // LOCAL::NoArgumentAction.
    static const NativeEntry natives[] = {
        {"ClearTrigLookupTables", FamilyNative<LOCAL::NoArgumentAction, Math::ClearTrigLookupTables>},
        {"CalculateTrigAngles", FamilyNative<LOCAL::NoArgumentAction, Math::CalculateTrigAngles>},
        {"Sin1024", FamilyNative<IntegerFunction, Math::Sin1024>},
        {"Cos1024", FamilyNative<IntegerFunction, Math::Cos1024>},
        {"Tan1024", FamilyNative<IntegerFunction, Math::Tan1024>},
        {"ASin1024", FamilyNative<IntegerFunction, Math::ASin1024>},
        {"ACos1024", FamilyNative<IntegerFunction, Math::ACos1024>},
        {"Sin512", FamilyNative<IntegerFunction, Math::Sin512>},
        {"Cos512", FamilyNative<IntegerFunction, Math::Cos512>},
        {"Tan512", FamilyNative<IntegerFunction, Math::Tan512>},
        {"ASin512", FamilyNative<IntegerFunction, Math::ASin512>},
        {"ACos512", FamilyNative<IntegerFunction, Math::ACos512>},
        {"Sin256", FamilyNative<IntegerFunction, Math::Sin256>},
        {"Cos256", FamilyNative<IntegerFunction, Math::Cos256>},
        {"Tan256", FamilyNative<IntegerFunction, Math::Tan256>},
        {"ASin256", FamilyNative<IntegerFunction, Math::ASin256>},
        {"ACos256", FamilyNative<IntegerFunction, Math::ACos256>},
        {"RadianToInteger", Math_RadianToInteger},
        {"IntegerToRadian", Math_IntegerToRadian},
        {"GetRandSeed", Math_GetRandSeed},
        {"SetRandSeed", Math_SetRandSeed},
        {"RandomInteger", Math_RandomInteger},
        {"RandomIntegerSeeded", Math_RandomIntegerSeeded},
    };
    return MakeNativeList(natives);
}

NativeList RandomNativeList() {
    // Max goes through DecimalFunction, so its one argument is read as a decimal. GetSeed returns
    // Random::Seed through NoArgumentInteger.
    static const NativeEntry natives[] = {
        {"SetSeed", Random_SetSeed},
        {"GetSeed", FamilyNative<LOCAL::NoArgumentInteger, &Random::Seed>},
        {"Max", FamilyNative<DecimalFunction, Random::Max>},
        {"Range", Random_Range},
    };
    return MakeNativeList(natives);
}
