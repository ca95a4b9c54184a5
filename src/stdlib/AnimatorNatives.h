// The Animator class: sprite-animation players that scripts own apart from
// any entity, addressed by their index in Scene::AnimatorList. A handle
// outside the list is reported; an empty slot does nothing.
#ifndef QUERN_STDLIB_ANIMATOR_NATIVES_H
#define QUERN_STDLIB_ANIMATOR_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ([sprite], [animation], [frame], [unload scope]): the handle of a new
// animator without frames, in the first empty slot.
VMValue Animator_Create(int argCount, VMValue* args, uint32_t threadID);
// (animator): frees it; a bad or empty handle is ignored silently.
VMValue Animator_Remove(int argCount, VMValue* args, uint32_t threadID);
// (animator, sprite, animation, frame, force).
VMValue Animator_SetAnimation(int argCount, VMValue* args, uint32_t threadID);
// (animator): advances the timer and steps through the frames it passes.
VMValue Animator_Animate(int argCount, VMValue* args, uint32_t threadID);
// (animator, hitbox): [top, left, right, bottom] of the sprite's current
// frame, or null.
VMValue Animator_GetHitbox(int argCount, VMValue* args, uint32_t threadID);

// Field getters (animator) and setters and adjusters (animator, value).
#define QUERN_ANIMATOR_FIELD_NATIVES(X) \
    X(GetSprite) \
    X(GetCurrentAnimation) \
    X(GetCurrentFrame) \
    X(GetPreviousAnimation) \
    X(GetAnimationSpeed) \
    X(GetAnimationTimer) \
    X(GetDuration) \
    X(GetFrameCount) \
    X(GetLoopIndex) \
    X(SetSprite) \
    X(SetCurrentAnimation) \
    X(SetCurrentFrame) \
    X(SetPreviousAnimation) \
    X(SetAnimationSpeed) \
    X(SetAnimationTimer) \
    X(SetDuration) \
    X(SetFrameCount) \
    X(SetLoopIndex) \
    X(SetRotationStyle) \
    X(AdjustCurrentAnimation) \
    X(AdjustCurrentFrame) \
    X(AdjustAnimationSpeed) \
    X(AdjustAnimationTimer) \
    X(AdjustDuration) \
    X(AdjustFrameCount) \
    X(AdjustLoopIndex)

#define QUERN_ANIMATOR_NATIVE(name) VMValue Animator_##name(int argCount, VMValue* args, uint32_t threadID);
QUERN_ANIMATOR_FIELD_NATIVES(QUERN_ANIMATOR_NATIVE)
#undef QUERN_ANIMATOR_NATIVE

NativeList AnimatorNativeList();

#endif
