// The software renderer's pixel functions: every pixel it writes goes through
// one of them, chosen once per operation. Blending uses lookup tables in
// place of multiplications; tints, colour filters, dot masks and the stencil
// wrap the base functions.
#include "Prelude.h"

#include "core/ColorUtils.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/Texture.h"

// Row a of each 256-entry-per-row table belongs to opacity a, and the column is a channel value b.
// Here MultTable[a*256+b] = a*b/256, rounded down, so opacity 128 and channel 200 give 100.
int32_t SoftwareRenderer::MultTable[0x10000];
// Holds (255-a)*b/256, the part of the destination an opacity a leaves, so its row for opacity 255
// is all zero.
int32_t SoftwareRenderer::MultTableInv[0x10000];
// Holds (b-255)*a/256, which is zero or negative: a source channel of 255 takes nothing away,
// while 0 at opacity 255 gives -255.
int32_t SoftwareRenderer::MultSubTable[0x10000];

// Plain copy until GetPixelFunction picks another; the dot-mask wrappers reach the chosen function
// through this pointer.
PixelFunction SW_CurrentPixelFunction = SW_PixelNoFiltSetOpaque;
TintFunction SW_CurrentTintFunction = nullptr;
uint8_t SoftwareRenderer::DotMaskH = 0;
uint8_t SoftwareRenderer::DotMaskV = 0;
int32_t SoftwareRenderer::DotMaskOffsetH = 0;
int32_t SoftwareRenderer::DotMaskOffsetV = 0;
uint32_t SW_FilterBlackAndWhite[SOFTWARE_FILTER_SIZE];
uint32_t SW_FilterInvert[SOFTWARE_FILTER_SIZE];
uint32_t SoftwareRenderer::FilterCurrent[SOFTWARE_FILTER_SIZE];
uint32_t* SW_TargetPixels = nullptr;
// Starts at 1, as the dot masks divide a pixel offset by it.
int SW_TargetWidth = 1;
uint8_t* SW_StencilBytes = nullptr;

