// Tilesets: the images of the scene's tiles, each tile one frame of a
// tileset sprite, and the animators that make single tiles animate.
#ifndef QUERN_RENDER_TILESET_H
#define QUERN_RENDER_TILESET_H

#include "Prelude.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/TileLayer.h"

class ISprite;

// Steps one tile through the frames of a sprite animation.
struct TileAnimator {
    // The entry of TileTable::TileSpriteInfos it rewrites, by index: the list
    // grows (and moves) when tilesets are added. -1 for none.
    int TileIndex;
    ISprite* Sprite;
    int AnimationIndex;  // -1 for none
    int CurrentFrame;
    int FrameCount;
    int LoopIndex;
    float Speed;
    float Timer;
    float FrameDuration;
    bool Paused;
};

// Held by value in TileTable::Tilesets.
class Tileset {
public:
    // The sprite whose first sheet holds the tiles; null when it had none.
    ISprite* Sprite = nullptr;
    // Path of the tileset image; scripts find tilesets by it.
    std::string Filename;
    int NumCols = 0;
    int NumRows = 0;
    int TileWidth = 0;
    int TileHeight = 0;
    // Pixels around the tiles at the sheet's edges and between neighbours.
    int Margin = 0;
    int Spacing = 0;
    // Global index of the first tile in TileTable::TileSpriteInfos.
    int StartTile = 0;
    // First tile id in the map file (Tiled maps; 0 otherwise).
    int FirstGlobalID = 0;
    int TileCount = 0;
    int PaletteID = 0;
    // Animated tiles by tile index, in ascending order.
    std::map<int, TileAnimator> AnimatorMap;
    // The sprite's animations by name, as far as they have been indexed:
    // the tile animations are looked up by name, and a walk over them all
    // for each made a tileset of many animated tiles load in quadratic time.
    std::unordered_map<std::string, int> AnimationsByName;
    size_t AnimationsIndexed = 0;

    Tileset() = default;
    // A sprite without a sheet leaves every field zero or empty.
    Tileset(ISprite* sprite, int tileWidth, int tileHeight, int firstGlobalID, int startTile, int tileCount,
            const char* filename, int margin = 0, int spacing = 0);

    // Tiles that fit along one side of a sheet; 0 for a tile size of 0.
    static int CountInSheet(int sheetSize, int tileSize, int margin, int spacing);

    // Advances every running animator by one update.
    void RunAnimations();
    // Puts every animator back to the first frame of its animation.
    void RestartAnimations();
    // Animates the tile through the listed tile ids, each shown for the
    // duration at the same position; an empty list removes the animator.
    // An id that names no tile of this tileset (or, past its tiles, of
    // another) adds no frame. info is an entry of TileTable::TileSpriteInfos;
    // the animator keeps its index.
    void AddTileAnimSequence(int tile, TileSpriteInfo* info, const std::vector<int>& tiles,
                             const std::vector<int>& durations);
    // Animates the tile by an animation of a sprite; a null sprite removes
    // the animator.
    void AddTileAnimSequence(int tile, TileSpriteInfo* info, ISprite* sprite, int animation);
    // The animator of the tile, or null.
    TileAnimator* GetTileAnimSequence(int tile);

private:
    // The index of the sprite's first animation of that name, or -1.
    int FindAnimationByName(const char* name);
    // False when the id names no tile.
    bool AddTileFrame(int animationIndex, int tileID, int duration);
    void InsertAnimator(int tile, TileSpriteInfo* info, TileAnimator& animator);
};

#endif
