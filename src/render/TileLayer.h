// The vocabulary the scene and the renderers share to draw tile layers: the
// fields of a layer cell, the layers' drawing behaviours, their parallax
// bands and what a tile index draws. The scene owns the layers and tiles.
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

#endif
