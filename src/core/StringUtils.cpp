#include "Prelude.h"

#include "core/StringUtils.h"

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// ---- wildcards --------------------------------------------------------------
//
// A star may match nothing only while text is left: once the text has
// ended, the pattern must have ended too or hold one star alone. So a run of
// two or more stars that ends the pattern needs at least one byte ("**"
// does not match the empty text, nor "a**" the text "a"), which is what "?*"
// asks; everywhere else a run of stars matches what one star matches. With
// its last run read that way, the pattern matches as any wildcard pattern
// does, and the classic walk applies: take the pattern greedily, and on a
// mismatch go back to the last star and let it take one byte more. Going
// back further never helps, as that star can take whatever an earlier one
// could. No recursion, and the work is at most the product of the lengths.

namespace {

struct WildcardPattern {
    const char* Body;
    size_t BodyLength;
    // What the trailing stars read as: "", "*" or "?*".
    const char* Tail;

    explicit WildcardPattern(const char* pattern) {
        size_t length = strlen(pattern);
        size_t body = length;
        while (body > 0 && pattern[body - 1] == '*')
            body--;
        size_t stars = length - body;
        Body = pattern;
        BodyLength = body;
        Tail = stars == 0 ? "" : stars == 1 ? "*" : "?*";
    }
    size_t Length() const { return BodyLength + strlen(Tail); }
    char At(size_t i) const { return i < BodyLength ? Body[i] : Tail[i - BodyLength]; }
};

const size_t NoStar = SIZE_MAX;

}  // namespace

bool StringUtils::WildcardMatch(const char* text, const char* pattern) {
    WildcardPattern wanted(pattern);
    size_t length = wanted.Length();
    size_t at = 0, next = 0;
    // The last star met, and where in the text its match ends so far.
    size_t star = NoStar, starEnd = 0;
    while (text[at]) {
        char want = next < length ? wanted.At(next) : '\0';
        if (want == '*') {
            star = next++;
            starEnd = at;
        }
        else if (want != '\0' && (want == '?' || want == text[at])) {
            at++;
            next++;
        }
        else if (star != NoStar) {
            next = star + 1;
            at = ++starEnd;
        }
        else {
            return false;
        }
    }
    while (next < length && wanted.At(next) == '*')
        next++;
    return next == length;
}

std::string StringUtils::CompactWildcard(const char* pattern) {
    WildcardPattern wanted(pattern);
    std::string compact;
    compact.reserve(wanted.BodyLength + 2);
    for (size_t i = 0; i < wanted.BodyLength; i++) {
        if (pattern[i] != '*' || compact.empty() || compact.back() != '*')
            compact += pattern[i];
    }
    return compact + wanted.Tail;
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
//
// The elements stream through once, straight into the result: a "."
// leaves nothing, and a ".." takes back the name just written, which is
// the last element of the result so far. So the work and the memory are
// linear in the path, which a script may make a gigabyte of "./" long.

namespace {

class PathNormalizer {
public:
    explicit PathNormalizer(const char* path) : at(path) { ReadRoot(); }

    std::string Run() {
        while (*at)
            ReadElement();
        if (rootDirectory)
            DropLeadingDotDots();
        // A ".." that ends the path keeps no separator after it.
        if (count >= 2 && LastElement().empty() && ElementBefore(normal.size() - 1) == "..")
            Pop();
        return normal.empty() ? std::string(".") : normal;
    }

private:
    const char* at;
    std::string normal;
    size_t rootLength = 0;
    bool rootDirectory = false;
    // Elements in normal, and whether one that is not "." came yet.
    size_t count = 0;
    bool anyKept = false;

    void ReadRoot() {
        if (isalpha((unsigned char)at[0]) && at[1] == ':') {
            normal.assign(at, 2);
            at += 2;
        }
        if (IsSeparator(*at)) {
            rootDirectory = true;
            normal += '/';
            while (IsSeparator(*at))
                at++;
        }
        rootLength = normal.size();
    }

    void ReadElement() {
        const char* end = at;
        while (*end && !IsSeparator(*end))
            end++;
        const char* next = end;
        while (IsSeparator(*next))
            next++;
        bool trailingSeparator = *end && !*next;
        Take(std::string_view(at, (size_t)(end - at)), !*end);
        if (trailingSeparator)
            Take(std::string_view(), true);
        at = next;
    }

    // A "." goes, with the separator after it; when it was the last
    // element, the separator before it stays as an empty element.
    void Take(std::string_view element, bool last) {
        if (element == ".") {
            if (last && anyKept)
                Push(std::string_view());
            return;
        }
        anyKept = true;
        if (element == ".." && TakesBack()) {
            Pop();
            if (last && count > 0)
                Push(std::string_view());
            return;
        }
        Push(element);
    }

    // Past the root directory nothing lies above: the ".." elements that
    // no name took back all lead the path, and go.
    void DropLeadingDotDots() {
        size_t position = rootLength;
        while (count > 0 && normal.compare(position, 2, "..") == 0) {
            bool final = position + 2 == normal.size();
            if (!final && normal[position + 2] != '/')
                break;
            position += final ? 2 : 3;
            count--;
        }
        normal.erase(rootLength, position - rootLength);
    }

    // Whether a ".." now takes back the last element: a name, not another
    // "..", nor the empty one of a trailing separator.
    bool TakesBack() const {
        if (count == 0)
            return false;
        std::string_view previous = LastElement();
        return !previous.empty() && previous != "..";
    }
    size_t LastStart() const {
        if (count < 2)
            return rootLength;
        return normal.rfind('/') + 1;
    }
    std::string_view LastElement() const {
        size_t start = LastStart();
        return std::string_view(normal).substr(start);
    }
    // The element that ends just before the separator at position.
    std::string_view ElementBefore(size_t separator) const {
        size_t slash = normal.rfind('/', separator - 1);
        size_t start = slash == std::string::npos || slash < rootLength ? rootLength : slash + 1;
        return std::string_view(normal).substr(start, separator - start);
    }
    void Push(std::string_view element) {
        if (count > 0)
            normal += '/';
        normal.append(element.data(), element.size());
        count++;
    }
    void Pop() {
        size_t start = LastStart();
        normal.resize(count >= 2 ? start - 1 : rootLength);
        count--;
    }
};

}  // namespace

char* StringUtils::NormalizePath(const char* path) {
    if (!path)
        return nullptr;
    if (!*path)
        return Duplicate("");
    return Duplicate(PathNormalizer(path).Run().c_str());
}

std::string StringUtils::FormatList(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text((size_t)length, '\0');
    va_list write;
    va_copy(write, args);
    vsnprintf(&text[0], text.size() + 1, format, write);
    va_end(write);
    return text;
}
