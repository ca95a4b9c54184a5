/*
 * Script natives that read single tiles' collision records from the scene's planes and change
 * which sprite frame draws a tile. Each collision lookup packs its arguments into a TileQuery and
 * checks that collision data is loaded, reporting and returning null if not. FindRecord then
 * resolves the tile, plane and flip variant to one record, from which a height table entry, an
 * angle or a byte is read. Out-of-range input gives -1 or 0 rather than a report.
 */
#include "Prelude.h"

#include "stdlib/TileInfoNatives.h"

#include "render/TileConfig.h"
#include "scene/Entity.h"
#include "scene/Scene.h"

namespace {

// Height-table bytes at or above this mark hold no solid pixel and come back as -1.
enum { TILE_EMPTY_ENTRY = 0xF0 };

// The arguments of a collision lookup: tile, plane, then the optional
// mode, position and flips.
struct TileQuery {
    int Tile;
    int Plane;
    int Mode;
    int Position;
    // The flip variant 0-3 from ReadVariant; RecordByte always leaves it 0.
    int Variant;
};

// Reads the optional flips from args[first] on; any value but 0 flips.
int ReadVariant(int argCount, VMValue* args, int first, uint32_t threadID) {
    int flipX = argCount > first ? LOCAL::GetInteger(args, first, threadID) != 0 : 0;
    int flipY = argCount > first + 1 ? LOCAL::GetInteger(args, first + 1, threadID) != 0 : 0;
    // Flip x counts 1 and flip y counts 2: flags (5, 0) give 1 and (1, 1) give 3; absent arguments
    // count as 0.
    return flipX + 2 * flipY;
}

// The record of the query's variant, or null when the tile or plane lies
// outside the data: a tile needs a collision record as well as an entry,
// so that its flipped variants stay inside the plane.
const TileConfig* FindRecord(const TileQuery& query) {
    // The tile must index both the sprite infos and the plane's block of TileCount records.
    if (query.Tile < 0 || (size_t)query.Tile >= Scene::TileSpriteInfos.size() || query.Tile >= Scene::TileCount)
        return nullptr;
    if (query.Plane < 0 || (size_t)query.Plane >= Scene::TileCfg.size() || !Scene::TileCfg[(size_t)query.Plane])
        return nullptr;
    // Each plane stores its variant blocks of TileCount records back to back: with TileCount 1024,
    // tile 10 flipped both ways reads record 10 + 3 * 1024 = 3082.
    return &Scene::TileCfg[(size_t)query.Plane][(size_t)query.Tile + (size_t)query.Variant * Scene::TileCount];
}

// Reports message and returns false when no collision data is loaded; every caller then returns
// null.
bool CheckLoaded(uint32_t threadID, const char* message) {
    if (Scene::TileCfgLoaded)
        return true;
    LOCAL::Report(threadID, "%s", message);
    return false;
}

// Maps a collision mode to its height table; any other mode gives null, which GetCollision turns
// into -1.
const uint8_t* TableOf(const TileConfig& record, int mode) {
    switch (mode) {
    case CMODE_FLOOR:
        return record.Floor;
    case CMODE_LWALL:
        return record.LWall;
    case CMODE_ROOF:
        return record.Roof;
    case CMODE_RWALL:
        return record.RWall;
    default:
        return nullptr;
    }
}

// Unlike TableOf, an unknown mode yields 0 here, so GetAngle returns 0 rather than -1 for a found
// tile with a bad mode.
int AngleOf(const TileConfig& record, int mode) {
    switch (mode) {
    case CMODE_FLOOR:
        return record.FloorAngle;
    case CMODE_LWALL:
        return record.LWallAngle;
    case CMODE_ROOF:
        return record.RoofAngle;
    case CMODE_RWALL:
        return record.RWallAngle;
    default:
        return 0;
    }
}

// A byte of the unflipped record of (tile, plane); 0 outside the data.
VMValue RecordByte(int argCount, VMValue* args, uint32_t threadID, const char* notLoaded,
                   uint8_t TileConfig::*field) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // The arguments are read before the loaded check, so any reports about them come first.
    TileQuery query{LOCAL::GetInteger(args, 0, threadID), LOCAL::GetInteger(args, 1, threadID), 0, 0, 0};
    if (!CheckLoaded(threadID, notLoaded))
        return NullVal();
    const TileConfig* record = FindRecord(query);
    // The caller picks the byte member through field: BehaviorFlag or IsCeiling.
    return IntegerVal(record ? record->*field : 0);
}

}  // namespace

