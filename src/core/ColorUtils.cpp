/*
 * Converts packed 0xAARRGGBB colours to and from separate channels, combines two colours channel
 * by channel, and finds palette matches, with no shared state. Integer and float inputs are
 * clamped by ClampChannel and FloatChannel, then joined by Pack. Splitting reads each byte with
 * Channel and scales it by ChannelScale when floats are wanted. Tint and Multiply run a lambda
 * through PerChannel, which drops alpha. Blend does its arithmetic on masked words that hold two
 * channels each.
 */
#include "Prelude.h"

#include "core/ColorUtils.h"

#include "core/math/Math.h"

namespace {

// Maps a byte to 0..1; for example 128 * (1 / 255) is about 0.502.
const float ChannelScale = 1.0f / 255.0f;

// For example, -5 gives 0 and 300 gives 255, so the results never overlap a neighbouring field in
// Pack.
uint32_t ClampChannel(int value) {
    if (value < 0)
        return 0;
    return value > 255 ? 255u : (uint32_t)value;
}

// value * 255 truncated toward zero, then clamped. The clamp comes first so
// that products beyond the int range saturate too; NaN gives 0.
uint32_t FloatChannel(float value) {
    float scaled = value * 255.0f;
    // A single negated test catches negatives, zero and NaN. For example, 0.5 scales to 127.5 and
    // truncates to 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

// Expects each argument to be at most 255; a larger one would spill into the channel above it.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

unsigned char FloatToByte(float value) {
    // The unsigned char cast keeps only the low 8 bits of the integer, so values outside 0..255
    // wrap instead of clamping.
    return (unsigned char)Math::ToInt32(value * 255.0f);
}

// Applies op to the red, green and blue channels; alpha comes out 0.
template <typename Op>
uint32_t PerChannel(uint32_t a, uint32_t b, Op op) {
    uint32_t result = 0;
    // The shifts 0, 8 and 16 visit blue, green and red. Shift 24 is never reached, which is why
    // alpha stays 0. The & 0xFF stops an op result above 255 from bleeding into the next channel.
    for (int shift = 0; shift <= 16; shift += 8)
        result |= (op(Channel(a, shift), Channel(b, shift)) & 0xFF) << shift;
    return result;
}

}  // namespace

// ---- packing ----------------------------------------------------------------------

uint32_t ColorUtils::ToRGB(int r, int g, int b) {
    return Pack(0xFF, ClampChannel(r), ClampChannel(g), ClampChannel(b));
}

uint32_t ColorUtils::ToRGB(int r, int g, int b, int a) {
    return Pack(ClampChannel(a), ClampChannel(r), ClampChannel(g), ClampChannel(b));
}

uint32_t ColorUtils::ToRGB(float r, float g, float b) {
    return Pack(0xFF, FloatChannel(r), FloatChannel(g), FloatChannel(b));
}

uint32_t ColorUtils::ToRGB(float r, float g, float b, float a) {
    return Pack(FloatChannel(a), FloatChannel(r), FloatChannel(g), FloatChannel(b));
}

uint32_t ColorUtils::ToRGB(float* rgb) {
    return ToRGB(rgb[0], rgb[1], rgb[2]);
}

uint32_t ColorUtils::ToRGBA(float* rgba) {
    return ToRGB(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// ---- splitting ----------------------------------------------------------------------

void ColorUtils::SeparateRGB(uint32_t color, float* out) {
    out[0] = Channel(color, 16) * ChannelScale;
    out[1] = Channel(color, 8) * ChannelScale;
    out[2] = Channel(color, 0) * ChannelScale;
}

void ColorUtils::Separate(uint32_t color, float* out) {
    SeparateRGB(color, out);
    out[3] = Channel(color, 24) * ChannelScale;
}

void ColorUtils::SeparateRGB(uint32_t color, unsigned char* out) {
    out[0] = (unsigned char)Channel(color, 16);
    out[1] = (unsigned char)Channel(color, 8);
    out[2] = (unsigned char)Channel(color, 0);
}

void ColorUtils::Separate(uint32_t color, unsigned char* out) {
    SeparateRGB(color, out);
    out[3] = (unsigned char)Channel(color, 24);
}

void ColorUtils::SeparateRGB(float* in, unsigned char* out) {
    for (int i = 0; i < 3; i++)
        out[i] = FloatToByte(in[i]);
}

void ColorUtils::Separate(float* in, unsigned char* out) {
    for (int i = 0; i < 4; i++)
        out[i] = FloatToByte(in[i]);
}

// ---- combining ------------------------------------------------------------------------

uint32_t ColorUtils::Tint(uint32_t a, uint32_t b) {
    // For example, 255 with 255 gives (65025 + 255) >> 8 = 255, and 0 with anything gives 255 >> 8
    // = 0, so the result stays within a byte.
    return PerChannel(a, b, [](uint32_t x, uint32_t y) { return (x * y + 255) >> 8; });
}

uint32_t ColorUtils::Tint(uint32_t a, uint32_t b, unsigned short amount) {
    // Amount 0 returns a's colour channels, and 256 returns Tint(a, b). In both cases alpha is 0,
    // because Blend masks it off.
    return Blend(a, Tint(a, b), amount);
}

uint32_t ColorUtils::Multiply(uint32_t a, uint32_t b) {
    // Adding 1 lets y = 255 keep x unchanged: 255 * 256 >> 8 = 255. With y = 0, x >> 8 is 0 for
    // any byte.
    return PerChannel(a, b, [](uint32_t x, uint32_t y) { return (x * (y + 1)) >> 8; });
}

uint32_t ColorUtils::Blend(uint32_t a, uint32_t b, int t) {
    // Red and blue move together in one word, green alone; the gaps between
    // the lanes absorb the borrows of negative differences.
    uint32_t factor = (uint32_t)t;
    // Worked example for green with a = 0x40, b = 0x20 and t = 128. The difference 0x2000 - 0x4000
    // wraps to 0xFFFFE000; times 128 it is 0xFFF00000, and shifted right it is 0x00FFF000. Adding
    // 0x4000 gives 0x1003000, which masks to 0x3000, that is 0x30, halfway between the two.
    uint32_t rb = (a & 0xFF00FF) + ((((b & 0xFF00FF) - (a & 0xFF00FF)) * factor) >> 8);
    uint32_t g = (a & 0xFF00) + ((((b & 0xFF00) - (a & 0xFF00)) * factor) >> 8);
    return (rb & 0xFF00FF) | (g & 0xFF00);
}

// ---- arrays and palettes ----------------------------------------------------------------

void ColorUtils::ConvertFromARGBtoABGR(uint32_t* colors, int count) {
    // For example, 0x80112233 becomes 0xFF332211. Running it twice restores the colour channels,
    // which is why the reverse name simply calls this one. A count of zero or less changes
    // nothing.
    for (int i = 0; i < count; i++) {
        uint32_t c = colors[i];
        colors[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
}

void ColorUtils::ConvertFromABGRtoARGB(uint32_t* colors, int count) {
    ConvertFromARGBtoABGR(colors, count);
}

void ColorUtils::FromRGBBytes(const uint8_t* rgb, uint32_t* colors, int count) {
    // Reads 3 * count bytes. For example, the bytes 0x12, 0x34, 0x56 give 0xFF123456.
    for (int i = 0; i < count; i++, rgb += 3)
        colors[i] = 0xFF000000u | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

int ColorUtils::NearestColor(unsigned char r, unsigned char g, unsigned char b, uint32_t* palette, unsigned count) {
    // 3 * 255 * 255 = 195075 is the largest possible squared distance. Because the comparison
    // below is strict, the first of several equally near entries wins.
    int bestDistance = 3 * 255 * 255;
    int bestIndex = 0;
    for (unsigned i = 0; i < count; i++) {
        int dr = r - (int)Channel(palette[i], 16);
        int dg = g - (int)Channel(palette[i], 8);
        int db = b - (int)Channel(palette[i], 0);
        int distance = dr * dr + dg * dg + db * db;
        if (distance >= bestDistance)
            continue;
        // Nothing can beat a distance of 0, so the search stops at the first exact match.
        if (distance == 0)
            return (int)i;
        bestDistance = distance;
        bestIndex = (int)i;
    }
    return bestIndex;
}
