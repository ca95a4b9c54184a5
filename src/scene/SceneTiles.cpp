/*
 * Finds a tile's animator in the first tileset, in Tilesets order, that has one, and packs tile
 * writes into a layer's tile words.
 */
#include "Prelude.h"

#include "scene/Scene.h"

TileAnimator* Scene::GetTileAnimator(int tileID) {
    for (Tileset& tileset : Tilesets) {
        TileAnimator* animator = tileset.GetTileAnimSequence(tileID);
        if (animator)
            return animator;
    }
    return nullptr;
}

void Scene::SetTile(int layer, int x, int y, int tile, int flipX, int flipY, int solidA, int solidB) {
    SceneLayer& target = Layers[(size_t)layer];
    uint32_t word = ((uint32_t)tile & TILE_IDENT_MASK) | ((uint32_t)solidB << TILE_COLLB_SHIFT) |
                    ((uint32_t)solidA << TILE_COLLA_SHIFT);
    if (flipY)
        word |= TILE_FLIPY_MASK;
    if (flipX)
        word |= TILE_FLIPX_MASK;
    // The word sits at x + (y << WidthShift), the same index the collision probes read.
    target.Tiles[x + (y << target.WidthShift)] = word;
}