VMValue TileInfo_GetEmptyTile(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? IntegerVal(Scene::EmptyTile) : NullVal();
}

VMValue TileInfo_IsEmptySpace(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // The second argument is counted but never read.
    return IntegerVal(LOCAL::GetInteger(args, 0, threadID) == Scene::EmptyTile);
}

VMValue TileInfo_GetCollision(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 4, threadID))
        return NullVal();
    TileQuery query{LOCAL::GetInteger(args, 0, threadID), LOCAL::GetInteger(args, 1, threadID),
                    LOCAL::GetInteger(args, 2, threadID), LOCAL::GetInteger(args, 3, threadID),
                    ReadVariant(argCount, args, 4, threadID)};
    if (!CheckLoaded(threadID, "Tile collision data is not loaded."))
        return NullVal();
    const TileConfig* record = FindRecord(query);
    const uint8_t* table = record ? TableOf(*record, query.Mode) : nullptr;
    // Position is checked against TILE_CONFIG_SIZE only once a record and table are found; any
    // miss gives -1.
    if (!table || query.Position < 0 || query.Position >= TILE_CONFIG_SIZE)
        return IntegerVal(-1);
    uint8_t value = table[query.Position];
    return IntegerVal(value >= TILE_EMPTY_ENTRY ? -1 : value);
}

VMValue TileInfo_GetAngle(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 3, threadID))
        return NullVal();
    TileQuery query{LOCAL::GetInteger(args, 0, threadID), LOCAL::GetInteger(args, 1, threadID),
                    LOCAL::GetInteger(args, 2, threadID), 0, ReadVariant(argCount, args, 3, threadID)};
    if (!CheckLoaded(threadID, "Tile collision data is not loaded."))
        return NullVal();
    const TileConfig* record = FindRecord(query);
    // A missing record gives -1; a found one goes through AngleOf.
    return IntegerVal(record ? AngleOf(*record, query.Mode) : -1);
}

VMValue TileInfo_GetBehaviorFlag(int argCount, VMValue* args, uint32_t threadID) {
    return RecordByte(argCount, args, threadID, "Tile Collision is not loaded.", &TileConfig::BehaviorFlag);
}

VMValue TileInfo_IsCeiling(int argCount, VMValue* args, uint32_t threadID) {
    return RecordByte(argCount, args, threadID, "Tile collision data is not loaded.", &TileConfig::IsCeiling);
}

// Without a tileset a tile cannot go back to one: nothing changes.
VMValue TileInfo_SetSpriteInfo(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int tile = LOCAL::GetInteger(args, 0, threadID);
    int handle = LOCAL::GetInteger(args, 1, threadID);
    int animation = LOCAL::GetInteger(args, 2, threadID);
    int frame = LOCAL::GetInteger(args, 3, threadID);
    // A tile outside the sprite infos is left alone without a report.
    if (tile < 0 || (size_t)tile >= Scene::TileSpriteInfos.size())
        return NullVal();
    TileSpriteInfo& info = Scene::TileSpriteInfos[(size_t)tile];
    if (handle < 0) {
        if (Scene::Tilesets.empty())
            return NullVal();
        // The animation is reset to 0, and a negative frame falls back to the tile's own index:
        // tile 37 with frame -1 shows frame 37.
        info.Sprite = Scene::Tilesets[0].Sprite;
        info.AnimationIndex = 0;
        info.FrameIndex = frame < 0 ? tile : frame;
        return NullVal();
    }
    // Only a handle that GetSpriteIndex resolves changes the info; animation and frame are then
    // stored as given.
    if (ISprite* sprite = LOCAL::GetSpriteIndex(handle, threadID)) {
        info.Sprite = sprite;
        info.AnimationIndex = animation;
        info.FrameIndex = frame;
    }
    return NullVal();
}

NativeList TileInfoNativeList() {
    static const NativeEntry natives[] = {
        {"GetEmptyTile", TileInfo_GetEmptyTile},       {"IsEmptySpace", TileInfo_IsEmptySpace},
        {"GetCollision", TileInfo_GetCollision},       {"GetAngle", TileInfo_GetAngle},
        {"GetBehaviorFlag", TileInfo_GetBehaviorFlag}, {"IsCeiling", TileInfo_IsCeiling},
        {"SetSpriteInfo", TileInfo_SetSpriteInfo},
    };
    return MakeNativeList(natives);
}