namespace {

// ==== channels ===============================================================

inline uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    // Alpha is forced to 0xFF, so every blended result comes out opaque.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The 15-bit filter index: the top five bits of each channel.
inline uint32_t FilterIndex(uint32_t c) {
    // Red bits 23..19 land in 14..10, green in 9..5 and blue in 4..0, giving 0..32767 to index the
    // filter tables.
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}

// The destination matches the compare colour in the top six bits of every
// channel.
inline bool MatchesCompareColor(uint32_t d) {
    return ((d ^ SoftwareRenderer::CompareColor) & 0x00FCFCFC) == 0;
}

// ==== blending of a colour s over d ==========================================

inline uint32_t BlendAlpha(uint32_t s, uint32_t d, int opacity, const int32_t* multRow) {
    return SW_BlendAlpha(s, d, SoftwareRenderer::MultTableInv + opacity * 256, multRow);
}

inline uint32_t AddChannel(uint32_t d, int32_t add) {
    // The addend comes from a MultTable row and is never negative, so only the upper bound needs a
    // clamp.
    uint32_t sum = d + (uint32_t)add;
    return sum > 255 ? 255 : sum;
}

inline uint32_t BlendAdditive(uint32_t s, uint32_t d, const int32_t* multRow) {
    return Pack(AddChannel(Channel(d, 16), multRow[Channel(s, 16)]),
                AddChannel(Channel(d, 8), multRow[Channel(s, 8)]),
                AddChannel(Channel(d, 0), multRow[Channel(s, 0)]));
}

inline uint32_t SubtractChannel(uint32_t d, int32_t sub) {
    // Adds a MultSubTable entry (zero or negative), so the result is clamped below at 0.
    int32_t result = (int32_t)d + sub;
    return result < 0 ? 0 : (uint32_t)result;
}

inline uint32_t BlendSubtract(uint32_t s, uint32_t d, const int32_t* subRow) {
    return Pack(SubtractChannel(Channel(d, 16), subRow[Channel(s, 16)]),
                SubtractChannel(Channel(d, 8), subRow[Channel(s, 8)]),
                SubtractChannel(Channel(d, 0), subRow[Channel(s, 0)]));
}

// ==== pixel functions without tint ===========================================

void PixelNoFiltSetTransparent(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t*) {
    *dst = BlendAlpha(*src, *dst, state.Opacity, multRow);
}

void PixelNoFiltSetAdditive(uint32_t* src, uint32_t* dst, BlendState&, int32_t* multRow, int32_t*) {
    *dst = BlendAdditive(*src, *dst, multRow);
}

void PixelNoFiltSetSubtract(uint32_t* src, uint32_t* dst, BlendState&, int32_t*, int32_t* subRow) {
    *dst = BlendSubtract(*src, *dst, subRow);
}

void PixelNoFiltSetMatchEqual(uint32_t* src, uint32_t* dst, BlendState&, int32_t*, int32_t*) {
    if (MatchesCompareColor(*dst))
        *dst = *src;
}

void PixelNoFiltSetMatchNotEqual(uint32_t* src, uint32_t* dst, BlendState&, int32_t*, int32_t*) {
    if (!MatchesCompareColor(*dst))
        *dst = *src;
}

// ==== pixel functions with tint ==============================================

inline uint32_t Tinted(uint32_t* src, uint32_t* dst, const BlendState& state) {
    // SW_CurrentTintFunction has to be set by SetTintFunction first, which SW_PreparePainter does
    // whenever the mode carries the tinted or filtered flag.
    return SW_CurrentTintFunction(src, dst, state.TintColor, state.TintAmount);
}

void PixelTintSetOpaque(uint32_t* src, uint32_t* dst, BlendState& state, int32_t*, int32_t*) {
    *dst = Tinted(src, dst, state) | 0xFF000000u;
}

void PixelTintSetTransparent(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t*) {
    *dst = BlendAlpha(Tinted(src, dst, state), *dst, state.Opacity, multRow);
}

void PixelTintSetAdditive(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t*) {
    *dst = BlendAdditive(Tinted(src, dst, state), *dst, multRow);
}

void PixelTintSetSubtract(uint32_t* src, uint32_t* dst, BlendState& state, int32_t*, int32_t* subRow) {
    *dst = BlendSubtract(Tinted(src, dst, state), *dst, subRow);
}

void PixelTintSetMatchEqual(uint32_t* src, uint32_t* dst, BlendState& state, int32_t*, int32_t*) {
    if (MatchesCompareColor(*dst))
        *dst = Tinted(src, dst, state) | 0xFF000000u;
}

void PixelTintSetMatchNotEqual(uint32_t* src, uint32_t* dst, BlendState& state, int32_t*, int32_t*) {
    if (!MatchesCompareColor(*dst))
        *dst = Tinted(src, dst, state) | 0xFF000000u;
}

// Indexed by the function bits of a mode: 0 opaque, 1 transparent, 2 additive, 3 subtract, 4
// match-equal, 5 match-not-equal; 6 and 7 fall back to opaque.
const PixelFunction PixelNoFiltFunctions[] = {
    SW_PixelNoFiltSetOpaque,  PixelNoFiltSetTransparent,   PixelNoFiltSetAdditive,  PixelNoFiltSetSubtract,
    PixelNoFiltSetMatchEqual, PixelNoFiltSetMatchNotEqual, SW_PixelNoFiltSetOpaque, SW_PixelNoFiltSetOpaque,
};

// Same order as the untinted table, with the source run through the tint first; the opaque and
// match forms then force full alpha.
const PixelFunction PixelTintFunctions[] = {
    PixelTintSetOpaque,     PixelTintSetTransparent,   PixelTintSetAdditive, PixelTintSetSubtract,
    PixelTintSetMatchEqual, PixelTintSetMatchNotEqual, PixelTintSetOpaque,   PixelTintSetOpaque,
};

// ==== tint functions =========================================================

uint32_t TintNormalSource(uint32_t* src, uint32_t*, uint32_t tintColor, uint32_t tintAmount) {
    return ColorUtils::Tint(*src, tintColor, (unsigned short)tintAmount);
}

uint32_t TintNormalDest(uint32_t*, uint32_t* dst, uint32_t tintColor, uint32_t tintAmount) {
    return ColorUtils::Tint(*dst, tintColor, (unsigned short)tintAmount);
}

uint32_t TintBlendSource(uint32_t* src, uint32_t*, uint32_t tintColor, uint32_t tintAmount) {
    return ColorUtils::Blend(*src, tintColor, (int)tintAmount);
}

uint32_t TintBlendDest(uint32_t*, uint32_t* dst, uint32_t tintColor, uint32_t tintAmount) {
    return ColorUtils::Blend(*dst, tintColor, (int)tintAmount);
}

// A 3D face may carry a filter after the current one was switched off: its
// colour then passes unfiltered.
inline uint32_t Filtered(uint32_t color) {
    const uint32_t* table = SW_CurrentBlendState.FilterTable;
    return table ? table[FilterIndex(color)] : color;
}

uint32_t TintFilterSource(uint32_t* src, uint32_t*, uint32_t, uint32_t) {
    return Filtered(*src);
}

uint32_t TintFilterDest(uint32_t*, uint32_t* dst, uint32_t, uint32_t) {
    return Filtered(*dst);
}

// Indexed by TintMode & 3: bit 0 takes the destination rather than the source, and bit 1 blends
// toward the tint colour rather than tinting.
const TintFunction TintFunctions[] = {TintNormalSource, TintNormalDest, TintBlendSource, TintBlendDest};

// ==== dot masks ==============================================================

inline void PassMasked(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow) {
    // Wrapped pixels still pass the stencil when the target has one, so the dot masks and the
    // stencil combine.
    if (SW_StencilBytes)
        SoftwareRenderer::PixelStencil(src, dst, state, multRow, subRow);
    else
        SW_CurrentPixelFunction(src, dst, state, multRow, subRow);
}

inline bool MaskedColumn(uint32_t* dst) {
    // The column comes from the pixel's offset in the target; with DotMaskH 1 and offset 0, odd
    // columns are masked and skipped.
    int x = (int)((dst - SW_TargetPixels) % SW_TargetWidth);
    return ((x + SoftwareRenderer::DotMaskOffsetH) & SoftwareRenderer::DotMaskH) != 0;
}

inline bool MaskedRow(uint32_t* dst) {
    // The row is found the same way, from the offset divided by the target width.
    int y = (int)((dst - SW_TargetPixels) / SW_TargetWidth);
    return ((y + SoftwareRenderer::DotMaskOffsetV) & SoftwareRenderer::DotMaskV) != 0;
}

void PixelDotMaskH(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow) {
    if (!MaskedColumn(dst))
        PassMasked(src, dst, state, multRow, subRow);
}

void PixelDotMaskV(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow) {
    if (!MaskedRow(dst))
        PassMasked(src, dst, state, multRow, subRow);
}

void PixelDotMaskHV(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow) {
    if (!MaskedColumn(dst) && !MaskedRow(dst))
        PassMasked(src, dst, state, multRow, subRow);
}

// ==== tables =================================================================

void BuildMultTables() {
    for (int a = 0; a < 256; a++) {
        for (int b = 0; b < 256; b++) {
            // These tables must be built before any painter is used, as every blend mode reads
            // them.
            SoftwareRenderer::MultTable[a * 256 + b] = (a * b) >> 8;
            SoftwareRenderer::MultTableInv[a * 256 + b] = ((255 - a) * b) >> 8;
            // The shift of a negative product rounds down, as the
            // subtract function expects.
            SoftwareRenderer::MultSubTable[a * 256 + b] = ((b - 255) * a) >> 8;
        }
    }
}

void BuildFilterTables() {
    for (uint32_t i = 0; i < SOFTWARE_FILTER_SIZE; i++) {
        uint32_t r5 = i >> 10, g5 = (i >> 5) & 31, b5 = i & 31;
        // The 5-bit channels are averaged and scaled back to 8 bits, so white (31,31,31) gives
        // grey 248.
        uint32_t grey = (r5 + g5 + b5) / 3 * 8;
        SW_FilterBlackAndWhite[i] = Pack(grey, grey, grey);
        // Each 5-bit channel returns to the top of its byte before the complement. Red 31 becomes
        // 0xF8 and ends as 0x07, and the empty alpha byte ends as 0xFF.
        SW_FilterInvert[i] = ~((r5 << 19) | (g5 << 11) | (b5 << 3));
    }
}

bool s_TablesBuilt = false;

// Masks are used as 8-bit AND patterns, so out-of-range values clamp to 0..255.
int ClampMask(int mask) {
    return mask < 0 ? 0 : mask > 255 ? 255 : mask;
}

}  // namespace

