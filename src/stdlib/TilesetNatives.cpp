/*
 * Implements the tileset and tile-animation natives over Scene's tileset list, its per-tile sprite
 * infos and its tile animators. A tile argument is a global tile index, checked against
 * Scene::TileSpriteInfos. TileTable maps the tile to its tileset, and Scene maps it to its
 * animator. Sequences are read from script arrays under ScriptLock, turned from global indexes
 * into sheet indexes and passed to the tileset. Reading a sequence back turns each frame's
 * position on the sheet into a global index again.
 */
#include "Prelude.h"

#include "stdlib/TilesetNatives.h"

#include <vector>

#include "render/ISprite.h"
#include "render/TileTable.h"
#include "scene/Scene.h"
#include "script/ScriptLock.h"

namespace {

// Used for every tile that has no duration given, and for any duration element that is not an
// integer.
enum { DEFAULT_TILE_DURATION = 30 };

// Demands exactly argCount == 1. Scene_SetTilesetPaletteIndex checks its own count first and then
// passes 1 here. With no tilesets the range is 0..-1, so every index is reported and gives null.
Tileset* GetTilesetArgument(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return nullptr;
    int index = LOCAL::GetInteger(args, 0, threadID);
    if (!LOCAL::CheckRange(index, 0, (int)Scene::Tilesets.size() - 1, "Tileset index", threadID))
        return nullptr;
    return &Scene::Tilesets[(size_t)index];
}

// Accepts 0 to TileSpriteInfos.size() - 1. Every native that indexes TileSpriteInfos or asks
// TileTable checks this first.
bool IsTile(int tile) {
    return tile >= 0 && (size_t)tile < Scene::TileSpriteInfos.size();
}

// The animator of the tile in args[0], with its tileset; null for an
// invalid tile, one without a tileset or one without an animator.
TileAnimator* GetAnimator(VMValue* args, uint32_t threadID, Tileset** tileset = nullptr) {
    // Reads args[0] without a count check, so each caller checks the count first. The tileset
    // out-parameter is written even when the result is null.
    int tile = LOCAL::GetInteger(args, 0, threadID);
    Tileset* found = IsTile(tile) ? TileTable::GetTileset(tile) : nullptr;
    if (tileset)
        *tileset = found;
    return found ? Scene::GetTileAnimator(tile) : nullptr;
}

// The frames of the animator's animation; null when it names none.
const std::vector<AnimFrame>* FramesOf(const TileAnimator& animator) {
    ISprite* sprite = animator.Sprite;
    // A missing sprite or an animation index outside the sprite's list both give null, so callers
    // can index Animations after a non-null result.
    if (!sprite || animator.AnimationIndex < 0 || (size_t)animator.AnimationIndex >= sprite->Animations.size())
        return nullptr;
    return &sprite->Animations[(size_t)animator.AnimationIndex].Frames;
}

// The global index of the first tile on the tileset's sheet: a map's
// first tile id (a Tiled map's tiles are its global ids), else the
// tileset's start.
int FirstSheetTile(const Tileset& tileset) {
    // A FirstGlobalID of 0 or less falls back to StartTile. For example, FirstGlobalID 0 and
    // StartTile 256 give 256.
    return tileset.FirstGlobalID > 0 ? tileset.FirstGlobalID : tileset.StartTile;
}

// The global tile a frame shows on the tileset's sheet.
int TileOfFrame(const Tileset& tileset, const AnimFrame& frame) {
    // A zero or negative step would divide by zero below, so that case maps every frame to the
    // sheet's first tile.
    int stepX = tileset.TileWidth + tileset.Spacing, stepY = tileset.TileHeight + tileset.Spacing;
    if (stepX <= 0 || stepY <= 0)
        return FirstSheetTile(tileset);
    // Example: 16-pixel tiles, Spacing 1, Margin 1 and NumCols 8 give a step of 17. A frame at X
    // 35, Y 18 gives column 34/17 = 2 and row 17/17 = 1, so 1*8 + 2 = 10, plus a first tile of 1
    // gives 11.
    int column = (frame.X - tileset.Margin) / stepX, row = (frame.Y - tileset.Margin) / stepY;
    return row * tileset.NumCols + column + FirstSheetTile(tileset);
}

// An array of one integer per frame of the tile's animation.
VMValue FrameArray(int argCount, VMValue* args, uint32_t threadID, bool durations) {
    // Serves both table rows through FamilyNative: durations false gives global tile indexes, true
    // gives frame durations. A non-null frames list implies GetAnimator found a tileset, so
    // *tileset is set when TileOfFrame uses it.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Tileset* tileset = nullptr;
    TileAnimator* animator = GetAnimator(args, threadID, &tileset);
    const std::vector<AnimFrame>* frames = animator ? FramesOf(*animator) : nullptr;
    ScriptLock lock;
    // The lock is taken before the array is allocated. If it cannot be held, null is returned and
    // no script object is created.
    if (!frames || !lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    for (const AnimFrame& frame : *frames)
        array->Values->push_back(IntegerVal(durations ? frame.Duration : TileOfFrame(*tileset, frame)));
    return ObjectVal((Obj*)array);
}

// Element i of an array argument as an integer; otherwise reported, and
// fallback.
int ElementOr(ObjArray* array, size_t i, int argument, int fallback, uint32_t threadID) {
    // A bad element is reported with its index and the 1-based argument number, but it does not
    // fail the call; the caller's fallback takes its place.
    VMValue value = (*array->Values)[i];
    if (IsIntegerLike(value))
        return AsIntegerLike(value);
    LOCAL::Report(threadID, "Expected array index %d (argument %d) to be of type %s instead of %s.", (int)i,
                  argument, GetTypeString(VAL_INTEGER), GetValueTypeString(value));
    return fallback;
}

// The tile list of args[1] and the durations of args[2]; false when an
// argument is not an array (reported).
bool ReadSequence(int argCount, VMValue* args, uint32_t threadID, std::vector<int>& tiles,
                  std::vector<int>& durations) {
    // A null tile list leaves both vectors empty. A non-array is reported by GetArray, and the
    // call then returns false so nothing is applied.
    if (!IsNull(args[1])) {
        ObjArray* array = LOCAL::GetArray(args, 1, threadID);
        if (!array)
            return false;
        ScriptLock lock;
        // A non-integer element repeats the previous tile, or 0 when it comes first. For example,
        // [5, "x", 7] reads as [5, 5, 7].
        for (size_t i = 0; i < array->Values->size(); i++)
            tiles.push_back(ElementOr(array, i, 2, tiles.empty() ? 0 : tiles.back(), threadID));
    }
    // Durations start at the default, one per tile, so a missing or short durations array still
    // gives every frame a length.
    durations.assign(tiles.size(), DEFAULT_TILE_DURATION);
    if (argCount < 3)
        return true;
    ObjArray* array = LOCAL::GetArray(args, 2, threadID);
    if (!array)
        return false;
    ScriptLock lock;
    // Only as many durations as there are tiles are read, and extras are ignored. Tiles [4, 5, 6]
    // with durations [10] give [10, 30, 30].
    for (size_t i = 0; i < tiles.size() && i < array->Values->size(); i++)
        durations[i] = ElementOr(array, i, 3, DEFAULT_TILE_DURATION, threadID);
    return true;
}

// Scripts name frames by global tile index, as the layers hold them; the
// tileset names the tiles of its sheet from 0. An index before them names
// no tile it can show; one past them stays global, for another tileset.
void ToSheetIndexes(const Tileset& tileset, std::vector<int>& tiles) {
    // Example: a first tile of 1 on an 8 by 4 sheet gives a count of 32. Then 0 becomes -1, 1
    // becomes 0, 32 becomes 31, and 33 stays 33.
    int first = FirstSheetTile(tileset), count = tileset.NumCols * tileset.NumRows;
    for (int& tile : tiles) {
        if (tile < first)
            tile = -1;
        else if (tile - first < count)
            tile -= first;
    }
}

}  // namespace

// ==== tilesets ====================================================================================

VMValue Scene_GetTilesetCount(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? IntegerVal((int)Scene::Tilesets.size()) : NullVal();
}

VMValue Scene_GetTilesetIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    const char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    for (size_t i = 0; i < Scene::Tilesets.size(); i++) {
        if (Scene::Tilesets[i].Filename == name)
            return IntegerVal((int)i);
    }
    return IntegerVal(-1);
}

