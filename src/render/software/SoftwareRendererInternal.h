// What the software renderer's own files share: its draw state, the pixel
// and tint functions with their selection, the stencil switches, and the
// per-operation view of the render target, clip region and pixel writer.
// Not for use outside the renderer.
#ifndef QUERN_RENDER_SOFTWARE_RENDERER_INTERNAL_H
#define QUERN_RENDER_SOFTWARE_RENDERER_INTERNAL_H

#include "Prelude.h"

#include <type_traits>

#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"

// Returns the tinted (or filtered) colour of the source or destination.
typedef uint32_t (*TintFunction)(uint32_t* src, uint32_t* dst, uint32_t tintColor, uint32_t tintAmount);

// Bits of a pixel-function index above the function number.
enum {
    SW_INDEX_FUNCTION_MASK = 7,
    SW_INDEX_TINTED = 8,
    SW_INDEX_FILTERED = 16,
};

// ---- draw state (SoftwareRenderer.cpp) -------------------------------------------
// Each drawing operation copies it and rewrites the copy's Mode into an index.
extern BlendState SW_CurrentBlendState;
// The draw colour of primitives in native order, and its channels.
extern uint32_t SW_ColRGB;
extern uint8_t SW_ColR;
extern uint8_t SW_ColG;
extern uint8_t SW_ColB;
// Sine and cosine of i x pi / 1024, times 2048.
extern int32_t SW_SinTable[SOFTWARE_ANGLE_STEPS];
extern int32_t SW_CosTable[SOFTWARE_ANGLE_STEPS];

// ---- pixel functions (SoftwarePixels.cpp) ------------------------------------------
extern PixelFunction SW_CurrentPixelFunction;
extern TintFunction SW_CurrentTintFunction;
extern uint32_t SW_FilterBlackAndWhite[SOFTWARE_FILTER_SIZE];
extern uint32_t SW_FilterInvert[SOFTWARE_FILTER_SIZE];
// The three lookup tables and the two built-in filters.
void SW_BuildTables();
void SW_PixelNoFiltSetOpaque(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow);

// The target's pixels and row length and the stencil bytes (null when the
// stencil does not apply), recorded by the selection for the wrappers.
extern uint32_t* SW_TargetPixels;
extern int SW_TargetWidth;
extern uint8_t* SW_StencilBytes;

// ---- stencil (SoftwareStencil.cpp) -------------------------------------------------
extern bool SW_UseStencil;
// The switch off and the test, operations, value and mask at their defaults.
void SW_ResetStencil();
// The current view's stencil bytes when the stencil is on and they cover
// the whole target; null otherwise, and drawing then goes unstencilled.
uint8_t* SW_StencilFor(int width, int height);

// ---- 3D scenes (SoftwareScene3D.cpp) -------------------------------------------------
void SW_Set3DFunctions(GraphicsFunctions& gfx);
// ---- the operation's target, clip and position -------------------------------------
struct SW_Target {
    uint32_t* Pixels;
    int Width;
    // Rows past SOFTWARE_MAX_ROWS are left out.
    int Height;
};

// False when there is no render target with pixels.
bool SW_GetTarget(SW_Target& target);

// The clip region in target pixels, half-open.
struct SW_Clip {
    int X1;
    int Y1;
    int X2;
    int Y2;
};

void GetClipRegion(const SW_Target& target, int& x1, int& y1, int& x2, int& y2);
bool CheckClipRegion(int x1, int y1, int x2, int y2);
// GetClipRegion, then false when the region is empty.
bool SW_GetClip(const SW_Target& target, SW_Clip& clip);

// Where drawing coordinates land: the model-view translation and the floor
// of the current view's camera position.
struct SW_Origin {
    double TX;
    double TY;
    int ViewX;
    int ViewY;
};

// False when no view is being drawn.
bool SW_GetOrigin(SW_Origin& origin);

// Float to int toward zero (or downward), saturated to +-2^30 so that the
// sums drawing makes of them cannot overflow; NaN gives 0.
int SW_Trunc(double value);
int SW_Floor(double value);

// ---- the pixel writer of one operation ---------------------------------------------

