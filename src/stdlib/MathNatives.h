// The arithmetic classes: Math (32-bit float functions and the 15-bit
// random source), the Math class of the RSDK namespace (lookup-table
// trigonometry, integer angles and the RSDK integer generator) and Random
// (a seeded 31-bit generator of decimals). The computations are the
// engine's Math and Random; the natives choose argument and result types.
#ifndef QUERN_STDLIB_MATH_NATIVES_H
#define QUERN_STDLIB_MATH_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- Math --------------------------------------------------------------------------------
// (x, y): the angle of the vector (x, y), -pi..pi.
VMValue Math_Atan(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Distance(int argCount, VMValue* args, uint32_t threadID);
// (x1, y1, x2, y2): the angle towards the second point, y growing downwards.
VMValue Math_Direction(int argCount, VMValue* args, uint32_t threadID);
// Abs, Min, Max and Clamp give an integer when every argument is a plain
// integer, else a decimal; both are computed through 32-bit floats.
VMValue Math_Abs(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Min(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Max(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Clamp(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Random(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_RandomRange(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_Pow(int argCount, VMValue* args, uint32_t threadID);

// ---- RSDK.Math ------------------------------------------------------------------------------
// 256 steps per half turn.
VMValue Math_RadianToInteger(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_IntegerToRadian(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_GetRandSeed(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_SetRandSeed(int argCount, VMValue* args, uint32_t threadID);
VMValue Math_RandomInteger(int argCount, VMValue* args, uint32_t threadID);
// (min, max, seed): without the seed, 0 and nothing else.
VMValue Math_RandomIntegerSeeded(int argCount, VMValue* args, uint32_t threadID);

// ---- Random ---------------------------------------------------------------------------------
VMValue Random_SetSeed(int argCount, VMValue* args, uint32_t threadID);
VMValue Random_Range(int argCount, VMValue* args, uint32_t threadID);

NativeList MathNativeList();
NativeList RSDKMathNativeList();
NativeList RandomNativeList();

#endif
