#include "Prelude.h"

#include "render/Tileset.h"

#include <stdio.h>
#include <string.h>

#include <functional>

#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TileTable.h"

namespace {

// ==== sprite helpers =============================================================================

Animation* FindAnimation(ISprite* sprite, int index) {
    if (!sprite || index < 0 || (size_t)index >= sprite->Animations.size())
        return nullptr;
    return &sprite->Animations[(size_t)index];
}

// Duration of the animator's current frame; 0 (which stops the animator)
// when the frame is not in the animation.
float CurrentFrameDuration(const TileAnimator& animator) {
    Animation* animation = FindAnimation(animator.Sprite, animator.AnimationIndex);
    if (!animation || animator.CurrentFrame < 0 || (size_t)animator.CurrentFrame >= animation->Frames.size())
        return 0.0f;
    return (float)animation->Frames[(size_t)animator.CurrentFrame].Duration;
}

void RemoveFrames(ISprite* sprite, Animation& animation) {
    for (AnimFrame& frame : animation.Frames)
        Memory::Free(frame.Boxes);
    sprite->FrameCount -= (int32_t)animation.Frames.size();
    animation.Frames.clear();
    animation.FrameCount = 0;
}

// The sheet of another tileset's sprite within this sprite, added when
// missing; -1 when it cannot be had.
int FindSharedSheet(ISprite* sprite, ISprite* other) {
    if (other->SpritesheetFilenames.empty())
        return -1;
    const char* wanted = other->SpritesheetFilenames[0].c_str();
    int index = sprite->FindOrAddSpriteSheet(wanted);
    if (index < 0)
        return -1;
    // A sheet that failed to load leaves the index at an unrelated sheet.
    char* key = StringUtils::NormalizePath(wanted);
    bool found = sprite->SpritesheetFilenames[(size_t)index] == key;
    Memory::Free(key);
    return found ? index : -1;
}

// Fills the animator from the sprite's animation, or marks it empty when
// that animation does not exist or has no frames.
void SetFromAnimation(TileAnimator& animator, ISprite* sprite, int animationIndex) {
    Animation* animation = FindAnimation(sprite, animationIndex);
    animator.Sprite = sprite;
    if (animation && !animation->Frames.empty()) {
        animator.AnimationIndex = animationIndex;
        animator.CurrentFrame = 0;
        animator.FrameCount = (int)animation->Frames.size();
        animator.FrameDuration = (float)animation->Frames[0].Duration;
        animator.LoopIndex = animation->FrameToLoop;
        animator.Speed = (float)animation->AnimationSpeed;
    }
    else {
        animator.AnimationIndex = -1;
        animator.CurrentFrame = -1;
        animator.FrameCount = 0;
        animator.FrameDuration = 0.0f;
        animator.LoopIndex = 0;
        animator.Speed = 0.0f;
    }
}

void WriteTileInfo(TileSpriteInfo* info, const TileAnimator& animator) {
    if (!info)
        return;
    info->Sprite = animator.Sprite;
    info->AnimationIndex = animator.AnimationIndex;
    info->FrameIndex = animator.CurrentFrame;
}

void WriteTileInfo(const TileAnimator& animator) {
    std::vector<TileSpriteInfo>& infos = TileTable::TileSpriteInfos;
    if (animator.TileIndex >= 0 && (size_t)animator.TileIndex < infos.size())
        WriteTileInfo(&infos[(size_t)animator.TileIndex], animator);
}

// The index of an entry of the scene's tile list, or -1 for any other
// pointer.
int TileIndexOf(const TileSpriteInfo* info) {
    std::vector<TileSpriteInfo>& infos = TileTable::TileSpriteInfos;
    if (!info || infos.empty())
        return -1;
    std::less<const TileSpriteInfo*> before;
    if (before(info, infos.data()) || !before(info, infos.data() + infos.size()))
        return -1;
    return (int)(info - infos.data());
}

}  // namespace

// ==== construction ===============================================================================

Tileset::Tileset(ISprite* sprite, int tileWidth, int tileHeight, int firstGlobalID, int startTile, int tileCount,
                 const char* filename, int margin, int spacing) {
    if (!sprite || sprite->Spritesheets.empty() || !sprite->Spritesheets[0])
        return;
    const Texture* sheet = sprite->Spritesheets[0];
    Sprite = sprite;
    NumCols = CountInSheet((int)sheet->Width, tileWidth, margin, spacing);
    NumRows = CountInSheet((int)sheet->Height, tileHeight, margin, spacing);
    TileWidth = tileWidth;
    TileHeight = tileHeight;
    Margin = margin;
    Spacing = spacing;
    FirstGlobalID = firstGlobalID;
    StartTile = startTile;
    TileCount = tileCount;
    Filename = filename ? filename : "";
}

// A zero tile size would divide by zero; such a sheet holds no tiles.
int Tileset::CountInSheet(int sheetSize, int tileSize, int margin, int spacing) {
    int64_t room = (int64_t)sheetSize - 2 * (int64_t)margin + spacing;
    int64_t step = (int64_t)tileSize + spacing;
    if (tileSize <= 0 || step <= 0 || room <= 0)
        return 0;
    return (int)(room / step);
}

// ==== animation ==================================================================================

// A frame duration of 0 (or below) holds the animator on its frame. The
// loop also ends when the timer is too large for a subtraction to change
// it, so an enormous speed cannot hang the update.
void Tileset::RunAnimations() {
    for (auto& entry : AnimatorMap) {
        TileAnimator& animator = entry.second;
        if (animator.Paused)
            continue;
        animator.Timer += animator.Speed;
        while (animator.FrameDuration > 0.0f && animator.Timer > animator.FrameDuration) {
            float left = animator.Timer - animator.FrameDuration;
            if (left == animator.Timer)
                break;
            animator.Timer = left;
            if (++animator.CurrentFrame >= animator.FrameCount)
                animator.CurrentFrame = animator.LoopIndex;
            WriteTileInfo(animator);
            animator.FrameDuration = CurrentFrameDuration(animator);
        }
    }
}

