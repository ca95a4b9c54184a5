/*
 * Sets up the engine's scene tile collision state directly for tests. It makes collision planes
 * for a tile count, writes tile shapes as RSDK bytes and reads them back through the engine's
 * reader, and fills layers with tile words. The shape arrays are per-column top rows and angle
 * quadruples for SetShape.
 */
#include "scene/support/TileWorld.h"

#include <string>

#include "core/math/Math.h"
#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "support/TileShapes.h"

// Row 0 in every column makes each column solid from the top down: a full tile.
const int FullRows[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int EmptyRows[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
const int FallingRows[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t FlatAngles[4] = {0x00, 0xC0, 0x40, 0x80};

void TileWorld::MakePlanes(int tileCount) {
    // The trig tables and TileCount are set before InitTileCollisions makes the planes.
    Math::CalculateTrigAngles();
    Scene::TileCount = tileCount;
    Scene::InitTileCollisions();
}

void TileWorld::SetShape(int plane, int tile, const int rows[16], bool ceiling, const uint8_t angles[4]) {
    // The shape enters the plane through Scene::ReadRSDKTile, the engine's own reader.
    std::string bytes = RSDKTileFromRows(rows, ceiling, angles);
    Scene::ReadRSDKTile(&Scene::TileCfg[(size_t)plane][tile], (const uint8_t*)bytes.data());
}

void TileWorld::SetShape(int tile, const int rows[16], bool ceiling, const uint8_t angles[4]) {
    SetShape(0, tile, rows, ceiling, angles);
    SetShape(1, tile, rows, ceiling, angles);
}

int TileWorld::AddLayer(int width, int height) {
    Scene::Layers.emplace_back(width, height);
    SceneLayer& layer = Scene::Layers.back();
    layer.Flags = 1;
    // Every padded cell is set, not only width × height, so cells past the right edge also read as
    // empty.
    for (size_t i = 0; i < layer.PaddedCells(); i++)
        layer.Tiles[i] = Scene::EmptyTile;
    return (int)Scene::Layers.size() - 1;
}

void TileWorld::Put(int layer, int x, int y, uint32_t word) {
    SceneLayer& target = Scene::Layers.at((size_t)layer);
    // Rows are 1 << WidthShift cells apart: with a shift of 5, cell (3, 2) is index 67.
    target.Tiles[x + (y << target.WidthShift)] = word;
}

void TileWorld::Clear() {
    for (SceneLayer& layer : Scene::Layers)
        layer.Dispose();
    Scene::Layers.clear();
    Scene::UnloadTileCollisions();
    Scene::TileWidth = Scene::TileHeight = 16;
    Scene::EmptyTile = 0;
    Scene::CollisionEntity = nullptr;
    // The collision entity is unset and the collision config is reset to the values passed here.
    Scene::SetupCollisionConfig(14.0f, 8.0f, 14.0f, 32, 32, 32);
}