VMValue Scene_GetTilesetName(int argCount, VMValue* args, uint32_t threadID) {
    Tileset* tileset = GetTilesetArgument(argCount, args, threadID);
    return tileset ? LOCAL::ReturnString(tileset->Filename.c_str()) : NullVal();
}

VMValue Scene_GetTilesetTileCount(int argCount, VMValue* args, uint32_t threadID) {
    Tileset* tileset = GetTilesetArgument(argCount, args, threadID);
    return tileset ? IntegerVal(tileset->TileCount) : NullVal();
}

VMValue Scene_GetTilesetFirstTileID(int argCount, VMValue* args, uint32_t threadID) {
    Tileset* tileset = GetTilesetArgument(argCount, args, threadID);
    return tileset ? IntegerVal(tileset->StartTile) : NullVal();
}

VMValue Scene_GetTilesetPaletteIndex(int argCount, VMValue* args, uint32_t threadID) {
    Tileset* tileset = GetTilesetArgument(argCount, args, threadID);
    return tileset ? IntegerVal(tileset->PaletteID) : NullVal();
}

VMValue Scene_SetTilesetPaletteIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // Passing 1 makes the helper's exact-count check pass, since two arguments were already
    // required above. The palette is still read and reported when the tileset index fails.
    Tileset* tileset = GetTilesetArgument(1, args, threadID);
    int palette = LOCAL::GetInteger(args, 1, threadID);
    if (tileset && LOCAL::CheckRange(palette, 0, 255, "Palette index", threadID))
        tileset->PaletteID = palette;
    return NullVal();
}

