// The engine's own tile collision file ("TCOL"): per tile of one tileset a
// ceiling flag, a surface angle, a solid flag and one height per column.
#include "Prelude.h"

#include "scene/Scene.h"

#include <algorithm>
#include <string.h>

#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "render/TileConfig.h"

namespace {

enum {
    QCOL_HEADER_REST = 12,  // after the magic: count, tile size, 7 unused
    QCOL_RECORD_FIXED = 3,  // ceiling flag, angle, solid flag
    QCOL_ANGLE_DEFAULT = 0xFF,
};

struct QCOLRecord {
    bool Ceiling;
    uint8_t Angle;
    bool Solid;
    uint8_t Heights[TILE_CONFIG_SIZE];
};

bool InRange(uint8_t a, uint8_t low, uint8_t high) {
    return a >= low && a <= high;
}

void SetColumns(TileConfig* record, const QCOLRecord& source) {
    for (int c = 0; c < TILE_CONFIG_SIZE; c++) {
        uint8_t h = source.Heights[c];
        if (!source.Solid || h >= TILE_CONFIG_SIZE) {
            record->Floor[c] = record->Roof[c] = TILE_CONFIG_EMPTY;
            continue;
        }
        record->Floor[c] = source.Ceiling ? 0 : h;
        record->Roof[c] = source.Ceiling ? (uint8_t)(h ^ 15) : 15;
    }
}

// A column is solid in row r when r lies between its floor and roof.
void SetRows(TileConfig* record) {
    for (int r = 0; r < TILE_CONFIG_SIZE; r++) {
        int left = TILE_CONFIG_EMPTY, right = TILE_CONFIG_EMPTY;
        for (int c = 0; c < TILE_CONFIG_SIZE; c++) {
            if (record->Floor[c] == TILE_CONFIG_EMPTY || record->Floor[c] > r || r > record->Roof[c])
                continue;
            if (left == TILE_CONFIG_EMPTY)
                left = c;
            right = c;
        }
        record->LWall[r] = (uint8_t)left;
        record->RWall[r] = (uint8_t)right;
    }
}

// Wall angles outside their plausible range fall back to a flat wall.
void SetAngles(TileConfig* record, const QCOLRecord& source) {
    uint8_t a = source.Angle;
    if (source.Ceiling) {
        record->FloorAngle = 0;
        record->LWallAngle = InRange(a, 0x81, 0xB6) ? a : 0xC0;
        record->RWallAngle = InRange(a, 0x4A, 0x7F) ? a : 0x40;
        record->RoofAngle = a == QCOL_ANGLE_DEFAULT ? 0x80 : a;
    }
    else {
        record->FloorAngle = a == QCOL_ANGLE_DEFAULT ? 0 : a;
        record->LWallAngle = InRange(a, 0xCA, 0xF6) ? a : 0xC0;
        record->RWallAngle = InRange(a, 0x0A, 0x36) ? a : 0x40;
        record->RoofAngle = 0x80;
    }
}

void ReadRecord(Stream* stream, QCOLRecord* record) {
    record->Ceiling = stream->ReadByte() != 0;
    record->Angle = stream->ReadByte();
    record->Solid = stream->ReadByte() != 0;
    stream->ReadBytes(record->Heights, TILE_CONFIG_SIZE);
}

void CopyToOtherPlanes(size_t start, size_t count) {
    const TileConfig* planeA = Scene::TileCfg[0];
    for (size_t p = 1; p < Scene::TileCfg.size(); p++) {
        for (size_t v = 0; v < 4; v++) {
            size_t first = start + v * (size_t)Scene::TileCount;
            memcpy(&Scene::TileCfg[p][first], &planeA[first], count * sizeof(TileConfig));
        }
    }
}

}  // namespace

// Records are built for 16 x 16 tiles: a file of another tile size is
// refused, and so is one that ends before its last record, leaving the
// planes as they were. Records past the tileset's tiles, or past the
// planes, are not read. The first record is the tileset's first tile: the
// first tileset of a Tiled map begins with the placeholder of gid 0, and
// its tiles (like every other Tiled tileset's) at its first gid.
void Scene::LoadQCOLTileConfig(uint32_t tilesetIndex, Stream* stream) {
    if (tilesetIndex >= Tilesets.size() || TileCfg.empty())
        return;
    uint32_t count = stream->ReadUInt32();
    uint8_t tileSize = stream->ReadByte();
    stream->Skip(QCOL_HEADER_REST - 5);

    const Tileset& tileset = Tilesets[tilesetIndex];
    uint32_t tiles = (uint32_t)tileset.TileCount;
    if (count > tiles)
        LoadingFile::Report(LOG_WARN, "There are more tile collisions (%u) than actual tiles! (%u)", count, tiles);
    else if (count < tiles - 1)
        LoadingFile::Report(LOG_WARN, "There are less tile collisions (%u) than actual tiles! (%u)", count, tiles);
    if (tileSize != TILE_CONFIG_SIZE) {
        LoadingFile::Report(LOG_ERROR, "Tile collision files of tile size %d are not supported!", tileSize);
        return;
    }

    uint32_t records = count < tiles - 1 ? count : tiles - 1;
    size_t start = (size_t)std::max(0, std::max(tileset.StartTile, tileset.FirstGlobalID));
    size_t room = start < (size_t)TileCount ? (size_t)TileCount - start : 0;
    if (records > room)
        records = (uint32_t)room;
    size_t needed = (size_t)records * (QCOL_RECORD_FIXED + TILE_CONFIG_SIZE);
    size_t position = stream->Position();
    size_t left = stream->Length() > position ? stream->Length() - position : 0;
    if (needed > left) {
        LoadingFile::Report(LOG_ERROR, "Tile collision file ends before its %u records!", records);
        return;
    }

    TileCfgLoaded = true;
    TileConfig* planeA = TileCfg[0];
    for (uint32_t k = 0; k < records; k++) {
        QCOLRecord source;
        ReadRecord(stream, &source);
        TileConfig* record = &planeA[start + k];
        SetColumns(record, source);
        SetRows(record);
        SetAngles(record, source);
        record->IsCeiling = source.Ceiling ? 1 : 0;
        TileConfig::WriteFlippedVariants(record, TileCount);
    }
    CopyToOtherPlanes(start, records);
}
