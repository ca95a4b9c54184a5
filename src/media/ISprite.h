// A sprite: sheet textures and named animations, each a sequence of frames
// with durations, draw offsets, ids and hitboxes.
#ifndef QUERN_MEDIA_ISPRITE_H
#define QUERN_MEDIA_ISPRITE_H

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
    int32_t FrameListOffset = 0;
    int32_t FrameCount = 0;
};

// The data model only: loading from animation files, sheets and the
// renderer's frame data come with the sprite loader.
class ISprite {
public:
    char* Filename = nullptr;
    bool LoadFailed = true;
    std::vector<Texture*> Spritesheets;
    std::vector<std::string> SpritesheetFilenames;
    int32_t CollisionBoxCount = 0;
    std::vector<Animation> Animations;
    uint32_t ID = 0;
    int32_t FrameCount = 0;

    ISprite() = default;
    // Frees the names and hitboxes of every animation and frame.
    ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // Appends an animation with a copy of the name and no frames.
    void AddAnimation(const char* name, int speed, int frameToLoop);
    // Appends a frame of the given duration to an animation and counts it.
    void AddFrame(int animation, int duration);
};

#endif
