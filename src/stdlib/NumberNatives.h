// The Number class: numbers as text, and conversions between integer and
// decimal.
#ifndef QUERN_STDLIB_NUMBER_NATIVES_H
#define QUERN_STDLIB_NUMBER_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (number, optional base): "%d", or "0x%X" when exactly two arguments give
// base 16, for integers; "%f" for decimals; at most 15 characters.
VMValue Number_ToString(int argCount, VMValue* args, uint32_t threadID);
// (number): read through a 32-bit float, truncated toward zero.
VMValue Number_AsInteger(int argCount, VMValue* args, uint32_t threadID);
VMValue Number_AsDecimal(int argCount, VMValue* args, uint32_t threadID);

NativeList NumberNativeList();

#endif
