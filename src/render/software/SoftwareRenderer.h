// The engine's own renderer, drawing into Graphics::CurrentRenderTarget's
// pixels in main memory for scene views marked for software drawing.
//
// Not built yet: its record stays empty, so while it is active (between
// Graphics::SoftwareStart and SoftwareEnd) every drawing call is skipped and
// textures are made in memory only. The draw state that scripts set for it
// (compare colour, colour filter, dot masks, sprite deform) is kept already,
// so that it holds when the drawing arrives.
#ifndef QUERN_RENDER_SOFTWARE_RENDERER_H
#define QUERN_RENDER_SOFTWARE_RENDERER_H

#include "Prelude.h"

#include "render/GraphicsFunctions.h"

struct Texture;

enum {
    SOFTWARE_FILTER_SIZE = 32768,
    SOFTWARE_DEFORM_LINES = 4096,
    SOFTWARE_TILE_SCAN_LINES = 4096,
};

// Where one target row of a software-drawn tile layer reads the layer: its
// start and per-pixel step in layer pixels (16.16 fixed point), its opacity,
// and, when not 0, the periods that tile columns and rows repeat with.
struct TileScanLine {
    int64_t SrcX;
    int64_t SrcY;
    int64_t DeltaX;
    int64_t DeltaY;
    uint8_t Opacity;
    int32_t ColumnWrap;
    int32_t RowWrap;
};

class SoftwareRenderer {
public:
    static GraphicsFunctions BackendFunctions;

    // ---- draw state set by scripts, whichever renderer is active ------------
    // The colour the match blend modes compare with, alpha forced to 0xFF.
    static uint32_t CompareColor;
    static bool UseSpriteDeform;
    // One entry per target row; kept between frames.
    static TileScanLine TileScanLineBuffer[SOFTWARE_TILE_SCAN_LINES];
    // A horizontal shift for each render-target row.
    static int32_t SpriteDeformBuffer[SOFTWARE_DEFORM_LINES];
    static uint8_t DotMaskH;
    static uint8_t DotMaskV;
    static int32_t DotMaskOffsetH;
    static int32_t DotMaskOffsetV;
    // The colour filter in use (32768 colours by 15-bit colour), or null.
    static uint32_t* FilterTable;
    // The table a script fills through UseShader.
    static uint32_t FilterCurrent[SOFTWARE_FILTER_SIZE];

    // 0 no filter, 1 black and white, 2 invert; other values change nothing.
    static void SetFilter(int filter);
    // Masks are clamped to 0..255; offsets are kept as given.
    static void SetDotMask(int mask);
    static void SetDotMaskH(int mask);
    static void SetDotMaskV(int mask);
    static void SetDotMaskOffsetH(int offset);
    static void SetDotMaskOffsetV(int offset);
    // A script array of colours 0xRRGGBB fills FilterCurrent from entry 0
    // (at most 32768; later entries keep theirs) and makes it the filter;
    // null turns the filter off.
    static void UseShader(void* shader);

    // ---- drawing that only the software renderer offers ------------------------
    // Into the software frame of the view being drawn, with the model-view
    // matrix and the blend state; nothing while no software frame is open.
    static void FillTriangleBlend(float x1, float y1, float x2, float y2, float x3, float y3, int color1,
                                  int color2, int color3);
    static void FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    static void FillQuadBlend(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                              int color1, int color2, int color3, int color4);
    // uv holds a horizontal then a vertical coordinate for each corner.
    static void DrawTriangleTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
                                     const int colors[3], const float uv[6]);
    static void DrawQuadTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4, const int colors[4], const float uv[8]);

    // Fills BackendFunctions.
    static void SetGraphicsFunctions();
    // Start and end of one software-drawn view.
    static void RenderStart();
    static void RenderEnd();
};

#endif