void SW_PixelNoFiltSetOpaque(uint32_t* src, uint32_t* dst, BlendState&, int32_t*, int32_t*) {
    *dst = *src;
}

// With the count fixed, and the texels and pixels known apart, the compiler
// writes four pixels at a time.
void SW_CopyTexels16(const uint32_t* __restrict src, uint32_t* __restrict dst, bool mirror) {
    // Mirrored, the texels are read backward from src, so src points at the last texel in row
    // order.
    if (mirror) {
        for (int i = 0; i < 16; i++) {
            uint32_t color = src[-i];
            // Only texels with a nonzero alpha byte are written: 0x01000000 is copied, while
            // 0x00FF0000 leaves the pixel as it was.
            dst[i] = color > 0x00FFFFFFu ? color : dst[i];
        }
    }
    else {
        for (int i = 0; i < 16; i++) {
            uint32_t color = src[i];
            dst[i] = color > 0x00FFFFFFu ? color : dst[i];
        }
    }
}

void SW_BuildTables() {
    BuildMultTables();
    BuildFilterTables();
    s_TablesBuilt = true;
}

// ==== selection ==============================================================

void SoftwareRenderer::SetTintFunction(int index) {
    int tintMode = SW_CurrentBlendState.TintMode;
    // Filtering takes precedence over tinting, and TintMode bit 0 still picks source or
    // destination. With neither flag set the tint function stays unchanged.
    if (index & SW_INDEX_FILTERED)
        SW_CurrentTintFunction = (tintMode & 1) == 0 ? TintFilterSource : TintFilterDest;
    else if (index & SW_INDEX_TINTED)
        SW_CurrentTintFunction = TintFunctions[tintMode & 3];
}

