// The String class: formatting, splitting, searching, comparing, cutting,
// ASCII case changes and number parsing over script byte strings.
//
// Texts are read up to their first NUL, except by String.Format's "%s".
// Positions and lengths count bytes. Results are new strings.
//
// Indexes outside the text are never read: CharAt gives 0 there, and
// Substring from a start outside the text gives the empty string.
#ifndef QUERN_STDLIB_STRING_NATIVES_H
#define QUERN_STDLIB_STRING_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (format, values...): see StringFormatter; the format alone is copied as it is.
VMValue String_Format(int argCount, VMValue* args, uint32_t threadID);
// (text, delimiters): the non-empty pieces between delimiter bytes.
VMValue String_Split(int argCount, VMValue* args, uint32_t threadID);
// (text, index): the byte there as 0-255.
VMValue String_CharAt(int argCount, VMValue* args, uint32_t threadID);
VMValue String_Length(int argCount, VMValue* args, uint32_t threadID);
// (a, b): strcmp's answer.
VMValue String_Compare(int argCount, VMValue* args, uint32_t threadID);
// (text, pattern): the first offset, -1 when absent; 0 for an empty pattern.
VMValue String_IndexOf(int argCount, VMValue* args, uint32_t threadID);
VMValue String_Contains(int argCount, VMValue* args, uint32_t threadID);
// (text, start, count): count bytes from start, fewer at the end; a
// negative count takes the rest.
VMValue String_Substring(int argCount, VMValue* args, uint32_t threadID);
// (text, pattern): the last offset, -1 when absent; the length for an empty pattern.
VMValue String_LastIndexOf(int argCount, VMValue* args, uint32_t threadID);
// (text, optional radix 0-36): strtol's reading, held to 32 bits.
VMValue String_ParseInteger(int argCount, VMValue* args, uint32_t threadID);
// (text): strtod's reading as a 32-bit decimal.
VMValue String_ParseDecimal(int argCount, VMValue* args, uint32_t threadID);

NativeList StringNativeList();

#endif
