#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/support/ScriptFixture.h"
#include "stdlib/StringFormatter.h"
#include "stdlib/StringNatives.h"

namespace {

class StringFormatterTest : public ScriptTest {};

std::string Text(VMValue value) {
    return std::string(AsString(value)->Chars, AsString(value)->Length);
}

// "%c" of 0 and "%s" of a string holding a NUL keep every byte: the result
// has its full length.
TEST_F(StringFormatterTest, ResultsKeepTheirNulBytes) {
    ObjString* withNul = CopyString("a\0b", 3);
    VMValue args[] = {ObjectVal(CopyString("<%c|%s>")), IntegerVal(0), ObjectVal(withNul)};
    VMValue result = String_Format(3, args, 0);
    ASSERT_TRUE(IsString(result));
    EXPECT_EQ(Text(result), std::string("<\0|a\0b>", 7));
}

// Output past the first block of the buffer grows it.
TEST_F(StringFormatterTest, LongOutputGrowsTheBuffer) {
    VMValue args[] = {ObjectVal(CopyString("%2000d|%-1000s|")), IntegerVal(7), ObjectVal(CopyString("x"))};
    VMValue result = String_Format(3, args, 0);
    ASSERT_TRUE(IsString(result));
    EXPECT_EQ(Text(result), std::string(1999, ' ') + "7|x" + std::string(999, ' ') + "|");
}

// A result that would pass the string limit is an error and gives null,
// before any byte of it is copied.
TEST_F(StringFormatterTest, ResultsPastTheStringLimitAreErrors) {
    ClaimedLengthString limit(STRING_LENGTH_MAX), huge(0xFFFFFFFFu);
    VMValue args[] = {ObjectVal(CopyString("!%s%s")), limit.Value(), huge.Value()};
    NewLog();
    VMValue result = String_Format(3, args, 0);
    EXPECT_TRUE(IsNull(result));
    EXPECT_EQ(Count(NewLog(), "Cannot make a string longer than 1073741824 bytes."), 1);
}

// A literal precision too long for 32 bits wraps; one that wraps below zero
// is still more digits than a fraction may have, not a length to write.
TEST_F(StringFormatterTest, AFractionPrecisionThatWrapsNegativeIsAnError) {
    VMValue args[] = {ObjectVal(CopyString("%.3000000000f|%5.23333333333333333333333333f")), DecimalVal(1.5f),
                      DecimalVal(2.5f)};
    VMValue result = String_Format(3, args, 0);
    ASSERT_TRUE(IsString(result));
    EXPECT_EQ(Text(result), "err|  err");
}

// Once the result has passed the limit it is refused whatever follows, so
// the rest of the format is not walked: its directives take no values and
// report nothing more.
TEST_F(StringFormatterTest, FormattingStopsAtTheStringLimit) {
    ClaimedLengthString limit(STRING_LENGTH_MAX);
    struct Case {
        const char* format;
        std::vector<VMValue> values;
    } cases[] = {
        {"!%s%d", {limit.Value()}},
        {"!%s%s%s", {limit.Value(), IntegerVal(1)}},
        {"%d%s%c", {IntegerVal(5), limit.Value()}},
    };
    for (const Case& c : cases) {
        std::vector<VMValue> args = {ObjectVal(CopyString(c.format))};
        args.insert(args.end(), c.values.begin(), c.values.end());
        NewLog();
        VMValue result = String_Format((int)args.size(), args.data(), 0);
        std::string log = NewLog();
        EXPECT_TRUE(IsNull(result)) << c.format;
        EXPECT_EQ(Count(log, "Cannot make a string longer than 1073741824 bytes."), 1) << c.format;
        EXPECT_EQ(Count(log, "ERROR: "), 1) << c.format << "\n" << log;
    }
}

TEST_F(StringFormatterTest, FractionsFollowTheEnginesRounding) {
    const struct {
        double Value;
        int Precision;
        bool Alternate;
        const char* Text;
    } cases[] = {
        {0.0, 6, false, "0.000000"},
        {0.5, 0, false, "1"},
        {0.49999997, 0, false, "0"},
        {9.5, 0, true, "10."},
        {99.99999, 4, false, "100.0000"},
        {0.06, 1, false, "0.1"},
        {1e-45, 21, false, "0.000000000000000000000"},
        {(double)16777216.0f, 0, false, "16777216"},
        {(double)3.4028235e38f, 0, false, "err"},
        // Past 32 bits about nine significant digits stay, then zeros.
        {123456789012.0, 0, false, "123456788900"},
        {123456789012.0, 11, false, "err"},
        {1e24, 0, false, "err"},
    };
    for (const auto& c : cases) {
        char text[24];
        int length = StringFormatter::FormatFraction(c.Value, c.Precision, c.Alternate, false, text);
        EXPECT_EQ(std::string(text, (size_t)length), c.Text) << c.Value << " ." << c.Precision;
    }
}

}  // namespace