VMValue Scene_AddTileset(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    const char* path = LOCAL::GetString(args, 0, threadID);
    return path ? IntegerVal(Scene::AddTileset(path)) : NullVal();
}

// ==== tile animation ==============================================================================

VMValue Scene_GetTileAnimationEnabled(int, VMValue*, uint32_t) {
    return IntegerVal(Scene::TileAnimationEnabled);
}

VMValue Scene_SetTileAnimationEnabled(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Scene::TileAnimationEnabled = LOCAL::GetInteger(args, 0, threadID);
    return NullVal();
}

VMValue Scene_GetTileAnimSequencePaused(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    return animator ? IntegerVal(animator->Paused) : NullVal();
}

VMValue Scene_GetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    return animator ? DecimalVal(animator->Speed) : NullVal();
}

VMValue Scene_GetTileAnimSequenceFrame(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    return animator ? IntegerVal(animator->CurrentFrame) : NullVal();
}

VMValue Scene_SetTileAnimSequence(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    // The tile is checked before the arrays are read, so an invalid tile makes no element reports.
    int tile = LOCAL::GetInteger(args, 0, threadID);
    if (!IsTile(tile))
        return NullVal();
    std::vector<int> tiles, durations;
    if (!ReadSequence(argCount, args, threadID, tiles, durations))
        return NullVal();
    // A valid tile without a tileset still has its arrays read, and any errors reported, but no
    // sequence is set.
    if (Tileset* tileset = TileTable::GetTileset(tile)) {
        ToSheetIndexes(*tileset, tiles);
        tileset->AddTileAnimSequence(tile, &Scene::TileSpriteInfos[(size_t)tile], tiles, durations);
    }
    return NullVal();
}

