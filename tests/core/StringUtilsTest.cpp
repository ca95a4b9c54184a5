/*
 * Checks StringUtils: path normalization and wildcard matching are tested against table cases,
 * against the reference definitions written here over every small input, and on huge inputs that
 * need linear time; the rest covers bounded copies, number parsing and formatting, path pieces,
 * case-insensitive search and comparison, and string creation. Strings the engine returns belong
 * to the caller and go back through Take, which frees them with Memory::Free.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

// Takes ownership of a string the engine allocated.
std::string Take(char* text) {
    // Null results become a marker so they still compare as strings.
    if (!text)
        return "<null>";
    std::string copy = text;
    Memory::Free(text);
    return copy;
}

TEST(StringUtils, NormalizePath) {
    // A trailing slash survives ('a/b/'), an empty result becomes '.', leading '..' stay on
    // relative paths but vanish after a root, and a drive prefix like 'C:' is rooted only when a
    // separator follows it.
    const char* cases[][2] = {
        {"Sprites\\Player.bin", "Sprites/Player.bin"},
        {"./Sprites/Player.bin", "Sprites/Player.bin"},
        {"Sprites//Player.bin", "Sprites/Player.bin"},
        {"a/b/../c", "a/c"},
        {"../x", "../x"},
        {"a/..", "."},
        {"a/b/", "a/b/"},
        {"a/b/..", "a/"},
        {"", ""},
        {".", "."},
        {"./", "."},
        {"a/.", "a/"},
        {"a/./b/./", "a/b/"},
        {"a/b/../../c", "c"},
        {"a/../..", ".."},
        {"../", ".."},
        {"a/../../", ".."},
        {"/../x", "/x"},
        {"/..", "/"},
        {"//a//b", "/a/b"},
        {"C:\\Game\\..\\Data", "C:/Data"},
        {"C:\\..\\Data", "C:/Data"},
        {"C:x\\..\\..", "C:.."},
        {"Mixed/Case\\Names", "Mixed/Case/Names"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Take(StringUtils::NormalizePath(c[0])), c[1]) << "input: " << c[0];
    // Null in gives null out, not an empty string.
    EXPECT_EQ(StringUtils::NormalizePath(nullptr), nullptr);
}

TEST(StringUtils, WildcardMatch) {
    // Matching is case-sensitive, '?' needs exactly one byte, and a '*' in the text is just a
    // byte.
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.png", "*.png", true}, {".png", "*.png", true}, {"a.PNG", "*.png", false},
        {"abc", "a?c", true},     {"ac", "a?c", false},    {"", "*", true},
        {"ab", "ab*", true},      {"", "**", false},       {"", "?", false},
        {"abcbd", "a*b?", true},  {"abc", "abc", true},    {"abc", "ab", false},
        // a star matches nothing only while text is left
        {"a", "a**", false},      {"ab", "a**", true},     {"a", "*a**", false},
        {"a", "**a", true},       {"a*", "a*", true},      {"*", "?", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(StringUtils::WildcardMatch(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

// The matcher's definition, one byte at a time with a recursion per star:
// right on small inputs, and the judge of the engine's on every pattern of
// up to six bytes over {a, b, ?, *} against every text of up to five.
bool MatchesByDefinition(const char* text, const char* pattern) {
    // Once the text is used up only an empty pattern or one lone '*' matches, which is why '**'
    // fails on empty text.
    if (!*text)
        return !*pattern || (pattern[0] == '*' && !pattern[1]);
    // A star first tries matching nothing, then eats one text byte and stays.
    if (*pattern == '*')
        return MatchesByDefinition(text, pattern + 1) || MatchesByDefinition(text + 1, pattern);
    if (*pattern == '?' || *pattern == *text)
        return MatchesByDefinition(text + 1, pattern + 1);
    return false;
}

// Every string of up to `longest` letters from `letters`.
std::vector<std::string> AllStrings(const std::vector<std::string>& letters, int longest) {
    // Built level by level: the strings of each length extend the previous length's strings by
    // every letter.
    std::vector<std::string> all = {""}, last = {""};
    for (int length = 1; length <= longest; length++) {
        std::vector<std::string> next;
        for (const std::string& start : last)
            for (const std::string& letter : letters)
                next.push_back(start + letter);
        all.insert(all.end(), next.begin(), next.end());
        last = next;
    }
    return all;
}

TEST(StringUtils, WildcardMatchAgreesWithItsDefinition) {
    // 63 texts of up to five letters against 5461 patterns of up to six, about 344,000 pairs, each
    // checked raw and compacted.
    std::vector<std::string> texts = AllStrings({"a", "b"}, 5);
    for (const std::string& pattern : AllStrings({"a", "b", "?", "*"}, 6)) {
        std::string compact = StringUtils::CompactWildcard(pattern.c_str());
        for (const std::string& text : texts) {
            bool wanted = MatchesByDefinition(text.c_str(), pattern.c_str());
            ASSERT_EQ(StringUtils::WildcardMatch(text.c_str(), pattern.c_str()), wanted) << text << " ~ " << pattern;
            ASSERT_EQ(StringUtils::WildcardMatch(text.c_str(), compact.c_str()), wanted) << text << " ~ " << compact;
        }
    }
    // A run of stars before more pattern shrinks to one star; a run of two or more at the end
    // becomes '?*', since by the definition it needs at least one byte.
    EXPECT_EQ(StringUtils::CompactWildcard("a***b*?**"), "a*b*??*");
    EXPECT_EQ(StringUtils::CompactWildcard("***"), "?*");
}

// Patterns a script may pass: a recursion per star would overflow the
// native stack on two million of them, and "*a" twenty times before a "b"
// that never comes would backtrack some 200^20 times over a 200-letter name.
TEST(StringUtils, WildcardMatchIsLinearWithoutRecursion) {
    std::string name(200, 'a');
    std::string stars(2097152, '*');
    std::string backtracking;
    for (int i = 0; i < 20; i++)
        backtracking += "*a";
    // Stars alone need a byte, so the empty text fails; a final 'q' forces a full scan that must
    // still finish in linear time.
    struct Case {
        std::string text, pattern;
        bool matches;
    } cases[] = {
        {name, stars + "q", false},
        {name + "q", stars + "q", true},
        {name, stars, true},
        {"", stars, false},
        {name, backtracking + "b", false},
        {name + "b", backtracking + "b", true},
        {name, "*" + name + "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::WildcardMatch(c.text.c_str(), c.pattern.c_str()), c.matches) << c.pattern.substr(0, 40);
        std::string compact = StringUtils::CompactWildcard(c.pattern.c_str());
        EXPECT_EQ(StringUtils::WildcardMatch(c.text.c_str(), compact.c_str()), c.matches) << compact.substr(0, 40);
    }
}

// The normal form's definition, step by step as lists of elements, each
// removal moving every element after it: right on small inputs, and the
// judge of the engine's on every path of up to six pieces.
std::string NormalizeByDefinition(const std::string& path) {
    if (path.empty())
        return "";
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    size_t at = 0;
    std::string root;
    // A letter and a colon form the drive root, kept as written.
    if (path.size() >= 2 && isalpha((unsigned char)path[0]) && path[1] == ':') {
        root = path.substr(0, 2);
        at = 2;
    }
    // Only a separator right after the drive, or at the start, makes the path rooted; a run of
    // separators collapses to one.
    bool rootDirectory = at < path.size() && separator(path[at]);
    while (at < path.size() && separator(path[at]))
        at++;
    std::vector<std::string> elements;
    while (at < path.size()) {
        size_t end = at;
        while (end < path.size() && !separator(path[end]))
            end++;
        elements.push_back(path.substr(at, end - at));
        while (end < path.size() && separator(path[end]))
            end++;
        // A trailing separator leaves an empty last element, which later prints as the trailing
        // slash.
        if (end == path.size() && separator(path[end - 1]))
            elements.push_back("");
        at = end;
    }
    // Removing the final elements behind a kept one leaves a trailing slash, so 'a/b/..' gives
    // 'a/'; at the start no slash is added, so 'a/..' empties to '.'.
    auto remove = [&](size_t i, size_t count) {
        bool last = i + count == elements.size();
        elements.erase(elements.begin() + (long)i, elements.begin() + (long)(i + count));
        if (last && i > 0)
            elements.push_back("");
    };
    // Each '.' goes through remove, so a final one still leaves a slash: 'a/.' gives 'a/'.
    for (size_t i = 0; i < elements.size();)
        elements[i] == "." ? remove(i, 1) : (void)i++;
    for (size_t i = 0; i + 1 < elements.size();) {
        // A name followed by '..' cancels; stepping back one index catches chains like
        // 'a/b/../..'.
        if (!elements[i].empty() && elements[i] != ".." && elements[i + 1] == "..") {
            remove(i, 2);
            i = i > 0 ? i - 1 : 0;
        }
        else {
            i++;
        }
    }
    // A root has no parent, so '..' right after it are dropped: '/../x' gives '/x'.
    while (rootDirectory && !elements.empty() && elements.front() == "..")
        elements.erase(elements.begin());
    // A '..' keeps no trailing slash: '../' gives '..'.
    if (elements.size() >= 2 && elements.back().empty() && elements[elements.size() - 2] == "..")
        elements.pop_back();
    std::string normal = root + (rootDirectory ? "/" : "");
    for (size_t i = 0; i < elements.size(); i++)
        normal += (i > 0 ? "/" : "") + elements[i];
    return normal.empty() ? "." : normal;
}

TEST(StringUtils, NormalizePathAgreesWithItsDefinition) {
    // Six pieces up to six deep give 55987 paths, drive prefixes and mixed separators included.
    for (const std::string& path : AllStrings({"a", ".", "..", "/", "\\", "C:"}, 6))
        ASSERT_EQ(Take(StringUtils::NormalizePath(path.c_str())), NormalizeByDefinition(path)) << path;
}

// Paths a script may pass: removing each "." or pair from a list of a
// million elements would move the rest every time, some 10^12 moves.
TEST(StringUtils, NormalizePathIsLinear) {
    auto repeat = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; i++)
            text += piece;
        return text;
    };
    const int million = 1000000;
    // Cases cover a million '.' elements, half a million cancelling pairs, a million '..' dropped
    // after a root, and long outputs that keep every element.
    struct Case {
        std::string path, normal;
    } cases[] = {
        {repeat("./", million), "."},
        {repeat("a/", million / 2) + repeat("../", million / 2), "."},
        {"/" + repeat("../", million) + "x", "/x"},
        {repeat("a/", million / 2) + "b", repeat("a/", million / 2) + "b"},
        {repeat("../", million / 2) + repeat("a/./", million / 2), repeat("../", million / 2) + repeat("a/", million / 2)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Take(StringUtils::NormalizePath(c.path.c_str())) == c.normal) << c.path.substr(0, 40);
}

TEST(StringUtils, BoundedCopyAndConcat) {
    char buffer[8];
    // Copy returns the source length, 6, while writing only size-1 bytes and a NUL.
    EXPECT_EQ(StringUtils::Copy(buffer, "abcdef", 4), 6u);
    EXPECT_STREQ(buffer, "abc");

    strcpy(buffer, "abc");
    // Concat returns the starting length plus the source's, 3 + 3, and fills only to size-1.
    EXPECT_EQ(StringUtils::Concat(buffer, "def", 5), 6u);
    EXPECT_STREQ(buffer, "abcd");

    memcpy(buffer, "xxxxxxxx", 8);  // no NUL within the size
    // With no NUL within the size the starting length counts as the size, 4 + 2, and nothing is
    // written; size 0 gives 0 + 2.
    EXPECT_EQ(StringUtils::Concat(buffer, "de", 4), 6u);
    EXPECT_EQ(memcmp(buffer, "xxxx", 4), 0);
    EXPECT_EQ(StringUtils::Concat(buffer, "de", 0), 2u);

    buffer[0] = 'z';
    // Size 0 writes nothing, not even a NUL.
    EXPECT_EQ(StringUtils::Copy(buffer, "abc", 0), 3u);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(StringUtils, Numbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},   {"-7", true, -7},           {"", true, 0},
        {"  +5", true, 5},  {"4.2", false, 0},          {"42x", false, 0},
        {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"0x10", false, 0},
        {"99999999999", false, 0}, {" ", false, 0},
    };
    // Leading spaces and a sign are allowed, '' parses as 0 but ' ' fails, and anything outside
    // int32 or not plain decimal fails and leaves the value untouched.
    for (auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(StringUtils::ToNumber(&value, c.text), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }

    double decimal = -1;
    EXPECT_TRUE(StringUtils::ToDecimal(&decimal, "2.5"));
    EXPECT_EQ(decimal, 2.5);
    // A failed parse keeps the old value; empty text gives 0.
    EXPECT_FALSE(StringUtils::ToDecimal(&decimal, "2.5f"));
    EXPECT_EQ(decimal, 2.5);
    EXPECT_TRUE(StringUtils::ToDecimal(&decimal, std::string("")));
    EXPECT_EQ(decimal, 0.0);
}

TEST(StringUtils, FormatIntegerMatchesPrintf) {
    const int32_t values[] = {0, 7, -7, 10, -10, 99, 100, 123456789, -987654321, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int32_t value : values) {
        char expected[32], text[StringUtils::IntegerTextMax];
        snprintf(expected, sizeof(expected), "%d", value);
        // The return is the text length, checked against printf up to INT32_MIN and INT32_MAX.
        EXPECT_EQ(StringUtils::FormatInteger(text, value), (int)strlen(expected)) << expected;
        EXPECT_STREQ(text, expected);
    }
}

TEST(StringUtils, PathParts) {
    // GetPath allocates the text before the last separator of either kind, '' for a root-level
    // name and null when there is no separator.
    EXPECT_EQ(Take(StringUtils::GetPath("a/b.png")), "a");
    EXPECT_EQ(Take(StringUtils::GetPath("/b")), "");
    EXPECT_EQ(Take(StringUtils::GetPath("a\\b\\c.png")), "a\\b");
    EXPECT_EQ(Take(StringUtils::GetPath("a\\b/c.png")), "a\\b");
    EXPECT_EQ(Take(StringUtils::GetPath("plain")), "<null>");

    // GetFilename points into the input just after the last separator.
    EXPECT_STREQ(StringUtils::GetFilename("x/y/z.bin"), "z.bin");
    EXPECT_STREQ(StringUtils::GetFilename("x\\z.bin"), "z.bin");
    EXPECT_STREQ(StringUtils::GetFilename("z.bin"), "z.bin");

    EXPECT_STREQ(StringUtils::GetExtension("archive.tar.gz"), "gz");
    // The extension is whatever follows the last dot, even across a separator; no dot gives null.
    EXPECT_STREQ(StringUtils::GetExtension("folder.old/file"), "old/file");
    EXPECT_EQ(StringUtils::GetExtension("noext"), nullptr);

    // A '/' is added only when the first part is non-empty and lacks a trailing separator of
    // either kind.
    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites/", "a.png")), "Sprites/a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites", "a.png")), "Sprites/a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites\\", "a.png")), "Sprites\\a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("", "a.png")), "a.png");
    EXPECT_EQ(StringUtils::ConcatPaths(nullptr, "a"), nullptr);

    EXPECT_EQ(Take(StringUtils::ReplacePathSeparators("a\\b\\c")), "a/b/c");
}

TEST(StringUtils, SearchAndPrefixes) {
    const char* text = "Game\\RESOURCES\\x";
    // The match is returned as a pointer into text; an empty needle matches at its start.
    EXPECT_EQ(StringUtils::StrCaseStr(text, "resources"), text + 5);
    EXPECT_EQ(StringUtils::StrCaseStr(text, ""), text);
    EXPECT_EQ(StringUtils::StrCaseStr(text, "nope"), nullptr);
    EXPECT_TRUE(StringUtils::StartsWith("abc", "ab"));
    EXPECT_TRUE(StringUtils::StartsWith("abc", ""));
    EXPECT_FALSE(StringUtils::StartsWith("ab", "abc"));
}

// Only ASCII letters fold; other bytes, high ones included, compare as
// unsigned bytes like strcmp.
TEST(StringUtils, ComparingIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;  // SIZE_MAX: the whole strings
        int sign;
    };
    const Case cases[] = {
        {"Upgrade", "upgrade", SIZE_MAX, 0},
        {"WebSocket", "WEBSOCKET", SIZE_MAX, 0},
        {"abc", "abd", SIZE_MAX, -1},
        {"ab", "abc", SIZE_MAX, -1},
        {"abc", "ab", SIZE_MAX, 1},
        {"[", "A", SIZE_MAX, -1},        // letters fold to lower case
        {"\xC9", "\xE9", SIZE_MAX, -1},  // no folding outside ASCII
        {"\xE9", "a", SIZE_MAX, 1},
        {"ABCx", "abcY", 3, 0},
        {"ab", "abc", 2, 0},
        {"x", "y", 0, 0},
    };
    for (const Case& c : cases) {
        // Only the sign of the result is compared; a count of 0 compares nothing and gives 0.
        int result = c.n == SIZE_MAX ? StringUtils::CompareIgnoreCase(c.a, c.b)
                                     : StringUtils::CompareIgnoreCase(c.a, c.b, c.n);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b << " / " << c.n;
    }
}

TEST(StringUtils, CreatingAndResizing) {
    char data[] = {'a', 0, 'b'};
    // Create copies the given bytes, embedded NUL included, and terminates them.
    char* made = StringUtils::Create(data, 3);
    EXPECT_EQ(memcmp(made, "a\0b\0", 4), 0);
    Memory::Free(made);

    EXPECT_EQ(Take(StringUtils::Duplicate("abcdef", 3)), "abc");
    // Take stops at the embedded NUL, so only 'ab' is visible here.
    EXPECT_EQ(Take(StringUtils::Create(std::string("ab\0cd", 5))), "ab");

    char tokenText[] = "hello world";
    Token token = {0, tokenText + 6, 5, 1, 7};
    EXPECT_EQ(Take(StringUtils::Create(token)), "world");

    // Growing zero-fills the new bytes up to and including index 6; shrinking to 1 keeps a
    // terminated 'a'.
    char* grown = StringUtils::Resize(StringUtils::Duplicate("ab"), 6);
    for (int i = 2; i <= 6; i++)
        EXPECT_EQ(grown[i], 0);
    grown = StringUtils::Resize(grown, 1);
    EXPECT_EQ(Take(grown), "a");
}

}  // namespace
