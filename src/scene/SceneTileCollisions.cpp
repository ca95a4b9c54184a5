/*
 * Keeps two planes of tile collision records, with four records per tile, and fills them from
 * collision files. InitTileCollisions must run first: it fixes TileCount, allocates both planes
 * and clears them, and the RSDK reader does nothing without them. LoadTileCollisions checks the
 * file's leading magic and passes the stream to the RSDK or QCOL reader. The RSDK reader inflates
 * both planes at once and turns each 38-byte tile into floor and roof columns, then wall rows,
 * then flipped entries. UnloadTileCollisions frees the planes and zeroes TileCount, so the next
 * InitTileCollisions derives it again.
 */
#include "Prelude.h"

#include "scene/Scene.h"

#include <string.h>

#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "render/TileConfig.h"

namespace {

enum : uint32_t {
    MAGIC_RSDK_TILECONFIG = 0x004C4954,  // "TIL\0"
    MAGIC_QCOL_TILECONFIG = 0x4C4F4354,  // "TCOL"
};

enum {
    RSDK_TILES_PER_PLANE = 1024,
    RSDK_TILE_SIZE = 38,
    // One plane is 1024 × 38 = 38912 bytes, so the whole block is 77824.
    RSDK_PLANE_SIZE = RSDK_TILES_PER_PLANE * RSDK_TILE_SIZE,
    RSDK_CONTENT_SIZE = 2 * RSDK_PLANE_SIZE,
};

// Byte offsets inside one RSDK tile.
enum {
    RSDK_HEIGHTS = 0,
    RSDK_SOLID = 16,
    RSDK_CEILING = 32,
    RSDK_ANGLES = 33,
    RSDK_BEHAVIOR = 37,
};

// Columns evaluated per tile: the scene's tile width, never more than a
// record holds.
int RSDKColumns() {
    // A negative tile width gives zero columns, so the tile loops do nothing.
    int n = Scene::TileWidth;
    if (n < 0)
        return 0;
    return n < TILE_CONFIG_SIZE ? n : TILE_CONFIG_SIZE;
}

// Leftmost and rightmost column solid in row y: for floor tiles the
// columns whose surface is at or above y, for ceiling tiles those whose
// roof is at or below y.
void FillRSDKRows(TileConfig* record, int n, bool ceiling) {
    for (int y = 0; y < n; y++) {
        int left = TILE_CONFIG_EMPTY, right = TILE_CONFIG_EMPTY;
        for (int x = 0; x < n; x++) {
            // For a floor tile with Floor {4, 9, 6} and y = 6, columns 0 and 2 are solid, so left
            // is 0 and right is 2.
            bool solid = ceiling ? (record->Roof[x] != TILE_CONFIG_EMPTY && record->Roof[x] >= y)
                                 : (record->Floor[x] != TILE_CONFIG_EMPTY && record->Floor[x] <= y);
            if (!solid)
                continue;
            if (left == TILE_CONFIG_EMPTY)
                left = x;
            // Only the outermost solid columns are kept. A gap between them is not recorded, and a
            // row with no solid column keeps TILE_CONFIG_EMPTY on both sides.
            right = x;
        }
        record->LWall[y] = (uint8_t)left;
        record->RWall[y] = (uint8_t)right;
    }
}

}  // namespace

// ==== planes =====================================================================================

void Scene::InitTileCollisions() {
    // A TileCount that is already set is kept. Otherwise it is one per sprite info, or 1024 when
    // there are none.
    if (TileCount == 0)
        TileCount = TileSpriteInfos.empty() ? RSDK_TILES_PER_PLANE : (int)TileSpriteInfos.size();
    size_t count = (size_t)TileCount;
    BaseTileCount = TileCount;
    BaseTilesetCount = (int)Tilesets.size();

    // GetTileConfig indexes these records as tile + variant × TileCount, where variant is 0 to 3
    // from the flip bits.
    TileConfig* planeA = (TileConfig*)Memory::TrackedCalloc("Scene::TileCfgA", count * 4, sizeof(TileConfig));
    TileConfig* planeB = (TileConfig*)Memory::TrackedCalloc("Scene::TileCfgB", count * 4, sizeof(TileConfig));
    ClearTileCollisions(planeA, count * 4);
    // Plane B starts as a byte copy of the cleared plane A.
    memcpy(planeB, planeA, count * 4 * sizeof(TileConfig));
    TileCfg.push_back(planeA);
    TileCfg.push_back(planeB);
}

