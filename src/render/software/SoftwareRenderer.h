// The engine's own renderer: draws shapes, textures, sprites and tile layers
// by writing 32-bit pixels straight into Graphics::CurrentRenderTarget, for
// scene views marked for software drawing. It owns no window, device or
// texture store: those stay with the hardware renderer, to which it forwards
// what it cannot do itself.
//
// Between Graphics::SoftwareStart and SoftwareEnd the front end drives it
// through BackendFunctions; drawing natives also call the entry points below
// directly. Every operation clips to the render target (and the front end's
// clip rectangle) and silently draws nothing when nothing is left. Every
// per-row table holds SOFTWARE_MAX_ROWS rows; rows of a taller target are
// never drawn.
#ifndef QUERN_RENDER_SOFTWARE_RENDERER_H
#define QUERN_RENDER_SOFTWARE_RENDERER_H

#include "Prelude.h"

#include "render/DrawState.h"
#include "render/GraphicsFunctions.h"

class ISprite;
class Matrix4x4;
class TileLayer;
struct Texture;
struct View;

enum {
    // Rows of every per-row table, and so the tallest software target.
    SOFTWARE_MAX_ROWS = 4096,
    // Lines of the sprite deform table: one per target row.
    SOFTWARE_DEFORM_LINES = SOFTWARE_MAX_ROWS,
    // Colours of a filter table, one per 15-bit colour.
    SOFTWARE_FILTER_SIZE = 32768,
    // Angles of the rotating blitter per turn.
    SOFTWARE_ANGLE_STEPS = 2048,
};

enum Filter {
    Filter_NONE = 0,
    Filter_BLACK_AND_WHITE = 1,
    Filter_INVERT = 2,
};

// One row of the polygon edge table: where the polygon's span starts and
// ends on the row, with the attributes at both ends. A walker writes only the
// words its attributes need.
struct Contour {
    int32_t LeftX;  // crossing column of the edge that set the left end
    int32_t MinX;   // first column to fill
    int32_t LeftR;  // colour channels 0..255 in 8.16, or divided by depth
    int32_t LeftG;
    int32_t LeftB;
    float LeftU;  // texture coordinates, 65536 for the whole texture
    float LeftV;
    float LeftInvZ;
    int32_t RightX;
    int32_t MaxX;  // one past the last column to fill
    int32_t RightR;
    int32_t RightG;
    int32_t RightB;
    float RightU;
    float RightV;
    float RightInvZ;
};

// One target row of a software-drawn tile layer: the layer pixel it starts
// at and how the layer position moves per target pixel (16.16).
struct TileScanLine {
    int64_t SrcX;
    int64_t SrcY;
    int64_t DeltaX;
    int64_t DeltaY;
    uint8_t Opacity;
    // When not 0, tile columns (rows) repeat with this period.
    int32_t ColumnWrap;
    int32_t RowWrap;
};

// Writes one source colour over one destination pixel; the rows are
// MultTable and MultSubTable at the state's opacity.
typedef void (*PixelFunction)(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow);

class SoftwareRenderer {
public:
    static GraphicsFunctions BackendFunctions;

    // ---- lookup tables, indexed by opacity x 256 + channel -----------------
    static int32_t MultTable[0x10000];     // (a * b) >> 8
    static int32_t MultTableInv[0x10000];  // ((255 - a) * b) >> 8
    static int32_t MultSubTable[0x10000];  // floor(((b - 255) * a) / 256)

    // ---- state written by drawing natives ------------------------------------
    // What the match blend modes compare the destination with.
    static uint32_t CompareColor;
    // Shifts every blitted row right by its entry (target rows).
    static bool UseSpriteDeform;
    static int32_t SpriteDeformBuffer[SOFTWARE_DEFORM_LINES];
    // Dot masks skip the target columns (rows) whose number plus the offset
    // has a bit of the mask set; 0 masks nothing.
    static uint8_t DotMaskH;
    static uint8_t DotMaskV;
    static int32_t DotMaskOffsetH;
    static int32_t DotMaskOffsetV;
    // The custom colour filter, filled entry by entry.
    static uint32_t FilterCurrent[SOFTWARE_FILTER_SIZE];
    static Contour ContourBuffer[SOFTWARE_MAX_ROWS];
    static TileScanLine TileScanLineBuffer[SOFTWARE_MAX_ROWS];