VMValue Scene_SetTileAnimSequenceFromSprite(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    int tile = LOCAL::GetInteger(args, 0, threadID);
    if (!IsTile(tile))
        return NullVal();
    // A null second argument passes no sprite at all, rather than reading it as an index.
    ISprite* sprite =
        IsNull(args[1]) ? nullptr : LOCAL::GetSpriteIndex(LOCAL::GetInteger(args, 1, threadID), threadID);
    int animation = LOCAL::GetInteger(args, 2, threadID);
    if (Tileset* tileset = TileTable::GetTileset(tile))
        tileset->AddTileAnimSequence(tile, &Scene::TileSpriteInfos[(size_t)tile], sprite, animation);
    return NullVal();
}

VMValue Scene_SetTileAnimSequencePaused(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    // The flag is read even when there is no animator, so a wrong type is still reported. Any
    // nonzero value pauses.
    bool paused = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (animator)
        animator->Paused = paused;
    return NullVal();
}

VMValue Scene_SetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    // Negative speeds are stored as 0; for example, -2.5 becomes 0.
    float speed = LOCAL::GetDecimal(args, 1, threadID);
    if (animator)
        animator->Speed = speed < 0.0f ? 0.0f : speed;
    return NullVal();
}

VMValue Scene_SetTileAnimSequenceFrame(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    TileAnimator* animator = GetAnimator(args, threadID);
    int frame = LOCAL::GetInteger(args, 1, threadID);
    const std::vector<AnimFrame>* frames = animator ? FramesOf(*animator) : nullptr;
    // Frame indexes outside 0..frames-1 are ignored without a report.
    if (!frames || frame < 0 || (size_t)frame >= frames->size())
        return NullVal();
    // FramesOf having succeeded means Sprite and AnimationIndex are in range for this lookup.
    const Animation& animation = animator->Sprite->Animations[(size_t)animator->AnimationIndex];
    animator->CurrentFrame = frame;
    animator->FrameCount = (int)frames->size();
    animator->FrameDuration = (float)(*frames)[(size_t)frame].Duration;
    animator->LoopIndex = animation.FrameToLoop;
    // The speed is reloaded from the animation, so this replaces any speed set earlier by
    // SetTileAnimSequenceSpeed.
    animator->Speed = (float)animation.AnimationSpeed;
    animator->Timer = 0.0f;
    return NullVal();
}

NativeList TilesetNativeList() {
    // Script names map to handlers. The two sequence getters share FrameArray, and the template
    // flag picks the result.
    static const NativeEntry natives[] = {
        {"GetTilesetCount", Scene_GetTilesetCount},
        {"GetTilesetIndex", Scene_GetTilesetIndex},
        {"GetTilesetName", Scene_GetTilesetName},
        {"GetTilesetTileCount", Scene_GetTilesetTileCount},
        {"GetTilesetFirstTileID", Scene_GetTilesetFirstTileID},
        {"GetTilesetPaletteIndex", Scene_GetTilesetPaletteIndex},
        {"SetTilesetPaletteIndex", Scene_SetTilesetPaletteIndex},
        {"AddTileset", Scene_AddTileset},
        {"GetTileAnimationEnabled", Scene_GetTileAnimationEnabled},
        {"SetTileAnimationEnabled", Scene_SetTileAnimationEnabled},
        // The global tile index each frame shows.
        {"GetTileAnimSequence", FamilyNative<FrameArray, false>},
        {"GetTileAnimSequenceDurations", FamilyNative<FrameArray, true>},
        {"GetTileAnimSequencePaused", Scene_GetTileAnimSequencePaused},
        {"GetTileAnimSequenceSpeed", Scene_GetTileAnimSequenceSpeed},
        {"GetTileAnimSequenceFrame", Scene_GetTileAnimSequenceFrame},
        {"SetTileAnimSequence", Scene_SetTileAnimSequence},
        {"SetTileAnimSequenceFromSprite", Scene_SetTileAnimSequenceFromSprite},
        {"SetTileAnimSequencePaused", Scene_SetTileAnimSequencePaused},
        {"SetTileAnimSequenceSpeed", Scene_SetTileAnimSequenceSpeed},
        {"SetTileAnimSequenceFrame", Scene_SetTileAnimSequenceFrame},
    };
    return MakeNativeList(natives);
}
