#include "Prelude.h"

#include "stdlib/StringNatives.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "stdlib/StringFormatter.h"

namespace {

// Reads two string arguments; false (after the getter's report) when either is missing.
bool GetTwoStrings(VMValue* args, uint32_t threadID, char** first, char** second) {
    *first = LOCAL::GetString(args, 0, threadID);
    *second = LOCAL::GetString(args, 1, threadID);
    return *first && *second;
}

// The offset of the last occurrence of pattern, or -1 when there is none;
// std::bad_alloc when its table cannot be had. Knuth, Morris and Pratt's search run from the end: each
// byte of the text is looked at a bounded number of times, where comparing
// the whole pattern at every start would take the product of the lengths
// (hours for two strings of megabytes that almost match). The table costs
// four bytes per byte of the pattern.
int FindLast(const char* text, const char* pattern) {
    size_t length = strlen(text);
    size_t patternLength = strlen(pattern);
    if (patternLength > length)
        return -1;
    if (patternLength == 0)
        return (int)length;
    // The pattern read backwards; border[i]: the longest proper border of
    // its first i + 1 bytes.
    auto back = [&](size_t i) { return pattern[patternLength - 1 - i]; };
    uint32_t* border = (uint32_t*)ObjectAllocator::Malloc(patternLength * sizeof(uint32_t));
    if (!border)
        throw std::bad_alloc();
    border[0] = 0;
    for (size_t i = 1, matched = 0; i < patternLength; i++) {
        while (matched > 0 && back(i) != back(matched))
            matched = border[matched - 1];
        if (back(i) == back(matched))
            matched++;
        border[i] = (uint32_t)matched;
    }
    int found = -1;
    for (size_t at = length, matched = 0; at-- > 0;) {
        while (matched > 0 && text[at] != back(matched))
            matched = border[matched - 1];
        if (text[at] == back(matched))
            matched++;
        if (matched == patternLength) {
            found = (int)at;
            break;
        }
    }
    Memory::Free(border);
    return found;
}

// A copy of the text with every byte passed through change.
VMValue MapBytes(int argCount, VMValue* args, uint32_t threadID, char (*change)(char)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NullVal();
    size_t length = strlen(text);
    char* copy = (char*)ObjectAllocator::Malloc(length + 1);
    if (!copy)
        throw std::bad_alloc();
    for (size_t i = 0; i <= length; i++)
        copy[i] = change(text[i]);
    VMValue result;
    try {
        result = LOCAL::ReturnString(copy, length);
    }
    catch (const std::bad_alloc&) {
        Memory::Free(copy);
        throw;
    }
    Memory::Free(copy);
    return result;
}

char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

int32_t ClampToInt32(long value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

}  // namespace

VMValue String_Format(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ObjString* format = LOCAL::GetVMString(args, 0, threadID);
    if (!format)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    if (argCount == 1)
        return ObjectVal(CopyString(format->Chars, format->Length));
    return StringFormatter::Format(format->Chars, args + 1, argCount - 1, threadID);
}

VMValue String_Split(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char *text, *delimiters;
    if (!GetTwoStrings(args, threadID, &text, &delimiters))
        return NullVal();
    ScriptLock lock;
    VMValue result = NullVal();
    if (lock.Held()) {
        ObjArray* array = NewArray();
        // The pieces are the runs between delimiter bytes, as strtok finds
        // them; empty pieces are skipped. The set is read once: strspn and
        // strcspn would read it again for every piece, which for a long set
        // and a long text takes the product of their lengths.
        bool isDelimiter[256] = {};
        for (const char* at = delimiters; *at; at++)
            isDelimiter[(uint8_t)*at] = true;
        for (const char* at = text; *at;) {
            if (isDelimiter[(uint8_t)*at]) {
                at++;
                continue;
            }
            const char* piece = at;
            while (*at && !isDelimiter[(uint8_t)*at])
                at++;
            array->Values->push_back(ObjectVal(CopyString(piece, (uint32_t)(at - piece))));
        }
        result = ObjectVal(array);
    }
    return result;
}

VMValue String_CharAt(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    int index = LOCAL::GetInteger(args, 1, threadID);
    if (!text)
        return NullVal();
    if (index < 0 || (size_t)index > strlen(text))
        return IntegerVal(0);
    return IntegerVal((uint8_t)text[index]);
}

VMValue String_Length(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NullVal();
    return IntegerVal((int)strlen(text));
}

VMValue String_Compare(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char *a, *b;
    if (!GetTwoStrings(args, threadID, &a, &b))
        return NullVal();
    return IntegerVal(strcmp(a, b));
}

VMValue String_IndexOf(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char *text, *pattern;
    if (!GetTwoStrings(args, threadID, &text, &pattern))
        return NullVal();
    const char* found = strstr(text, pattern);
    return IntegerVal(found ? (int)(found - text) : -1);
}

VMValue String_Contains(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char *text, *pattern;
    if (!GetTwoStrings(args, threadID, &text, &pattern))
        return NullVal();
    return IntegerVal(strstr(text, pattern) != nullptr);
}

VMValue String_Substring(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    int start = LOCAL::GetInteger(args, 1, threadID);
    int count = LOCAL::GetInteger(args, 2, threadID);
    if (!text)
        return NullVal();
    size_t length = strlen(text);
    if (start < 0 || (size_t)start > length)
        return LOCAL::ReturnString("");
    size_t remaining = length - (size_t)start;
    size_t taken = count < 0 || (size_t)count > remaining ? remaining : (size_t)count;
    return LOCAL::ReturnString(text + start, taken);
}

VMValue String_LastIndexOf(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char *text, *pattern;
    if (!GetTwoStrings(args, threadID, &text, &pattern))
        return NullVal();
    return IntegerVal(FindLast(text, pattern));
}

VMValue String_ParseInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NullVal();
    int radix = argCount >= 2 ? LOCAL::GetInteger(args, 1, threadID) : 10;
    if (radix < 0 || radix > 36) {
        LOCAL::Report(threadID, "Invalid radix of %d. (0 - 36)", radix);
        return NullVal();
    }
    return IntegerVal(ClampToInt32(strtol(text, nullptr, radix)));
}

// The process keeps the "C" locale, so strtod reads '.' as the point.
VMValue String_ParseDecimal(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* text = LOCAL::GetString(args, 0, threadID);
    if (!text)
        return NullVal();
    return DecimalVal((float)strtod(text, nullptr));
}

NativeList StringNativeList() {
    static const NativeEntry natives[] = {
        {"Format", String_Format},
        {"Split", String_Split},
        {"CharAt", String_CharAt},
        {"Length", String_Length},
        {"Compare", String_Compare},
        {"IndexOf", String_IndexOf},
        {"Contains", String_Contains},
        {"Substring", String_Substring},
        {"ToUpperCase", FamilyNative<MapBytes, ToUpper>},
        {"ToLowerCase", FamilyNative<MapBytes, ToLower>},
        {"LastIndexOf", String_LastIndexOf},
        {"ParseInteger", String_ParseInteger},
        {"ParseDecimal", String_ParseDecimal},
    };
    return MakeNativeList(natives);
}
