// A sprite-animation player that a script owns apart from any entity: a
// sprite, an animation and a frame, with its own copy of the animation's
// frames so that it keeps playing what it was set to. Scripts address it by
// its index in Scene::AnimatorList.
#ifndef QUERN_SCENE_ANIMATOR_H
#define QUERN_SCENE_ANIMATOR_H

#include "Prelude.h"

#include <vector>

#include "render/ISprite.h"

class Animator {
public:
    // Copies of the frame records of the animation last set; the hitbox
    // pointers stay the sprite's, so only their count is read from here.
    std::vector<AnimFrame> Frames;
    int32_t Sprite = -1;
    int32_t CurrentAnimation = -1;
    int32_t CurrentFrame = -1;
    int32_t PrevAnimation = 0;
    int32_t AnimationSpeed = 0;
    int32_t AnimationTimer = 0;
    int32_t Duration = 0;
    int32_t FrameCount = 0;
    int32_t LoopIndex = 0;
    // The animation's flags: how rotations snap when it is drawn.
    int32_t RotationStyle = 0;
    // SCOPE_SCENE or SCOPE_GAME; read unsigned, a negative one is never
    // freed by scope.
    int32_t UnloadPolicy = 0;
};

#endif