void Scene::ClearTileCollisions(TileConfig* records, size_t count) {
    for (size_t i = 0; i < count; i++) {
        // Only the four surface arrays are set. Angles and flags keep what they held, which is
        // zero after the calloc in InitTileCollisions.
        memset(records[i].Floor, TILE_CONFIG_CLEAR, sizeof records[i].Floor);
        memset(records[i].LWall, TILE_CONFIG_CLEAR, sizeof records[i].LWall);
        memset(records[i].RWall, TILE_CONFIG_CLEAR, sizeof records[i].RWall);
        memset(records[i].Roof, TILE_CONFIG_CLEAR, sizeof records[i].Roof);
    }
}

void Scene::UnloadTileCollisions() {
    for (TileConfig* plane : TileCfg)
        Memory::Free(plane);
    TileCfg.clear();
    TileCfgLoaded = false;
    TileCount = 0;
}

// ==== files ======================================================================================

void Scene::LoadTileCollisions(const char* path, size_t tileset) {
    if (!ResourceManager::ResourceExists(path)) {
        Log::Print(LOG_WARN, "Could not find tile collision file \"%s\"!", path);
        return;
    }
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return;
    LoadingFile reading(path);

    uint32_t magic = stream->ReadUInt32();
    if (magic == MAGIC_RSDK_TILECONFIG)
        LoadRSDKTileConfig(tileset, stream);
    else if (magic == MAGIC_QCOL_TILECONFIG) {
        // QCOL data loads only for an index within Tilesets. The RSDK reader ignores the index.
        if (tileset < Tilesets.size())
            LoadQCOLTileConfig((uint32_t)tileset, stream);
    }
    else
        LoadingFile::Report(LOG_ERROR, "Invalid magic for TileCollisions! %X", magic);
    stream->Close();
}

// A block that does not inflate, or that is larger than two planes, is
// refused (the stream logs why) and the planes stay as they were; a
// shorter one leaves the missing tiles empty. Scenes with fewer tiles than
// the file get only their own.
void Scene::LoadRSDKTileConfig(size_t, Stream* stream) {
    if (TileCfg.size() < 2)
        return;
    uint8_t* buffer = (uint8_t*)Memory::Calloc(1, RSDK_CONTENT_SIZE);
    if (!buffer)
        return;
    // On failure the buffer is freed and TileCfgLoaded keeps its value.
    if (stream->ReadCompressed(buffer, RSDK_CONTENT_SIZE) == 0) {
        Memory::Free(buffer);
        return;
    }
    TileCfgLoaded = true;

    // A TileCount of 300 reads 300 tiles per plane; a TileCount of 2000 reads only 1024.
    int tiles = TileCount < RSDK_TILES_PER_PLANE ? TileCount : (int)RSDK_TILES_PER_PLANE;
    for (int plane = 0; plane < 2; plane++) {
        const uint8_t* source = buffer + plane * RSDK_PLANE_SIZE;
        for (int t = 0; t < tiles; t++)
            ReadRSDKTile(&TileCfg[(size_t)plane][t], source + t * RSDK_TILE_SIZE);
    }
    Memory::Free(buffer);
}

void Scene::ReadRSDKTile(TileConfig* record, const uint8_t* source) {
    bool ceiling = source[RSDK_CEILING] != 0;
    record->IsCeiling = ceiling ? 1 : 0;
    record->FloorAngle = source[RSDK_ANGLES];
    record->LWallAngle = source[RSDK_ANGLES + 1];
    record->RWallAngle = source[RSDK_ANGLES + 2];
    record->RoofAngle = source[RSDK_ANGLES + 3];
    record->BehaviorFlag = source[RSDK_BEHAVIOR];

    int n = RSDKColumns();
    for (int c = 0; c < n; c++) {
        uint8_t height = source[RSDK_HEIGHTS + c];
        // A zero solid byte empties the column on both faces, whatever its height.
        if (!source[RSDK_SOLID + c]) {
            record->Floor[c] = record->Roof[c] = TILE_CONFIG_EMPTY;
            continue;
        }
        // A floor tile is solid from its height down to row 15, and a ceiling tile from row 0 down
        // to its height. For example, floor height 6 is solid in rows 6 to 15.
        record->Floor[c] = ceiling ? 0 : height;
        record->Roof[c] = ceiling ? height : 15;
    }
    // Wall rows are derived from Floor and Roof, so they must come after the column loop. The
    // flipped entries come last, built from the finished record.
    FillRSDKRows(record, n, ceiling);
    TileConfig::WriteFlippedVariants(record, TileCount);
}
