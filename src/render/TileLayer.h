// The vocabulary the scene and the renderers share to draw tile layers: the
// fields of a layer cell, the layers' drawing behaviours, their parallax
// bands, what a tile index draws and the part of a layer the renderers
// read. The scene owns the layers and tiles.
#ifndef QUERN_RENDER_TILE_LAYER_H
#define QUERN_RENDER_TILE_LAYER_H

#include "Prelude.h"

class ISprite;

// The fields of one 32-bit layer cell.
enum : uint32_t {
    TILE_IDENT_MASK = 0x00FFFFFFu,
    TILE_COLLB_MASK = 0x0C000000u,
    TILE_COLLA_MASK = 0x30000000u,
    TILE_FLIPY_MASK = 0x40000000u,
    TILE_FLIPX_MASK = 0x80000000u,
    TILE_COLLB_SHIFT = 26,
    TILE_COLLA_SHIFT = 28,
};

enum {
    DrawBehavior_HorizontalParallax = 0,
    DrawBehavior_VerticalParallax = 1,
    DrawBehavior_CustomTileScanLines = 2,
};

enum {
    SCENE_LAYER_DEFORM_LINES = 1024,
    // Pixel lines of ScrollIndexes per tile of ScrollIndexCount.
    SCENE_LAYER_LINES_PER_TILE = 16,
};

// One parallax band. Position and Offset are recomputed by the renderers
// every frame.
struct ScrollInfo {
    int Relative;
    int Constant;
    uint8_t Deforms;
    int Position;
    int Offset;
};

// What the renderers draw for one global tile index: a frame of a sprite
// animation. A tile animator rewrites the first three fields.
struct TileSpriteInfo {
    ISprite* Sprite;
    int AnimationIndex;
    int FrameIndex;  // -1 for none
    int TilesetID;
};

// The script functions a layer may have: one that fills the scan-line
// table, one that draws the layer instead of the built-in drawing.
enum LayerFunction {
    LayerFunction_Scanline,
    LayerFunction_Render,
};

// What the renderers read of a tile layer: its grid of tile words, its
// parallax bands and deformation, and how it is drawn. The scene's layers
// (SceneLayer) derive from it and keep the rest: name, properties, script
// functions, loading. Copies share the blocks the pointers name.
class TileLayer {
public:
    int Width = 0;
    int Height = 0;
    int WidthMask = 0;
    int HeightMask = 0;
    int WidthShift = 0;
    int HeightShift = 0;
    int PaddedWidth = 0;
    int PaddedHeight = 0;
    // PaddedWidth x PaddedHeight words, row-major; the cell (x, y) is at
    // x + (y << WidthShift).
    uint32_t* Tiles = nullptr;
    int ScrollIndexCount = 0;
    // ScrollIndexCount x 16 bytes: the band of each pixel line.
    uint8_t* ScrollIndexes = nullptr;
    int ScrollInfoCount = 0;
    ScrollInfo* ScrollInfos = nullptr;
    int RelativeY = 256;
    int ConstantY = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int DeformOffsetA = 0;
    int DeformOffsetB = 0;
    // Left as they are by the default constructor; SceneLayer's sized one
    // zeroes them.
    int DeformTableA[SCENE_LAYER_DEFORM_LINES];
    int DeformTableB[SCENE_LAYER_DEFORM_LINES];
    int DeformSplitLine = 0;
    // Bit 0: takes part in tile collision; bit 1: repeats horizontally;
    // bit 2: repeats vertically.
    int Flags = 0;
    uint8_t DrawBehavior = DrawBehavior_HorizontalParallax;
    bool UsePaletteIndexLines = false;
    bool HasCustomScanlineFunction = false;
    bool HasCustomRenderFunction = false;

    // Runs the layer's script function of that LayerFunction kind, given
    // the view's index; the renderers call it only when the layer has one.
    virtual void RunCustomFunction(LayerFunction function, int viewIndex) = 0;

protected:
    // Layers are never freed through this type.
    ~TileLayer() = default;
};

#endif
