// Functions on NUL-terminated byte strings and paths. Every new string is
// allocated with Memory::Malloc and released by the caller with Memory::Free.
#ifndef QUERN_CORE_STRING_UTILS_H
#define QUERN_CORE_STRING_UTILS_H

#include "Prelude.h"

#include <cstdarg>
#include <string>

#include "core/text/Token.h"

class StringUtils {
public:
    static char* Create(void* data, size_t length);
    static char* Create(std::string text);
    static char* Create(Token token);
    static char* Duplicate(const char* text);
    static char* Duplicate(const char* text, size_t n);
    static char* Resize(char* text, size_t n);

    // Whole-text, case-sensitive match with "?" and "*"; without recursion,
    // in time at most the product of the two lengths.
    static bool WildcardMatch(const char* text, const char* pattern);
    // A pattern that matches the same texts with each run of stars made one
    // (or "?*" for a run of two or more that ends it): matching many names
    // with it costs no more for a pattern of a million stars than of one.
    static std::string CompactWildcard(const char* pattern);
    static bool StartsWith(const char* text, const char* prefix);
    // First occurrence of needle, ignoring ASCII case; null when absent.
    static char* StrCaseStr(const char* text, const char* needle);
    // strcmp and strncmp with ASCII letters compared as lower case, whatever
    // the locale: negative, 0 or positive.
    static int CompareIgnoreCase(const char* a, const char* b);
    static int CompareIgnoreCase(const char* a, const char* b, size_t n);
    // Bounded copy and append; both return the length the whole result would
    // have, so a result of size or more means the text was cut.
    static size_t Copy(char* buffer, const char* text, size_t size);
    static size_t Concat(char* buffer, const char* text, size_t size);

    // Base-10 parses of the whole text; false (out unchanged) when anything
    // follows the number or it is out of range. The empty text gives 0.
    static bool ToNumber(int* out, const char* text);
    static bool ToDecimal(double* out, const char* text);
    static bool ToNumber(int* out, std::string text);
    static bool ToDecimal(double* out, std::string text);
    // Writes the text "%d" gives for the value and a NUL into buffer, which
    // must hold IntegerTextMax bytes; returns the length. No locale applies.
    enum { IntegerTextMax = 12 };
    static int FormatInteger(char* buffer, int32_t value);
    // What vsnprintf would write, whatever its length; args is left as it
    // was passed (the caller still ends it).
    static std::string FormatList(const char* format, va_list args);

    static char* GetPath(const char* path);
    static const char* GetFilename(const char* path);
    static const char* GetExtension(const char* path);
    static char* ConcatPaths(const char* first, const char* second);
    static char* ReplacePathSeparators(const char* path);
    static void ReplacePathSeparatorsInPlace(char* path);
    // Lexical normal form with "/" separators; the key text of the data pack.
    static char* NormalizePath(const char* path);
};

#endif
