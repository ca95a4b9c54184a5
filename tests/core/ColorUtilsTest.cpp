/*
 * Checks ColorUtils packing, splitting, channel arithmetic, byte-order conversion and palette
 * search, mostly as tables of cases whose failures print the case name and the packed result in
 * hex. A random test compares Tint, Multiply and Blend with per-channel formulas over 5,000 seeded
 * pairs, built from the helpers ChannelOf and EachChannel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/ColorUtils.h"

namespace {

// Shift 0, 8 and 16 pick the low, middle and high colour bytes; 24 would pick alpha.
int ChannelOf(uint32_t color, int shift) {
    return (int)(color >> shift & 0xFF);
}

// Builds a colour with alpha 0 from a per-channel formula.
template <typename F>
uint32_t EachChannel(F f) {
    // The loop stops at shift 16, so the top byte stays 0 and results compare against colours
    // whose alpha is dropped.
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        result |= (uint32_t)f(shift) << shift;
    return result;
}

TEST(ColorUtils, Packing) {
    float rgb[3] = {1.0f, 0.5f, 0.25f};
    float rgba[4] = {0.0f, 1.0f, 0.5f, 0.2f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked cases: integer channels clamp (300 to FF, -5 to 00) and an optional fourth argument
    // fills the top byte; float channels scale by 255 and truncate (0.5 to 7F, 0.999 to FE, 0.25
    // to 3F), clamp outside 0..1 and turn NaN into 00.
    struct Case {
        const char* name;
        uint32_t actual, expected;
    } cases[] = {
        {"ToRGB(300, -5, 128)", ColorUtils::ToRGB(300, -5, 128), 0xFFFF0080},
        {"ToRGB(1, 2, 3, 4)", ColorUtils::ToRGB(1, 2, 3, 4), 0x04010203},
        {"ToRGB(0, 0, 0, 999)", ColorUtils::ToRGB(0, 0, 0, 999), 0xFF000000},
        {"ToRGB(1.5f, 0.5f, 0.0f)", ColorUtils::ToRGB(1.5f, 0.5f, 0.0f), 0xFFFF7F00},
        {"ToRGB(-0.5f, 0.999f, 1e30f)", ColorUtils::ToRGB(-0.5f, 0.999f, 1e30f), 0xFF00FEFF},
        {"ToRGB(NaN, 1, 0, 0.5)", ColorUtils::ToRGB(nan, 1.0f, 0.0f, 0.5f), 0x7F00FF00},
        {"ToRGB(float*)", ColorUtils::ToRGB(rgb), 0xFFFF7F3F},
        {"ToRGBA(float*)", ColorUtils::ToRGBA(rgba), 0x3300FF7F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name << std::hex << " gave 0x" << c.actual;
}

TEST(ColorUtils, Splitting) {
    unsigned char bytes[4] = {};
    // Red comes from bits 16 to 23 and lands in bytes[0]; alpha lands last, in bytes[3].
    ColorUtils::Separate(0x80112233u, bytes);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x80);

    unsigned char rgb[4] = {9, 9, 9, 9};
    // SeparateRGB writes three bytes and leaves bytes[3] at its old 9.
    ColorUtils::SeparateRGB(0x80112233u, rgb);
    EXPECT_EQ(rgb[0], 0x11);
    EXPECT_EQ(rgb[2], 0x33);
    EXPECT_EQ(rgb[3], 9);

    float in[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    ColorUtils::Separate(in, bytes);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 127);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    // No clamping: 2.0 gives 510 and -0.5 gives -127, cut to their low bytes.
    float over[3] = {2.0f, -0.5f, 0.1f};
    ColorUtils::SeparateRGB(over, rgb);
    EXPECT_EQ(rgb[0], 0xFE);
    EXPECT_EQ(rgb[1], 0x81);
    // 0.1 scales to 25.5, truncated to 25.
    EXPECT_EQ(rgb[2], 25);

    float out[4];
    ColorUtils::Separate(0x80FF0033u, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    // The expectations use the same multiplication by 1/255 as the conversion, so exact float
    // equality holds.
    EXPECT_EQ(out[2], 51 * (1.0f / 255.0f));
    EXPECT_EQ(out[3], 128 * (1.0f / 255.0f));
}

// Two-argument Tint is (a * b + 255) >> 8 per channel: 0xFF and 0x80 give (32640 + 255) >> 8 =
// 0x80. Multiply is a * (b + 1) >> 8, so 1 and 0x80 give 129 >> 8 = 0. Blend is a + floor((b - a)
// * t / 256): 0 to 255 at t 128 gives 127, and 255 to 0 gives 255 - 128 = 127. Three-argument Tint
// blends a toward the two-argument tint by t. All results drop alpha.
TEST(ColorUtils, CombiningCases) {
    struct Case {
        const char* name;
        uint32_t actual, expected;
    } cases[] = {
        {"Tint(white, grey)", ColorUtils::Tint(0xFFFFFFFF, 0x00808080), 0x00808080},
        {"Tint(c, white)", ColorUtils::Tint(0xFF123456, 0xFFFFFF), 0x00123456},
        {"Tint(c, black)", ColorUtils::Tint(0xFF123456, 0), 0x00000000},
        {"Multiply(1, grey)", ColorUtils::Multiply(0x010101, 0x808080), 0},
        {"Multiply(c, white)", ColorUtils::Multiply(0xAB123456, 0xFFFFFF), 0x00123456},
        {"Blend(black, white, 128)", ColorUtils::Blend(0x000000, 0xFFFFFF, 128), 0x7F7F7F},
        {"Blend(white, black, 128)", ColorUtils::Blend(0xFFFFFF, 0x000000, 128), 0x7F7F7F},
        {"Blend(a, b, 0)", ColorUtils::Blend(0xFF123456, 0xFFABCDEF, 0), 0x123456},
        {"Blend(a, b, 256)", ColorUtils::Blend(0xFF123456, 0xFFABCDEF, 256), 0xABCDEF},
        {"Tint(c, red, 256)", ColorUtils::Tint(0xFF808080, 0xFFFF0000, 256), 0x00800000},
        {"Tint(c, red, 0)", ColorUtils::Tint(0xFF808080, 0xFFFF0000, 0), 0x00808080},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name << std::hex << " gave 0x" << c.actual;
}

// The fixed seed makes a failure reproducible, and t covers 0 to 256 inclusive.
TEST(ColorUtils, CombiningMatchesPerChannelArithmetic) {
    std::mt19937 random(7);
    for (int i = 0; i < 5000; i++) {
        uint32_t a = random(), b = random();
        int t = (int)(random() % 257);
        uint32_t tint = EachChannel([&](int s) { return (ChannelOf(a, s) * ChannelOf(b, s) + 255) >> 8; });
        auto blend = [&](uint32_t from, uint32_t to) {
            return EachChannel([&](int s) {
                int x = ChannelOf(from, s);
                // Floor division: the difference may be negative.
                return x + (int)std::floor((ChannelOf(to, s) - x) * t / 256.0);
            });
        };
        ASSERT_EQ(ColorUtils::Tint(a, b), tint);
        // Multiplying by b + 1 lets white (255) return the other channel exactly: x * 256 >> 8 =
        // x.
        ASSERT_EQ(ColorUtils::Multiply(a, b),
                  EachChannel([&](int s) { return (ChannelOf(a, s) * (ChannelOf(b, s) + 1)) >> 8; }));
        ASSERT_EQ(ColorUtils::Blend(a, b, t), blend(a, b)) << std::hex << a << " " << b << " " << std::dec << t;
        ASSERT_EQ(ColorUtils::Tint(a, b, (unsigned short)t), blend(a, tint));
    }
}

TEST(ColorUtils, ByteOrderConversionSwapsRedAndBlueAndSetsAlpha) {
    uint32_t colors[3] = {0x00112233, 0x80AABBCC, 0x12345678};
    // Only the first count entries change: red and blue trade places and alpha becomes FF; the
    // third entry stays as it was.
    ColorUtils::ConvertFromARGBtoABGR(colors, 2);
    EXPECT_EQ(colors[0], 0xFF332211u);
    EXPECT_EQ(colors[1], 0xFFCCBBAAu);
    EXPECT_EQ(colors[2], 0x12345678u);
    ColorUtils::ConvertFromABGRtoARGB(colors, 1);
    EXPECT_EQ(colors[0], 0xFF112233u);
    ColorUtils::ConvertFromARGBtoABGR(colors, 0);
    // Counts of zero or below leave the array untouched.
    ColorUtils::ConvertFromARGBtoABGR(colors, -4);
    EXPECT_EQ(colors[0], 0xFF112233u);
}

TEST(ColorUtils, NearestColor) {
    uint32_t palette[] = {0xFF000000, 0x00FF0000, 0xFF102030, 0x80102030, 0xFFFFFFFF};
    struct Case {
        unsigned char r, g, b;
        unsigned count;
        int expected;
    } cases[] = {
        {0x10, 0x20, 0x30, 5, 2},  // exact twice (alpha ignored): the first
        {0xF0, 0x10, 0x00, 5, 1},  // nearest is red
        {0x00, 0x00, 0x01, 5, 0},
        {0xFF, 0xFF, 0xFE, 5, 4},
        {0x12, 0x34, 0x56, 0, 0},  // empty palette
        {0xFF, 0xFF, 0xFF, 1, 0},  // only entry at the maximum distance
        {0x90, 0x90, 0x90, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorUtils::NearestColor(c.r, c.g, c.b, palette, c.count), c.expected)
            << (int)c.r << "," << (int)c.g << "," << (int)c.b << " in " << c.count;
    // Equal distances keep the earlier entry.
    uint32_t tie[] = {0x000000, 0x000002};
    // Blue 1 is one step from both 0 and 2.
    EXPECT_EQ(ColorUtils::NearestColor(0, 0, 1, tie, 2), 0);
}

}  // namespace
