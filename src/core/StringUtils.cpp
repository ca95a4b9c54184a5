#include "Prelude.h"

#include "core/StringUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Memory.h"

char* StringUtils::Create(void* data, size_t length) {
    char* text = (char*)Memory::Malloc(length + 1);
    if (!text)
        return nullptr;
    memcpy(text, data, length);
    text[length] = '\0';
    return text;
}

char* StringUtils::Create(std::string text) {
    return Duplicate(text.c_str());
}

char* StringUtils::Create(Token token) {
    return Create(token.Start, (size_t)token.Length);
}

char* StringUtils::Duplicate(const char* text) {
    return Create((void*)text, strlen(text));
}

char* StringUtils::Duplicate(const char* text, size_t n) {
    return Create((void*)text, strnlen(text, n));
}

char* StringUtils::Resize(char* text, size_t n) {
    size_t oldLength = strlen(text);
    char* resized = (char*)Memory::Realloc(text, n + 1);
    if (!resized)
        return nullptr;
    if (oldLength < n)
        memset(resized + oldLength, 0, n + 1 - oldLength);
    else
        resized[n] = '\0';
    return resized;
}

bool StringUtils::WildcardMatch(const char* text, const char* pattern) {
    while (*text) {
        if (*pattern == '*') {
            if (WildcardMatch(text, pattern + 1))
                return true;
            text++;
            continue;
        }
        if (*pattern != '?' && *pattern != *text)
            return false;
        text++;
        pattern++;
    }
    return *pattern == '\0' || (pattern[0] == '*' && pattern[1] == '\0');
}

bool StringUtils::StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

namespace {

int LowerASCII(char c) {
    uint8_t byte = (uint8_t)c;
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
}

}  // namespace

int StringUtils::CompareIgnoreCase(const char* a, const char* b) {
    return CompareIgnoreCase(a, b, SIZE_MAX);
}

int StringUtils::CompareIgnoreCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int difference = LowerASCII(a[i]) - LowerASCII(b[i]);
        if (difference != 0 || a[i] == '\0')
            return difference;
    }
    return 0;
}

char* StringUtils::StrCaseStr(const char* text, const char* needle) {
    size_t needleLength = strlen(needle);
    for (const char* at = text;; at++) {
        if (CompareIgnoreCase(at, needle, needleLength) == 0)
            return (char*)at;
        if (*at == '\0')
            return nullptr;
    }
}

size_t StringUtils::Copy(char* buffer, const char* text, size_t size) {
    size_t length = strlen(text);
    if (size == 0)
        return length;
    size_t copied = length < size - 1 ? length : size - 1;
    memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    return length;
}

size_t StringUtils::Concat(char* buffer, const char* text, size_t size) {
    size_t start = strnlen(buffer, size);
    size_t length = strlen(text);
    if (start == size)
        return size + length;
    Copy(buffer + start, text, size - start);
    return start + length;
}

bool StringUtils::ToNumber(int* out, const char* text) {
    char* end;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *out = (int)value;
    return true;
}

int StringUtils::FormatInteger(char* buffer, int32_t value) {
    // Digits are produced backwards from the magnitude, taken unsigned so
    // that INT32_MIN has one.
    char digits[IntegerTextMax];
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    int count = 0;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0)
        buffer[length++] = '-';
    while (count)
        buffer[length++] = digits[--count];
    buffer[length] = '\0';
    return length;
}

bool StringUtils::ToDecimal(double* out, const char* text) {
    char* end;
    double value = strtod(text, &end);
    if (*end != '\0')
        return false;
    *out = value;
    return true;
}

bool StringUtils::ToNumber(int* out, std::string text) {
    return ToNumber(out, text.c_str());
}

bool StringUtils::ToDecimal(double* out, std::string text) {
    return ToDecimal(out, text.c_str());
}

// ---- paths ------------------------------------------------------------------

