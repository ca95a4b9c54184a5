/*
 * Builds a sprite's animations and frames, and frees the copied names and hitbox arrays they hold
 * when the sprite is destroyed.
 */
#include "Prelude.h"

#include "media/ISprite.h"

#include "core/Memory.h"
#include "core/StringUtils.h"

ISprite::~ISprite() {
    for (Animation& animation : Animations) {
        Memory::Free(animation.Name);
        for (AnimFrame& frame : animation.Frames)
            Memory::Free(frame.Boxes);
    }
    Memory::Free(Filename);
}

void ISprite::AddAnimation(const char* name, int speed, int frameToLoop) {
    Animation animation;
    animation.Name = StringUtils::Duplicate(name);
    animation.AnimationSpeed = speed;
    animation.FrameToLoop = frameToLoop;
    // The stored copy now owns the duplicated name, and the destructor frees it.
    Animations.push_back(animation);
}

void ISprite::AddFrame(int animation, int duration) {
    // A frame for an index outside the list is dropped and is not counted.
    if (animation < 0 || (size_t)animation >= Animations.size())
        return;
    AnimFrame frame;
    frame.Duration = duration;
    Animations[(size_t)animation].Frames.push_back(frame);
    // This counts frames across all animations, not per animation.
    FrameCount++;
}