// Alpha blending of s over d per channel; the rows are MultTableInv and
// MultTable at the opacity. The sum never exceeds 254.
inline uint32_t SW_BlendAlpha(uint32_t s, uint32_t d, const int32_t* invRow, const int32_t* multRow) {
    uint32_t r = (uint32_t)(invRow[(d >> 16) & 0xFF] + multRow[(s >> 16) & 0xFF]);
    uint32_t g = (uint32_t)(invRow[(d >> 8) & 0xFF] + multRow[(s >> 8) & 0xFF]);
    uint32_t b = (uint32_t)(invRow[d & 0xFF] + multRow[s & 0xFF]);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The two pixel functions the hot loops write inline; every other case
// calls the chosen function.
enum SW_PaintKind {
    SW_PAINT_COPY,   // plain copies: no blending, tint, filter, mask or stencil
    SW_PAINT_ALPHA,  // alpha blending, nothing else
    SW_PAINT_CALL,
};

struct SW_Painter {
    PixelFunction Function;  // called per pixel
    BlendState State;        // Mode holds the pixel-function index
    int32_t* MultRow;
    int32_t* SubRow;
    int32_t* InvRow;
    SW_PaintKind Kind;

    void Put(uint32_t color, uint32_t* dst) { Function(&color, dst, State, MultRow, SubRow); }
    template <SW_PaintKind K>
    void Write(uint32_t color, uint32_t* dst) {
        if (K == SW_PAINT_COPY)
            *dst = color;
        else if (K == SW_PAINT_ALPHA)
            *dst = SW_BlendAlpha(color, *dst, InvRow, MultRow);
        else
            Put(color, dst);
    }
    bool IsPlainOpaque() const { return Kind == SW_PAINT_COPY; }
    // The opaque untinted index without stencil, which shapes fill with
    // whole-row writes (dot masks do not apply there).
    bool CanFillRows() const;
};

// Selects the functions for the index already in state.Mode.
void SW_PreparePainter(SW_Painter& painter, const BlendState& state);
// The current blend state under the index rule; false when invisible.
bool SW_BeginPainter(SW_Painter& painter);
// Textures and tiles: with texture blending off, opaque at full opacity
// whatever the mode (tint and filter still apply).
bool SW_BlitIndex(BlendState& state);
bool SW_BeginBlitPainter(SW_Painter& painter, BlendState state);

// A texel of a paletted texture: the colour of index (low 8 bits) in the
// global palette, 0 (transparent) for index 0. An id past the last palette
// reads the last, as the hardware path's palette texture clamps.
inline uint32_t SW_PaletteColor(uint32_t index, uint32_t palette) {
    index &= 0xFF;
    if (index == 0)
        return 0;
    return Graphics::PaletteColors[palette > 255 ? 255 : palette][index];
}

// Writes count texels from src (stepping by step) to dst..dst+count-1;
// colours with alpha 0 and palette index 0 are transparent.
// Sixteen texels copied over the target, clear ones skipped, src stepping
// forward or (mirrored) backward.
void SW_CopyTexels16(const uint32_t* src, uint32_t* dst, bool mirror);

template <SW_PaintKind K, bool Palette>
inline void SW_BlitPixels(SW_Painter& painter, const uint32_t* src, int step, uint32_t* dst, int count,
                          uint32_t palette) {
    if (K == SW_PAINT_COPY && !Palette) {
        for (; count >= 16; count -= 16, src += 16 * step, dst += 16)
            SW_CopyTexels16(src, dst, step < 0);
        // Without a branch per texel: images mix clear and opaque texels
        // unpredictably.
        for (int i = 0; i < count; i++, src += step) {
            uint32_t color = *src;
            dst[i] = color > 0x00FFFFFFu ? color : dst[i];
        }
        return;
    }
    for (int i = 0; i < count; i++, src += step) {
        uint32_t color = Palette ? SW_PaletteColor(*src, palette) : *src;
        if (color <= 0x00FFFFFFu)
            continue;
        painter.Write<K>(color, dst + i);
    }
}

// Calls f with std::integral_constant<SW_PaintKind, K> for the painter's kind,
// so that a generic lambda can pick the loop written for it.
template <typename F>
inline void SW_WithPaintKind(const SW_Painter& painter, F f) {
    if (painter.Kind == SW_PAINT_COPY)
        f(std::integral_constant<SW_PaintKind, SW_PAINT_COPY>());
    else if (painter.Kind == SW_PAINT_ALPHA)
        f(std::integral_constant<SW_PaintKind, SW_PAINT_ALPHA>());
    else
        f(std::integral_constant<SW_PaintKind, SW_PAINT_CALL>());
}

#endif