PixelFunction SoftwareRenderer::GetPixelFunction(int index) {
    const PixelFunction* table = (index & SW_INDEX_TINTED) ? PixelTintFunctions : PixelNoFiltFunctions;
    // The base function is kept apart from the one returned, so the dot-mask and stencil wrappers
    // can reach it.
    SW_CurrentPixelFunction = table[index & SW_INDEX_FUNCTION_MASK];

    Texture* target = Graphics::CurrentRenderTarget;
    SW_TargetPixels = target ? target->Pixels : nullptr;
    // A missing target or a zero width gives 1, so the dot-mask division never divides by zero.
    SW_TargetWidth = target && target->Width ? (int)target->Width : 1;
    SW_StencilBytes = target ? SW_StencilFor((int)target->Width, (int)target->Height) : nullptr;

    // Dot masks are checked first; their wrappers apply the stencil themselves, so the stencil is
    // never skipped.
    if (SoftwareRenderer::DotMaskH && SoftwareRenderer::DotMaskV)
        return PixelDotMaskHV;
    if (SoftwareRenderer::DotMaskH)
        return PixelDotMaskH;
    if (SoftwareRenderer::DotMaskV)
        return PixelDotMaskV;
    return SW_StencilBytes ? SoftwareRenderer::PixelStencil : SW_CurrentPixelFunction;
}