void Tileset::RestartAnimations() {
    for (auto& entry : AnimatorMap) {
        TileAnimator& animator = entry.second;
        Animation* animation = FindAnimation(animator.Sprite, animator.AnimationIndex);
        if (animation && !animation->Frames.empty()) {
            animator.CurrentFrame = 0;
            animator.FrameCount = (int)animation->Frames.size();
            animator.FrameDuration = (float)animation->Frames[0].Duration;
            animator.LoopIndex = animation->FrameToLoop;
            animator.Speed = (float)animation->AnimationSpeed;
            animator.Timer = 0.0f;
        }
        WriteTileInfo(animator);
        animator.Paused = false;
    }
}

void Tileset::AddTileAnimSequence(int tile, TileSpriteInfo* info, const std::vector<int>& tiles,
                                  const std::vector<int>& durations) {
    if (!Sprite)
        return;
    char name[16];
    snprintf(name, sizeof name, "%d", tile);
    int animationIndex = FindAnimationByName(name);
    if (animationIndex < 0) {
        Sprite->AddAnimation(name, 1, 0);
        animationIndex = (int)Sprite->Animations.size() - 1;
    }
    RemoveFrames(Sprite, Sprite->Animations[(size_t)animationIndex]);
    if (tiles.empty()) {
        AnimatorMap.erase(tile);
        return;
    }

    if (NumCols != 0) {
        for (size_t i = 0; i < tiles.size(); i++) {
            if (!AddTileFrame(animationIndex, tiles[i], i < durations.size() ? durations[i] : 0))
                LoadingFile::Report(LOG_WARN, "Tile %d of the animation of tile %d does not exist!", tiles[i],
                                    tile);
        }
        Sprite->Animations[(size_t)animationIndex].FrameCount =
            (int32_t)Sprite->Animations[(size_t)animationIndex].Frames.size();
    }
    Sprite->RefreshGraphicsID();

    TileAnimator animator{};
    SetFromAnimation(animator, Sprite, animationIndex);
    InsertAnimator(tile, info, animator);
}

void Tileset::AddTileAnimSequence(int tile, TileSpriteInfo* info, ISprite* sprite, int animation) {
    if (!sprite) {
        AnimatorMap.erase(tile);
        return;
    }
    TileAnimator animator{};
    SetFromAnimation(animator, sprite, animation);
    InsertAnimator(tile, info, animator);
}

// The index only grows with the sprite; an entry that no longer names its
// animation (the sprite's list was replaced) has the whole list indexed
// afresh. The first animation of a name wins, as in the sprite's own walk.
int Tileset::FindAnimationByName(const char* name) {
    std::vector<Animation>& animations = Sprite->Animations;
    auto found = AnimationsByName.find(name);
    if (found != AnimationsByName.end()) {
        size_t index = (size_t)found->second;
        if (index < animations.size() && animations[index].Name && strcmp(animations[index].Name, name) == 0)
            return found->second;
    }
    if (found != AnimationsByName.end() || AnimationsIndexed > animations.size()) {
        AnimationsByName.clear();
        AnimationsIndexed = 0;
    }
    for (; AnimationsIndexed < animations.size(); AnimationsIndexed++) {
        const char* other = animations[AnimationsIndexed].Name;
        if (other)
            AnimationsByName.emplace(other, (int)AnimationsIndexed);
    }
    found = AnimationsByName.find(name);
    return found != AnimationsByName.end() ? found->second : -1;
}

TileAnimator* Tileset::GetTileAnimSequence(int tile) {
    auto found = AnimatorMap.find(tile);
    return found != AnimatorMap.end() ? &found->second : nullptr;
}

// Adds the frame showing tile id c. An id past this tileset's tiles names
// a scene-wide tile of another tileset, whose sheet and geometry it uses.
bool Tileset::AddTileFrame(int animationIndex, int c, int duration) {
    const Tileset* geometry = this;
    int sheet = 0;
    if (c < 0)
        return false;
    if (c >= StartTile + TileCount) {
        const Tileset* other = TileTable::GetTileset(c);
        if (!other || other == this || !other->Sprite || other->Sprite->Spritesheets.empty() || other->NumCols == 0)
            return false;
        sheet = FindSharedSheet(Sprite, other->Sprite);
        if (sheet < 0)
            return false;
        geometry = other;
        c -= other->StartTile;
    }
    if (c >= geometry->TileCount)
        return false;
    Sprite->AddFrame(animationIndex, duration);
    AnimFrame& frame = Sprite->Animations[(size_t)animationIndex].Frames.back();
    frame.X = geometry->Margin + (geometry->TileWidth + geometry->Spacing) * (c % geometry->NumCols);
    frame.Y = geometry->Margin + (geometry->TileHeight + geometry->Spacing) * (c / geometry->NumCols);
    frame.Width = geometry->TileWidth;
    frame.Height = geometry->TileHeight;
    frame.OffsetX = -geometry->TileWidth / 2;
    frame.OffsetY = -geometry->TileHeight / 2;
    frame.SheetNumber = sheet;
    frame.ID = 0;
    return true;
}

// An animator already kept for the tile stays as it was; the tile's info
// shows the new animation either way.
void Tileset::InsertAnimator(int tile, TileSpriteInfo* info, TileAnimator& animator) {
    WriteTileInfo(info, animator);
    animator.TileIndex = TileIndexOf(info);
    animator.Timer = 0.0f;
    animator.Paused = false;
    AnimatorMap.emplace(tile, animator);
}