namespace {

// The last "/", or the last backslash when the path has no "/".
const char* LastSeparator(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash : strrchr(path, '\\');
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

char* StringUtils::GetPath(const char* path) {
    if (!path)
        return nullptr;
    const char* separator = LastSeparator(path);
    if (!separator)
        return nullptr;
    return Create((void*)path, (size_t)(separator - path));
}

const char* StringUtils::GetFilename(const char* path) {
    if (!path)
        return nullptr;
    const char* separator = LastSeparator(path);
    return separator ? separator + 1 : path;
}

const char* StringUtils::GetExtension(const char* path) {
    if (!path)
        return nullptr;
    const char* dot = strrchr(path, '.');
    return dot ? dot + 1 : nullptr;
}

char* StringUtils::ConcatPaths(const char* first, const char* second) {
    if (!first || !second)
        return nullptr;
    size_t firstLength = strlen(first);
    // An empty first path adds no separator: joining "" and "a" gives "a",
    // not the absolute path "/a".
    bool separator = firstLength > 0 && !IsSeparator(first[firstLength - 1]);
    size_t secondLength = strlen(second);
    char* joined = (char*)Memory::Malloc(firstLength + separator + secondLength + 1);
    if (!joined)
        return nullptr;
    memcpy(joined, first, firstLength);
    if (separator)
        joined[firstLength] = '/';
    memcpy(joined + firstLength + separator, second, secondLength + 1);
    return joined;
}

char* StringUtils::ReplacePathSeparators(const char* path) {
    if (!path)
        return nullptr;
    char* copy = Duplicate(path);
    ReplacePathSeparatorsInPlace(copy);
    return copy;
}

void StringUtils::ReplacePathSeparatorsInPlace(char* path) {
    if (!path)
        return;
    for (; *path; path++)
        if (*path == '\\')
            *path = '/';
}

// ---- lexical normal form ----------------------------------------------------
//
// The path splits into a root (a drive letter with its colon, then a
// separator) and its elements. A trailing separator is kept as an empty last
// element, so "a/b/" is {a, b, ""}: removing the last element of "a/." then
// naturally leaves the separator before it, as the normal form requires.

namespace {

struct SplitPath {
    std::string RootName;       // "C:" or empty
    bool RootDirectory = false; // a separator right after the root name
    std::vector<std::string> Elements;
};

SplitPath Split(const char* path) {
    SplitPath split;
    const char* at = path;
    if (isalpha((unsigned char)at[0]) && at[1] == ':') {
        split.RootName.assign(at, 2);
        at += 2;
    }
    if (IsSeparator(*at)) {
        split.RootDirectory = true;
        while (IsSeparator(*at))
            at++;
    }
    while (*at) {
        const char* end = at;
        while (*end && !IsSeparator(*end))
            end++;
        split.Elements.emplace_back(at, (size_t)(end - at));
        if (!*end)
            break;
        while (IsSeparator(*end))
            end++;
        if (!*end)
            split.Elements.emplace_back();
        at = end;
    }
    return split;
}

// Removes element i; when it was the last, the separator before it stays.
void RemoveElement(std::vector<std::string>& elements, size_t i, size_t count) {
    bool wasLast = i + count == elements.size();
    elements.erase(elements.begin() + (long)i, elements.begin() + (long)(i + count));
    if (wasLast && i > 0)
        elements.emplace_back();
}

void RemoveDots(std::vector<std::string>& elements) {
    for (size_t i = 0; i < elements.size();) {
        if (elements[i] == ".")
            RemoveElement(elements, i, 1);
        else
            i++;
    }
}

void RemoveDotDotPairs(std::vector<std::string>& elements) {
    for (size_t i = 0; i + 1 < elements.size();) {
        const std::string& name = elements[i];
        if (!name.empty() && name != ".." && elements[i + 1] == "..") {
            RemoveElement(elements, i, 2);
            i = i > 0 ? i - 1 : 0;
        }
        else {
            i++;
        }
    }
}

}  // namespace

char* StringUtils::NormalizePath(const char* path) {
    if (!path)
        return nullptr;
    if (!*path)
        return Duplicate("");

    SplitPath split = Split(path);
    std::vector<std::string>& elements = split.Elements;
    RemoveDots(elements);
    RemoveDotDotPairs(elements);
    if (split.RootDirectory) {
        while (!elements.empty() && elements.front() == "..")
            elements.erase(elements.begin());
    }
    if (elements.size() >= 2 && elements.back().empty() && elements[elements.size() - 2] == "..")
        elements.pop_back();

    std::string normal = split.RootName;
    if (split.RootDirectory)
        normal += '/';
    for (size_t i = 0; i < elements.size(); i++) {
        if (i > 0)
            normal += '/';
        normal += elements[i];
    }
    if (normal.empty())
        normal = ".";
    return Duplicate(normal.c_str());
}