    // ---- record, frame and draw state (SoftwareRenderer.cpp) ---------------
    // Builds the lookup tables and fills BackendFunctions; once, at start-up.
    static void SetGraphicsFunctions();
    // Dot masks, sprite deform and stencil use off.
    static void Init();
    // The draw state here and in the rasterizers back to a fresh process's;
    // the lookup tables SetGraphicsFunctions built stay.
    static void ResetState();
    // Makes colour 0 of every global palette transparent for the frame.
    static void RenderStart();
    static void RenderEnd();
    // The draw colour of primitives, 0xAARRGGBB.
    static void SetColor(uint32_t color);
    // The draw colour as 0xFFRRGGBB.
    static uint32_t GetBlendColor();
    static BlendState GetBlendState();
    // Turns the state's blend mode into a pixel-function index (bits 0..2
    // the function, bit 3 tinted, bit 4 filtered); false when the draw is
    // invisible (normal blending at opacity 0).
    static bool AlterBlendState(BlendState& state);
    static int ConvertBlendMode(int blendMode);
    // A Filter value; anything else changes nothing.
    static void SetFilter(int filter);
    // Entry `index` of the custom filter becomes the colour 0xRRGGBB; the
    // index is an ARGB colour's whatever the target's order, and one past
    // the table changes nothing.
    static void SetCustomFilterEntry(size_t index, uint32_t color);
    // The custom filter, as its entries stand, becomes the current filter;
    // false turns the filter off.
    static void UseCustomFilter(bool enabled);

    // ---- pixel functions (SoftwarePixels.cpp) --------------------------------
    // Picks the base pixel function of the index and returns the function
    // to call per pixel (a dot-mask or stencil wrapper when those apply).
    static PixelFunction GetPixelFunction(int index);
    // Picks the tint (or filter) function for a tinted or filtered index.
    static void SetTintFunction(int index);
    // Clamped to 0..255; 0 turns a mask off.
    static void SetDotMask(int mask);
    static void SetDotMaskH(int mask);
    static void SetDotMaskV(int mask);
    static void SetDotMaskOffsetH(int offset);
    static void SetDotMaskOffsetV(int offset);

    // ---- stencil (SoftwareStencil.cpp) ---------------------------------------
    static void SetStencilEnabled(bool enabled);
    static bool IsStencilEnabled();
    // Values outside 0..7 change nothing.
    static void SetStencilTestFunc(int test);
    static void SetStencilPassFunc(int op);
    static void SetStencilFailFunc(int op);
    // The low 8 bits are kept.
    static void SetStencilValue(int value);
    static void SetStencilMask(int mask);
    static void ClearStencil();
    static void PixelStencil(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow, int32_t* subRow);

    // ---- primitives (SoftwarePrimitives.cpp), in the draw colour -------------
    static void StrokeLine(float x1, float y1, float x2, float y2);
    // ---- 3D (SoftwareScene3D.cpp) --------------------------------------------
    // A projection that keeps the view distance as depth.
    static void MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
    static void StrokeRectangle(float x, float y, float width, float height);
    static void FillRectangle(float x, float y, float width, float height);
    static void FillCircle(float x, float y, float radius);
    // A one-pixel outline, or a ring when thickness is above 1.
    static void StrokeCircle(float x, float y, float radius, float thickness);
    static void StrokeThickCircle(float x, float y, float radius, float thickness);
    static void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    // Per-corner colours 0xRRGGBB, multiplied by the draw colour.
    static void FillTriangleBlend(float x1, float y1, float x2, float y2, float x3, float y3, int color1,
                                  int color2, int color3);
    static void FillQuadBlend(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                              int color1, int color2, int color3, int color4);

    // ---- textures and sprites (SoftwareSprites.cpp) --------------------------
    static void DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                            float h);
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                           float scaleX, float scaleY, float rotation, unsigned paletteID);
    // The part rectangle lies within the frame.
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
                               int y, bool flipX, bool flipY, float scaleX, float scaleY, float rotation,
                               unsigned paletteID);
    // A textured polygon of up to 16 corners; u and v are fractions of the
    // texture (1.0 the whole width or height), colours 0xRRGGBB tint it.
    static void DrawShapeTextured(Texture* texture, unsigned count, const float* x, const float* y,
                                  const int* color, const float* u, const float* v);
    // uv holds a horizontal then a vertical coordinate for each corner.
    static void DrawTriangleTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
                                     const int colors[3], const float uv[6]);
    static void DrawQuadTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
                                 float x4, float y4, const int colors[4], const float uv[8]);

    // ---- tile layers (SoftwareTileLayers.cpp) --------------------------------
    static void DrawSceneLayer(TileLayer* layer, View* view, int viewIndex, bool useCustomFunctions);
    // Fills TileScanLineBuffer from the layer's parallax settings.
    static void DrawSceneLayer_InitTileScanLines(TileLayer* layer, View* view);
    static void DrawSceneLayer_HorizontalParallax(TileLayer* layer, View* view);
    static void DrawSceneLayer_CustomTileScanLines(TileLayer* layer, View* view);
    // Layers that scroll in column bands are not drawn in software.
    static void DrawSceneLayer_VerticalParallax(TileLayer* layer, View* view);
    static void DrawTile(int tile, int x, int y, bool flipX, bool flipY);
};

#endif
