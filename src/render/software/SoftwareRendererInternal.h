// What the software renderer's own files share: its draw state, the pixel
// and tint functions with their selection, the stencil switches, and the
// per-operation view of the render target, clip region and pixel writer.
// Not for use outside the renderer.
#ifndef QUERN_RENDER_SOFTWARE_RENDERER_INTERNAL_H
#define QUERN_RENDER_SOFTWARE_RENDERER_INTERNAL_H

#include "Prelude.h"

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
extern uint8_t SW_DotMaskH;
extern uint8_t SW_DotMaskV;
extern int32_t SW_DotMaskOffsetH;
extern int32_t SW_DotMaskOffsetV;
extern uint32_t SW_FilterBlackAndWhite[SOFTWARE_FILTER_SIZE];
extern uint32_t SW_FilterInvert[SOFTWARE_FILTER_SIZE];
extern uint32_t SW_FilterCurrent[SOFTWARE_FILTER_SIZE];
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
// The current view's stencil bytes when the stencil is on and they cover
// the whole target; null otherwise, and drawing then goes unstencilled.
uint8_t* SW_StencilFor(int width, int height);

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
struct SW_Painter {
    PixelFunction Function;  // called per pixel
    BlendState State;        // Mode holds the pixel-function index
    int32_t* MultRow;
    int32_t* SubRow;

    void Put(uint32_t color, uint32_t* dst) { Function(&color, dst, State, MultRow, SubRow); }
    // Plain copies: no blending, tint, filter, mask or stencil.
    bool IsPlainOpaque() const { return Function == SW_PixelNoFiltSetOpaque; }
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
// global palette, 0 (transparent) for index 0.
uint32_t SW_PaletteColor(uint32_t index, uint32_t palette);

#endif
