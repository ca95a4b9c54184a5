/*
 * Defines the scene-wide tile state that the renderers and tilesets share, resets it, and finds
 * the tileset holding a tile.
 */
#include "Prelude.h"

#include "render/TileTable.h"

int32_t TileTable::Frame = 0;
int TileTable::TileWidth = 16;
int TileTable::TileHeight = 16;
int TileTable::TileCount = 0;
uint16_t TileTable::EmptyTile = 0;
std::vector<Tileset> TileTable::Tilesets;
std::vector<TileSpriteInfo> TileTable::TileSpriteInfos;
std::vector<TileConfig*> TileTable::TileCfg;
int TileTable::ShowTileCollisionFlag = 0;

void TileTable::ResetState() {
    Frame = 0;
    TileWidth = TileHeight = 16;
    TileCount = 0;
    EmptyTile = 0;
    Tilesets.clear();
    TileSpriteInfos.clear();
    TileCfg.clear();
    ShowTileCollisionFlag = 0;
}

Tileset* TileTable::GetTileset(int tileID) {
    Tileset* found = nullptr;
    for (Tileset& tileset : Tilesets) {
        // The last match wins, not the greatest StartTile, so Tilesets must be in rising StartTile
        // order: with starts 0, 100 and 250, tile 120 finds the second.
        if (tileset.StartTile <= tileID)
            found = &tileset;
    }
    return found;
}
