// Cutting tileset images into the scene's tiles, as the scene-file readers
// do: each image becomes a sprite whose "TileSprite" animation holds one
// frame per tile, with one Scene::TileSpriteInfos entry per frame.
#ifndef QUERN_SCENE_TILE_SHEET_H
#define QUERN_SCENE_TILE_SHEET_H

#include "Prelude.h"

class ISprite;
class Tileset;

enum {
    // Global tile indices of one scene read from a file: every index costs
    // a sprite frame and eight collision records, so outside files stay
    // within some 80 MiB of tile data.
    SCENE_MAX_TILES = 1 << 17,
};

class TileSheet {
public:
    // A new sprite with the image as its sheet and an empty "TileSprite"
    // animation; null when the image does not load (the loader logs why).
    static ISprite* Open(const char* path);
    // Makes every pixel of the colour (0xRRGGBB) transparent.
    static void MakeTransparent(ISprite* sprite, uint32_t rgb);
    // Whether count more tiles keep the scene within SCENE_MAX_TILES; logs
    // the refusal of the image otherwise.
    static bool HasRoomFor(int64_t count, const char* path);
    // Appends one entry showing a 1 by 1 frame at (0, 0): a placeholder, or
    // the empty tile.
    static void AddBlank(ISprite* sprite, int tilesetIndex);
    // Appends one entry per tile of the tileset's grid, row after row from
    // the top left, each a frame centred on its tile.
    static void AddTiles(const Tileset& tileset, int count, int tilesetIndex);
    // Frees every tileset's sprite and empties the tilesets and the tile
    // entries.
    static void FreeAll();
};

#endif