void SW_PreparePainter(SW_Painter& painter, const BlendState& state) {
    painter.State = state;
    // The rows of the lookup tables exist for opacities 0..255 only.
    int opacity = state.Opacity < 0 ? 0 : state.Opacity > 255 ? 255 : state.Opacity;
    painter.State.Opacity = opacity;
    if (state.Mode & (SW_INDEX_TINTED | SW_INDEX_FILTERED))
        SoftwareRenderer::SetTintFunction(state.Mode);
    painter.Function = SoftwareRenderer::GetPixelFunction(state.Mode);
    painter.MultRow = SoftwareRenderer::MultTable + opacity * 256;
    painter.SubRow = SoftwareRenderer::MultSubTable + opacity * 256;
    painter.InvRow = SoftwareRenderer::MultTableInv + opacity * 256;
    // Only the two plain functions get a fast kind; any wrapper (dot mask, stencil, tint) counts
    // as a call per pixel.
    painter.Kind = painter.Function == SW_PixelNoFiltSetOpaque     ? SW_PAINT_COPY
                   : painter.Function == PixelNoFiltSetTransparent ? SW_PAINT_ALPHA
                                                                   : SW_PAINT_CALL;
}

bool SW_Painter::CanFillRows() const {
    // Rows can be filled directly only for the plain opaque function with no tint, filter or
    // stencil.
    return (State.Mode & (SW_INDEX_FUNCTION_MASK | SW_INDEX_TINTED | SW_INDEX_FILTERED)) == 0 && !SW_StencilBytes;
}

bool SW_BeginPainter(SW_Painter& painter) {
    // Works on a copy, so AlterBlendState changes only the painter and never the current blend
    // state; false means nothing is to be drawn.
    BlendState state = SW_CurrentBlendState;
    if (!SoftwareRenderer::AlterBlendState(state))
        return false;
    SW_PreparePainter(painter, state);
    return true;
}

bool SW_BlitIndex(BlendState& state) {
    // With texture blending on, a blit uses the full blend state. Otherwise it is drawn opaque at
    // full opacity, keeping only tint and filter.
    if (Graphics::TextureBlend)
        return SoftwareRenderer::AlterBlendState(state);
    state.Opacity = 255;
    state.Mode = 0;
    if (state.TintEnabled)
        state.Mode |= SW_INDEX_TINTED;
    // A filter also sets the tinted flag so the tinted function table is used, and SetTintFunction
    // then picks the filter function.
    if (state.FilterTable)
        state.Mode |= SW_INDEX_TINTED | SW_INDEX_FILTERED;
    return true;
}

bool SW_BeginBlitPainter(SW_Painter& painter, BlendState state) {
    if (!SW_BlitIndex(state))
        return false;
    SW_PreparePainter(painter, state);
    return true;
}

// ==== filters and dot masks ==================================================

void SoftwareRenderer::SetFilter(int filter) {
    // Scripts may choose a filter before any software view is drawn.
    if (!s_TablesBuilt)
        SW_BuildTables();
    switch (filter) {
    case Filter_NONE:
        SW_CurrentBlendState.FilterTable = nullptr;
        break;
    case Filter_BLACK_AND_WHITE:
        SW_CurrentBlendState.FilterTable = SW_FilterBlackAndWhite;
        break;
    case Filter_INVERT:
        SW_CurrentBlendState.FilterTable = SW_FilterInvert;
        break;
    // Unknown filter values leave the current table as it was.
    default:
        break;
    }
}

void SoftwareRenderer::SetDotMask(int mask) {
    // Sets both directions to the same pattern, so the dot mask applies horizontally and
    // vertically.
    SoftwareRenderer::DotMaskH = SoftwareRenderer::DotMaskV = (uint8_t)ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskH(int mask) {
    SoftwareRenderer::DotMaskH = (uint8_t)ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskV(int mask) {
    SoftwareRenderer::DotMaskV = (uint8_t)ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskOffsetH(int offset) {
    // Offsets are not clamped: only their sum with the pixel's coordinate is masked, which shifts
    // the pattern.
    SoftwareRenderer::DotMaskOffsetH = offset;
}

void SoftwareRenderer::SetDotMaskOffsetV(int offset) {
    SoftwareRenderer::DotMaskOffsetV = offset;
}
