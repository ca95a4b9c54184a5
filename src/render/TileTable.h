// The scene's tiles as the renderers and the tile animators read them: the
// tile size, the tilesets and what each global tile index draws, the
// collision planes the debug overlay paints and the frame constant scrolls
// follow. The scene loads and unloads them; its own names for them
// (Scene::TileWidth, Scene::Tilesets, ...) are references to these members.
#ifndef QUERN_RENDER_TILE_TABLE_H
#define QUERN_RENDER_TILE_TABLE_H

#include "Prelude.h"

#include <vector>

#include "render/TileLayer.h"
#include "render/Tileset.h"

struct TileConfig;

struct TileTable {
    // The scene's frame counter.
    static int32_t Frame;
    static int TileWidth;
    static int TileHeight;
    // Global tile indices in use: the tiles of every tileset.
    static int TileCount;
    // The index that draws nothing.
    static uint16_t EmptyTile;
    static std::vector<Tileset> Tilesets;
    // One entry per global tile index.
    static std::vector<TileSpriteInfo> TileSpriteInfos;
    // The collision planes, A then B: each 4 x TileCount records, the
    // record of tile t in flip variant v (flipX + 2 x flipY) at
    // t + v x TileCount.
    static std::vector<TileConfig*> TileCfg;
    // The plane the collision overlay shows: 1 for A, 2 for B, 0 for none.
    static int ShowTileCollisionFlag;

    // The tileset holding a global tile index: the last one starting at or
    // before it; null when none does.
    static Tileset* GetTileset(int tileID);

    // Puts every member back to a fresh process's value. The members stay
    // plain statics, not a struct reached through references: the
    // renderers' tile loops read them.
    static void ResetState();
};

#endif
