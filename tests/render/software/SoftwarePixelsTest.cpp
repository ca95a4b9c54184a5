/*
 * Checks the software renderer's per-pixel arithmetic against reference formulas written out in
 * plain integer code. Each blend mode, tint mode, filter, shader table and dot mask is tried by
 * painting one pixel or a small rectangle with SoftwareRenderer::FillRectangle over a known
 * destination and reading it back. The Ref functions give the expected colour for one source,
 * destination and opacity, and the tests loop over the Sources and Destinations tables to try
 * every pairing. Renderer state is set through Graphics, SoftwareRenderer and the script natives
 * before each fill, and the loops rewrite the destination pixel before each fill.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"
#include "script/Types.h"
#include "stdlib/SpriteNatives.h"

namespace {

class SoftwarePixelsTest : public SoftwareTarget {};

// ---- references ------------------------------------------------------------------

uint32_t RefAlpha(uint32_t s, uint32_t d, int a) {
    // Both terms are shifted down by 8, so full opacity does not quite reach the source: at a =
    // 128, white over black gives 128 * 255 >> 8 = 127 in each colour channel.
    return PerChannel(s, d, [a](uint32_t sc, uint32_t dc) { return ((255 - a) * dc >> 8) + (a * sc >> 8); });
}

uint32_t RefAdd(uint32_t s, uint32_t d, int a) {
    return PerChannel(s, d, [a](uint32_t sc, uint32_t dc) {
        // Added light is scaled by opacity and then clamped at 255 per channel.
        uint32_t sum = dc + (a * sc >> 8);
        return sum > 255 ? 255 : sum;
    });
}

// The destination loses the complement of the source, scaled by opacity and
// rounded down.
uint32_t RefSubtract(uint32_t s, uint32_t d, int a) {
    return PerChannel(s, d, [a](uint32_t sc, uint32_t dc) {
        int product = ((int)sc - 255) * a;
        // The product is never positive here, since sc <= 255 and a >= 0, so this rounds toward
        // minus infinity: sc = 128, a = 128 gives -16256, and (16256 + 255) / 256 = 64, a loss of
        // 64.
        int loss = product >= 0 ? product / 256 : -((-product + 255) / 256);
        int result = (int)dc + loss;
        return (uint32_t)(result < 0 ? 0 : result);
    });
}

bool RefMatches(uint32_t d, uint32_t compare) {
    // Only the three colour channels are compared, alpha is ignored, and each is compared by its
    // top six bits: 0x00030303 matches black and 0x7FFCFCFF matches white.
    for (int shift = 0; shift < 24; shift += 8)
        if ((Channel(d, shift) >> 2) != (Channel(compare, shift) >> 2))
            return false;
    return true;
}

// What one pixel of source s (opaque) becomes over d in a blend mode at an
// opacity, by the rules for primitives.
uint32_t RefBlend(int mode, int opacity, uint32_t s, uint32_t d, uint32_t compare) {
    // NORMAL and MAX differ only at opacity 0, where NORMAL leaves the destination and MAX still
    // writes the source.
    switch (mode) {
    case BlendMode_NORMAL:
        if (opacity == 0)
            return d;
        return opacity == 255 ? s : RefAlpha(s, d, opacity);
    case BlendMode_ADD:
        return RefAdd(s, d, opacity);
    case BlendMode_MAX:
        return opacity == 0 || opacity == 255 ? s : RefAlpha(s, d, opacity);
    case BlendMode_SUBTRACT:
        return RefSubtract(s, d, opacity);
    case BlendMode_MATCH_EQUAL:
        return RefMatches(d, compare) ? s : d;
    default:
        // The remaining mode in the loop below is MATCH_NOT_EQUAL, the inverse of MATCH_EQUAL.
        return RefMatches(d, compare) ? d : s;
    }
}

std::string Hex(uint32_t value) {
    // Pixels are compared as hex strings so that a failing assertion prints readable colours.
    char text[12];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Sources carry no alpha byte and are forced opaque when the expected value is built; destinations
// vary alpha so that its handling is checked too.
const uint32_t Sources[] = {0xFFFFFF, 0x000000, 0x808080, 0x12FE7F, 0xFF0001};
const uint32_t Destinations[] = {0xFF000000, 0xFFFFFFFF, 0x0A0A0A0A, 0xFF40C0FF, 0x00030303, 0x7FFCFCFF};

// ---- blend modes -------------------------------------------------------------------

TEST_F(SoftwarePixelsTest, EveryBlendModeOverATableOfColoursAndOpacities) {
    const int opacities[] = {0, 1, 64, 128, 200, 254, 255};
    const uint32_t compares[] = {0xFF000000, 0xFFFFFFFF};
    // The loop relies on the blend mode constants running consecutively from NORMAL to
    // MATCH_NOT_EQUAL.
    for (int mode = BlendMode_NORMAL; mode <= BlendMode_MATCH_NOT_EQUAL; mode++) {
        Graphics::SetBlendMode(mode);
        for (int opacity : opacities)
            for (uint32_t compare : compares)
                for (uint32_t s : Sources)
                    for (uint32_t d : Destinations) {
                        // Set on every pass, because the match modes read it during the fill.
                        SoftwareRenderer::CompareColor = compare;
                        SetPixel(0, 0, d);
                        SetDrawColor(s, opacity);
                        SoftwareRenderer::FillRectangle(0, 0, 1, 1);
                        uint32_t expected = RefBlend(mode, opacity, s | 0xFF000000u, d, compare);
                        ASSERT_EQ(Hex(Pixel(0, 0)), Hex(expected))
                            << "mode " << mode << " opacity " << opacity << " source " << Hex(s) << " over "
                            << Hex(d) << " compare " << Hex(compare);
                    }
    }
}

TEST_F(SoftwarePixelsTest, UnknownBlendModesBlendBelowFullOpacityAndCopyOtherwise) {
    // Mode 9 is outside the known range, so it exercises the fallback path.
    Graphics::SetBlendMode(9);
    for (int opacity : {0, 100, 255}) {
        SetPixel(0, 0, 0xFF000000);
        SetDrawColor(0xFFFFFF, opacity);
        SoftwareRenderer::FillRectangle(0, 0, 1, 1);
        // Unlike NORMAL, opacity 0 here still writes the source; at 100 each colour channel
        // becomes 100 * 255 >> 8 = 99.
        uint32_t expected = opacity == 100 ? RefAlpha(0xFFFFFFFF, 0xFF000000, 100) : 0xFFFFFFFF;
        EXPECT_EQ(Hex(Pixel(0, 0)), Hex(expected)) << opacity;
    }
}

// ---- tints and filters --------------------------------------------------------------

uint32_t RefMove(uint32_t from, uint32_t to, int amount) {
    return PerChannel(from, to, [amount](uint32_t f, uint32_t t) {
        int moved = ((int)t - (int)f) * amount;
        // Rounds the step toward minus infinity: from 0xFF toward 0x80 by 128 gives -127 * 128 =
        // -16256, a step of -64, ending at 191.
        return (uint32_t)((int)f + (moved >= 0 ? moved / 256 : -((-moved + 255) / 256)));
    });
}

uint32_t RefTint(uint32_t c, uint32_t tint, int amount) {
    // Multiplies with rounding up, for example 0xFF * 0x80 gives (32640 + 255) >> 8 = 128, then
    // moves the colour toward that product.
    uint32_t product = PerChannel(c, tint, [](uint32_t a, uint32_t b) { return (a * b + 255) >> 8; });
    return RefMove(c, product, amount);
}

TEST_F(SoftwarePixelsTest, EveryTintModeOverATableOfColours) {
    const uint32_t tints[] = {0xFF8000, 0x204060};
    const float amounts[] = {0.0f, 0.25f, 0.5f, 1.0f};
    Graphics::SetTintEnabled(true);
    for (int tintMode = TintMode_SRC_NORMAL; tintMode <= TintMode_DST_BLEND; tintMode++)
        for (uint32_t tint : tints)
            for (float amount : amounts)
                for (int opacity : {255, 128})
                    for (uint32_t s : Sources)
                        for (uint32_t d : Destinations) {
                            Graphics::SetTintMode(tintMode);
                            Graphics::SetTintColor(Channel(tint, 16) / 255.0f, Channel(tint, 8) / 255.0f,
                                                   Channel(tint, 0) / 255.0f, amount);
                            SetPixel(0, 0, d);
                            SetDrawColor(s, opacity);
                            SoftwareRenderer::FillRectangle(0, 0, 1, 1);
                            // Odd tint modes tint the destination pixel instead of the source.
                            uint32_t base = tintMode & 1 ? d : s | 0xFF000000u;
                            // The amount becomes steps out of 256, so 0.25 moves a quarter of the
                            // way and 1.0 moves the whole way.
                            int steps = (int)(amount * 256);
                            // The first two modes multiply by the tint; the others blend toward
                            // the tint colour itself.
                            uint32_t t = tintMode < 2 ? RefTint(base, tint, steps) : RefMove(base, tint, steps);
                            uint32_t expected = opacity == 255 ? t | 0xFF000000u : RefAlpha(t, d, opacity);
                            ASSERT_EQ(Hex(Pixel(0, 0)), Hex(expected))
                                << "tint mode " << tintMode << " tint " << Hex(tint) << " amount " << amount
                                << " opacity " << opacity << " source " << Hex(s) << " over " << Hex(d);
                        }
}

uint32_t RefBlackAndWhite(uint32_t c) {
    // Each channel is cut to five bits before averaging, so white gives 31 * 3 / 3 * 8 = 248.
    uint32_t grey = ((Channel(c, 16) >> 3) + (Channel(c, 8) >> 3) + (Channel(c, 0) >> 3)) / 3 * 8;
    return Pack(grey, grey, grey);
}

uint32_t RefInvert(uint32_t c) {
    // The low three bits are dropped before inverting, so white becomes 255 - 248 = 7 and black
    // stays 255.
    return Pack(255 - (Channel(c, 16) & 0xF8), 255 - (Channel(c, 8) & 0xF8), 255 - (Channel(c, 0) & 0xF8));
}

TEST_F(SoftwarePixelsTest, FiltersMapTheSourceOrWithADestinationTintModeThePixelBelow) {
    struct Case {
        int filter;
        int tintMode;
    } cases[] = {{Filter_BLACK_AND_WHITE, TintMode_SRC_NORMAL},
                 {Filter_BLACK_AND_WHITE, TintMode_DST_BLEND},
                 {Filter_INVERT, TintMode_SRC_BLEND},
                 {Filter_INVERT, TintMode_DST_NORMAL}};
    for (const Case& c : cases)
        for (uint32_t s : Sources)
            for (uint32_t d : Destinations) {
                SoftwareRenderer::SetFilter(c.filter);
                Graphics::SetTintMode(c.tintMode);
                SetPixel(0, 0, d);
                SetDrawColor(s);
                SoftwareRenderer::FillRectangle(0, 0, 1, 1);
                uint32_t filtered = c.tintMode & 1 ? d : s;
                uint32_t expected = c.filter == Filter_INVERT ? RefInvert(filtered) : RefBlackAndWhite(filtered);
                ASSERT_EQ(Hex(Pixel(0, 0)), Hex(expected)) << c.filter << " " << c.tintMode << " " << Hex(s);
            }
    // The examples: white to a grey of 248; black inverted to white, white
    // to 7.
    SoftwareRenderer::SetFilter(Filter_BLACK_AND_WHITE);
    Graphics::SetTintMode(TintMode_SRC_NORMAL);
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFFF8F8F8u);
    SoftwareRenderer::SetFilter(Filter_INVERT);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF070707u);
    // Unknown filters change nothing; NONE turns it off.
    SoftwareRenderer::SetFilter(7);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF070707u);
    SoftwareRenderer::SetFilter(Filter_NONE);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
}

// A script array handed to Shader.Set.
void SetShader(std::vector<VMValue> values) {
    ObjArray* array = NewArray();
    array->Values->assign(values.begin(), values.end());
    VMValue argument = ObjectVal(array);
    // One argument, the array, passed as a script value.
    Shader_Set(1, &argument, 0);
}

void UnsetShader() {
    Shader_Unset(0, nullptr, 0);
}

TEST_F(SoftwarePixelsTest, AShaderArrayFillsOnlyTheEntriesItHasAndBecomesTheFilter) {
    // The colours 0x000000, 0x000008 and 0x000010 have 15-bit indices 0, 1, 2.
    int32_t linked = 0x00FF00;
    SetShader({IntegerVal(0x112233), LinkedIntegerVal(&linked), DecimalVal(1.5f)});
    // The decimal entry at index 2 and index 3, past the array's end, both come out opaque black;
    // the linked integer entry yields the value it points to.
    const uint32_t expected[] = {0xFF112233, 0xFF00FF00, 0x00000000 | 0xFF000000u, 0xFF000000};
    const uint32_t sources[] = {0x000000, 0x000008, 0x000010, 0x000018};
    for (int i = 0; i < 4; i++) {
        SetDrawColor(sources[i]);
        // Each colour goes to its own column so that all four results can be read back.
        SoftwareRenderer::FillRectangle((float)i, 0, 1, 1);
        EXPECT_EQ(Hex(Pixel(i, 0)), Hex(expected[i])) << i;
    }
    UnsetShader();
    SetDrawColor(0x000008);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF000008u);
}

TEST_F(SoftwarePixelsTest, InAbgrTargetsShaderEntriesMoveToTheirRedBlueSwappedIndex) {
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    // Index 1 in ARGB (blue 1) is index 0x400 once red and blue swap.
    SetShader({IntegerVal(0), IntegerVal(0x123456)});
    // Blue 8 is the native word 0xFF080000, index 0x400, which holds 0x123456
    // in native order.
    Graphics::SetTintMode(TintMode_SRC_NORMAL);
    SoftwareRenderer::SetColor(0x000008);
    BlendState state = SoftwareRenderer::GetBlendState();
    ASSERT_NE(state.FilterTable, nullptr);
    // In this format the table entry holds the colour in native byte order, so 0x123456 is stored
    // as 0x563412 with alpha set.
    EXPECT_EQ(state.FilterTable[0x400], 0xFF563412u);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xFF563412u);
}

// ---- dot masks ---------------------------------------------------------------------

TEST_F(SoftwarePixelsTest, DotMasksSkipColumnsAndRowsInTargetCoordinates) {
    struct Case {
        int maskH, maskV, offsetH, offsetV;
    } cases[] = {{1, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 0}, {0, 2, 0, 1}, {1, 1, 0, 0}, {3, 1, 2, 1}};
    // The view's camera does not move the mask.
    TestView.X = 3;
    for (const Case& c : cases) {
        FillTarget(0xFF000000);
        SoftwareRenderer::SetDotMaskH(c.maskH);
        SoftwareRenderer::SetDotMaskV(c.maskV);
        SoftwareRenderer::SetDotMaskOffsetH(c.offsetH);
        SoftwareRenderer::SetDotMaskOffsetV(c.offsetV);
        // Opacity 254 keeps the fill off the opaque path, which the next test shows ignores dot
        // masks.
        SetDrawColor(0xFFFFFF, 254);
        SoftwareRenderer::FillRectangle(3, 0, 8, 8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // Example case {3, 1, 2, 1}: column x is drawn only when x + 2 is a multiple of 4,
                // that is x = 2 or 6, and row y only when y is odd.
                bool masked = ((x + c.offsetH) & c.maskH) || ((y + c.offsetV) & c.maskV);
                ASSERT_EQ(Pixel(x, y) != 0xFF000000u, !masked)
                    << x << "," << y << " mask " << c.maskH << "/" << c.maskV;
            }
    }
}

TEST_F(SoftwarePixelsTest, OpaqueFillsIgnoreDotMasksAndMaskValuesAreClamped) {
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    SoftwareRenderer::FillCircle(20, 20, 4);
    std::vector<uint32_t> unmasked(Target->Pixels, Target->Pixels + Width * Height);
    FillTarget(0);
    // 300 is above the range, and the checks below show it clamped to 255.
    SoftwareRenderer::SetDotMask(300);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    SoftwareRenderer::FillCircle(20, 20, 4);
    EXPECT_EQ(std::vector<uint32_t>(Target->Pixels, Target->Pixels + Width * Height), unmasked);

    // 255 leaves only the columns and rows that are multiples of 256.
    FillTarget(0);
    SetDrawColor(0xFFFFFF, 128);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    // At 128 opacity the mask applies, and of the 8 x 8 rectangle only pixel (0, 0) passes a mask
    // of 255.
    EXPECT_EQ(CountPixels(0), Width * Height - 1);
    // A negative mask stores 0: off.
    SoftwareRenderer::SetDotMaskH(-4);
    SoftwareRenderer::SetDotMaskV(-4);
    FillTarget(0);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    // With both masks off, the whole 8 x 8 rectangle is drawn, 64 pixels.
    EXPECT_EQ(CountPixels(0), Width * Height - 64);
}

}  // namespace
