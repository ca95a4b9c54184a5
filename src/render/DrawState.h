// The draw-state types every renderer shares: blend, tint and stencil
// enumerations (scripts see these values unchanged), the per-draw blend
// record, and the viewport, clip and saved-state records of Graphics.
#ifndef QUERN_RENDER_DRAW_STATE_H
#define QUERN_RENDER_DRAW_STATE_H

#include "Prelude.h"

enum BlendMode {
    BlendMode_NORMAL = 0,
    BlendMode_ADD = 1,
    BlendMode_MAX = 2,
    BlendMode_SUBTRACT = 3,
    // Draw only where the destination equals (or differs from) the compare
    // colour; only the software renderer compares.
    BlendMode_MATCH_EQUAL = 4,
    BlendMode_MATCH_NOT_EQUAL = 5,
};

enum BlendFactor {
    BlendFactor_ZERO = 0,
    BlendFactor_ONE = 1,
    BlendFactor_SRC_COLOR = 2,
    BlendFactor_INV_SRC_COLOR = 3,
    BlendFactor_SRC_ALPHA = 4,
    BlendFactor_INV_SRC_ALPHA = 5,
    BlendFactor_DST_COLOR = 6,
    BlendFactor_INV_DST_COLOR = 7,
    BlendFactor_DST_ALPHA = 8,
    BlendFactor_INV_DST_ALPHA = 9,
};

enum TintMode {
    TintMode_SRC_NORMAL = 0,
    TintMode_DST_NORMAL = 1,
    TintMode_SRC_BLEND = 2,
    TintMode_DST_BLEND = 3,
};

enum StencilTest {
    StencilTest_Never = 0,
    StencilTest_Always = 1,
    StencilTest_Equal = 2,
    StencilTest_NotEqual = 3,
    StencilTest_Less = 4,
    StencilTest_Greater = 5,
    StencilTest_LEqual = 6,
    StencilTest_GEqual = 7,
};

enum StencilOp {
    StencilOp_Keep = 0,
    StencilOp_Zero = 1,
    StencilOp_Incr = 2,
    StencilOp_Decr = 3,
    StencilOp_Invert = 4,
    StencilOp_Replace = 5,
    StencilOp_IncrWrap = 6,
    StencilOp_DecrWrap = 7,
};

// The blend settings of one draw, passed by value to the software drawing
// functions and kept in every 3D face.
struct BlendState {
    int32_t Opacity;      // 0..255
    int32_t Mode;         // a BlendMode
    bool TintEnabled;
    uint32_t TintColor;   // 0xFFRRGGBB
    uint16_t TintAmount;  // 0..255
    uint8_t TintMode;     // a TintMode
    uint32_t* FilterTable;  // 32768 colours, or null
};

struct Viewport {
    float X;
    float Y;
    float Width;
    float Height;
};

struct ClipArea {
    bool Enabled;
    float X;
    float Y;
    float Width;
    float Height;
};

// One entry of Graphics' state stack.
struct GraphicsState {
    Viewport CurrentViewport;
    ClipArea CurrentClip;
    float BlendColors[4];
    float TintColors[4];
    int BlendMode;
    int TintMode;
    bool TextureBlend;
    bool UseTinting;
    bool UseDepthTesting;
    bool UsePalettes;
    bool UsePaletteIndexLines;
};

#endif
