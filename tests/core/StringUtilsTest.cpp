#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

// Takes ownership of a string the engine allocated.
std::string Take(char* text) {
    if (!text)
        return "<null>";
    std::string copy = text;
    Memory::Free(text);
    return copy;
}

TEST(StringUtils, NormalizePath) {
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
    EXPECT_EQ(StringUtils::NormalizePath(nullptr), nullptr);
}

TEST(StringUtils, WildcardMatch) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.png", "*.png", true}, {".png", "*.png", true}, {"a.PNG", "*.png", false},
        {"abc", "a?c", true},     {"ac", "a?c", false},    {"", "*", true},
        {"ab", "ab*", true},      {"", "**", false},       {"", "?", false},
        {"abcbd", "a*b?", true},  {"abc", "abc", true},    {"abc", "ab", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(StringUtils::WildcardMatch(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

TEST(StringUtils, BoundedCopyAndConcat) {
    char buffer[8];
    EXPECT_EQ(StringUtils::Copy(buffer, "abcdef", 4), 6u);
    EXPECT_STREQ(buffer, "abc");

    strcpy(buffer, "abc");
    EXPECT_EQ(StringUtils::Concat(buffer, "def", 5), 6u);
    EXPECT_STREQ(buffer, "abcd");

    memcpy(buffer, "xxxxxxxx", 8);  // no NUL within the size
    EXPECT_EQ(StringUtils::Concat(buffer, "de", 4), 6u);
    EXPECT_EQ(memcmp(buffer, "xxxx", 4), 0);
    EXPECT_EQ(StringUtils::Concat(buffer, "de", 0), 2u);

    buffer[0] = 'z';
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
    for (auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(StringUtils::ToNumber(&value, c.text), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }

    double decimal = -1;
    EXPECT_TRUE(StringUtils::ToDecimal(&decimal, "2.5"));
    EXPECT_EQ(decimal, 2.5);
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
        EXPECT_EQ(StringUtils::FormatInteger(text, value), (int)strlen(expected)) << expected;
        EXPECT_STREQ(text, expected);
    }
}

TEST(StringUtils, PathParts) {
    EXPECT_EQ(Take(StringUtils::GetPath("a/b.png")), "a");
    EXPECT_EQ(Take(StringUtils::GetPath("/b")), "");
    EXPECT_EQ(Take(StringUtils::GetPath("a\\b\\c.png")), "a\\b");
    EXPECT_EQ(Take(StringUtils::GetPath("a\\b/c.png")), "a\\b");
    EXPECT_EQ(Take(StringUtils::GetPath("plain")), "<null>");

    EXPECT_STREQ(StringUtils::GetFilename("x/y/z.bin"), "z.bin");
    EXPECT_STREQ(StringUtils::GetFilename("x\\z.bin"), "z.bin");
    EXPECT_STREQ(StringUtils::GetFilename("z.bin"), "z.bin");

    EXPECT_STREQ(StringUtils::GetExtension("archive.tar.gz"), "gz");
    EXPECT_STREQ(StringUtils::GetExtension("folder.old/file"), "old/file");
    EXPECT_EQ(StringUtils::GetExtension("noext"), nullptr);

    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites/", "a.png")), "Sprites/a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites", "a.png")), "Sprites/a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("Sprites\\", "a.png")), "Sprites\\a.png");
    EXPECT_EQ(Take(StringUtils::ConcatPaths("", "a.png")), "a.png");
    EXPECT_EQ(StringUtils::ConcatPaths(nullptr, "a"), nullptr);

    EXPECT_EQ(Take(StringUtils::ReplacePathSeparators("a\\b\\c")), "a/b/c");
}

TEST(StringUtils, SearchAndPrefixes) {
    const char* text = "Game\\RESOURCES\\x";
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
        int result = c.n == SIZE_MAX ? StringUtils::CompareIgnoreCase(c.a, c.b)
                                     : StringUtils::CompareIgnoreCase(c.a, c.b, c.n);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b << " / " << c.n;
    }
}

TEST(StringUtils, CreatingAndResizing) {
    char data[] = {'a', 0, 'b'};
    char* made = StringUtils::Create(data, 3);
    EXPECT_EQ(memcmp(made, "a\0b\0", 4), 0);
    Memory::Free(made);

    EXPECT_EQ(Take(StringUtils::Duplicate("abcdef", 3)), "abc");
    EXPECT_EQ(Take(StringUtils::Create(std::string("ab\0cd", 5))), "ab");

    char tokenText[] = "hello world";
    Token token = {0, tokenText + 6, 5, 1, 7};
    EXPECT_EQ(Take(StringUtils::Create(token)), "world");

    char* grown = StringUtils::Resize(StringUtils::Duplicate("ab"), 6);
    for (int i = 2; i <= 6; i++)
        EXPECT_EQ(grown[i], 0);
    grown = StringUtils::Resize(grown, 1);
    EXPECT_EQ(Take(grown), "a");
}

}  // namespace
