// The Array class: natives that make script arrays and change them in place.
// Values are stored and moved whole; objects are shared, not copied.
//
// Indexes outside the array are never read or written: Pop of an empty
// array gives null, and Insert, Erase with an index out of range change
// nothing.
#ifndef QUERN_STDLIB_ARRAY_NATIVES_H
#define QUERN_STDLIB_ARRAY_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// The most elements Array_Create makes: 16,777,216 values are 256 MiB.
// A larger size is refused with a script error rather than left to an
// allocation that ends the process.
enum { ArrayCreateMax = 1 << 24 };

// (size, optional fill): size copies of the fill, which only counts when
// exactly two arguments are given; otherwise nulls. Null, with a report,
// past ArrayCreateMax.
VMValue Array_Create(int argCount, VMValue* args, uint32_t threadID);
VMValue Array_Length(int argCount, VMValue* args, uint32_t threadID);
VMValue Array_Push(int argCount, VMValue* args, uint32_t threadID);
VMValue Array_Pop(int argCount, VMValue* args, uint32_t threadID);
// (array, index, value): inserts before index; index = length appends.
VMValue Array_Insert(int argCount, VMValue* args, uint32_t threadID);
VMValue Array_Erase(int argCount, VMValue* args, uint32_t threadID);
VMValue Array_Clear(int argCount, VMValue* args, uint32_t threadID);
// (array, direction): rotates by one, the first element to the end for
// direction 0, the last to the front otherwise.
VMValue Array_Shift(int argCount, VMValue* args, uint32_t threadID);
// (array, start, end, value): fills start..end inclusive, each bound pulled
// back to the last index when it is not below the length (as unsigned).
VMValue Array_SetAll(int argCount, VMValue* args, uint32_t threadID);
// (array, optional start, optional end): reverses start..end exclusive.
VMValue Array_Reverse(int argCount, VMValue* args, uint32_t threadID);
// (array, optional comparator function): stable sort; a comes before b only
// when comparator(a, b) returns the integer 1. Without one, numbers ascend.
VMValue Array_Sort(int argCount, VMValue* args, uint32_t threadID);

NativeList ArrayNativeList();

#endif
