// A sprite: sheet textures and named animations, each a sequence of frames
// that cut rectangles out of the sheets, with durations, draw offsets, ids
// and hitboxes. Loaded from and saved to the sprite animation file ("SPR"
// and a zero byte), or built by code.
#ifndef QUERN_RENDER_ISPRITE_H
#define QUERN_RENDER_ISPRITE_H

#include "Prelude.h"

#include <string>
#include <vector>

struct Texture;

struct AnimFrame {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    int32_t SheetNumber = 0;
    int32_t Duration = 0;
    // Set by the renderer when it builds the sprite's frame data.
    int32_t BufferOffset = 0;
    int32_t ID = 0;
    int32_t BoxCount = 0;
    // Owned by the sprite: BoxCount hitboxes of four int32 each (left, top,
    // right, bottom), or null.
    int32_t* Boxes = nullptr;
};

struct Animation {
    // Owned by the sprite.
    char* Name = nullptr;
    int32_t AnimationSpeed = 0;
    int32_t FrameToLoop = 0;
    int32_t Flags = 0;
    std::vector<AnimFrame> Frames;
    // Both set by the file loader only; built animations keep 0.
    int32_t FrameListOffset = 0;
    int32_t FrameCount = 0;
};

class ISprite {
public:
    // Normalised path of the animation file; null for built sprites.
    char* Filename = nullptr;
    bool LoadFailed = true;
    std::vector<Texture*> Spritesheets;
    // The names the sheets are shared under, in the order of Spritesheets.
    std::vector<std::string> SpritesheetFilenames;
    int32_t CollisionBoxCount = 0;
    std::vector<Animation> Animations;
    // The renderer's frame-data handle.
    uint32_t ID = 0;
    // Frames over all animations.
    int32_t FrameCount = 0;

    ISprite() = default;
    // Loads the animation file; LoadFailed tells whether that worked.
    explicit ISprite(const char* filename);
    ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // Appends the file's animations; false when it cannot be read.
    bool LoadAnimation(const char* filename);
    bool SaveAnimation(const char* filename);

    void ReserveAnimationCount(int count);
    // Appends an animation with a copy of the name and no frames.
    void AddAnimation(const char* name, int speed, int frameToLoop);
    void AddAnimation(const char* name, int speed, int frameToLoop, int frameCount);
    // Each form appends one frame and counts it in FrameCount; the short
    // forms add to the last animation.
    void AddFrame(int animation, int duration, int x, int y, int width, int height, int offsetX, int offsetY, int id,
                  int sheetNumber);
    void AddFrame(int animation, int duration, int x, int y, int width, int height, int offsetX, int offsetY, int id);
    void AddFrame(int duration, int x, int y, int width, int height, int offsetX, int offsetY, int id);
    void AddFrame(int duration, int x, int y, int width, int height, int offsetX, int offsetY);
    // An empty frame of the given duration, for code that fills it in.
    void AddFrame(int animation, int duration);
    // Empties the animation's frames, keeping their storage.
    void RemoveFrames(int animation);
    // Exact, case-sensitive name match; -1 when absent.
    int FindAnimation(const char* name);

    // Loads the sheet, or shares it when another sprite already did; null
    // (and nothing appended) on failure.
    Texture* AddSpriteSheet(const char* filename);
    // The sheet's index, adding it when missing; -1 when it cannot be added.
    int FindOrAddSpriteSheet(const char* filename);
    // The sheet a frame's sheet number names, or null when there is none.
    Texture* GetSpritesheet(int sheetNumber) const;

    // Replaces the animations by a copy of the list and counts its frames.
    void LinkAnimation(std::vector<Animation> animations);
    void ConvertToRGBA();
    void ConvertToPalette(unsigned paletteNumber);
    // Lets the renderer (re)build its frame data after the last change.
    void RefreshGraphicsID();
    // Releases animations, sheets and frame data; leaves an empty sprite.
    void Dispose();
};

#endif
