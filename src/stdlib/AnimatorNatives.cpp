/*
 * Script natives of the Animator class play sprite animations for animators kept in
 * Scene::AnimatorList, where a script's handle is the slot index. Create fills the first null
 * slot, and Remove deletes an animator and nulls its slot, so the list never shrinks and other
 * handles keep their index. SetAnimation checks the sprite, animation and frame, then Switch loads
 * the animation's frames and settings into the animator. Animate runs StepFrames only after
 * CanAnimate has checked those indices again. Field natives share GetField and SetField through
 * pointers to int32_t members, and the table at the end registers them all.
 */
#include "Prelude.h"

#include "stdlib/AnimatorNatives.h"

#include "render/ISprite.h"
#include "scene/Animator.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "stdlib/SpriteNatives.h"

namespace {

// The first empty slot, else a new one at the end.
int PlaceAnimator(Animator* animator) {
    // A linear scan, so a slot freed by Remove is given to the next animator created; a script
    // still holding the old number then reaches the new animator.
    for (size_t i = 0; i < Scene::AnimatorList.size(); i++) {
        if (!Scene::AnimatorList[i]) {
            Scene::AnimatorList[i] = animator;
            return (int)i;
        }
    }
    Scene::AnimatorList.push_back(animator);
    return (int)Scene::AnimatorList.size() - 1;
}

// The sign is tested first, because cast to size_t a negative index would become a huge value.
bool InRange(int index, size_t count) {
    return index >= 0 && (size_t)index < count;
}

// A frame the animator may step onto: inside its own frame copy and the
// frame count scripts may have changed.
bool IsFrameListed(const Animator* animator, int frame) {
    // Both bounds matter because SetFrameCount and AdjustFrameCount change FrameCount without
    // touching Frames. With FrameCount 10 and 4 frames loaded, frame 5 is not listed; with
    // FrameCount 2, frame 3 is not listed either.
    return frame >= 0 && frame < animator->FrameCount && (size_t)frame < animator->Frames.size();
}

// The frame after the last: the loop frame, or frame 0 when the loop frame
// lies outside the frames.
int LoopFrame(const Animator* animator) {
    // E.g. LoopIndex 7 with 4 listed frames gives 0.
    return IsFrameListed(animator, animator->LoopIndex) ? animator->LoopIndex : 0;
}

// Whether Animate may move: frames copied, and the sprite, animation and
// frame it names all existing.
bool CanAnimate(const Animator* animator) {
    if (animator->Frames.empty())
        return false;
    // Either the resource entry or its sprite may be missing, and either stops the animation.
    ResourceType* entry = Scene::GetSpriteResource(animator->Sprite);
    ISprite* sprite = entry ? entry->AsSprite : nullptr;
    if (!sprite || !InRange(animator->CurrentAnimation, sprite->Animations.size()))
        return false;
    const Animation& animation = sprite->Animations[(size_t)animator->CurrentAnimation];
    // The frame must index the loaded Frames that StepFrames reads, as well as the sprite's own
    // animation.
    return InRange(animator->CurrentFrame, animation.Frames.size()) &&
           InRange(animator->CurrentFrame, animator->Frames.size());
}

// The durations of the frames from the loop frame to the last, 0 when one
// of them holds (a duration of 0 or below).
int64_t LoopLength(const Animator* animator, int loop) {
    // The sum is kept in 64 bits so that many large int32_t durations cannot overflow. E.g.
    // durations 4, 3, 5 with loop frame 1 give 3 + 5 = 8. A frame of duration 0 in that range
    // gives 0, and SkipWholeLoops then leaves the timer alone.
    int64_t length = 0;
    for (int frame = loop; IsFrameListed(animator, frame); frame++) {
        int32_t duration = animator->Frames[(size_t)frame].Duration;
        if (duration <= 0)
            return 0;
        length += duration;
    }
    return length;
}

// Back at the loop frame, whole rounds of the loop that the timer exceeds
// are skipped at once: each would pass every frame and end here again.
void SkipWholeLoops(Animator* animator) {
    // This is called right after StepFrames has moved to the loop frame, so CurrentFrame is where
    // each round starts.
    int64_t length = LoopLength(animator, animator->CurrentFrame);
    // The timer is reduced into 1..length rather than 0..length-1, so a timer that is a whole
    // multiple still keeps a full round to step through. E.g. with length 8, timer 20 becomes 19 %
    // 8 + 1 = 4 and timer 16 becomes 8. The result never exceeds the old timer, so it fits
    // int32_t.
    if (length > 0 && animator->AnimationTimer > length)
        animator->AnimationTimer = (int32_t)((animator->AnimationTimer - 1) % length + 1);
}

// Steps past each frame whose duration the timer exceeds. A duration of 0
// or below holds the frame (a negative one would grow the timer forever).
void StepFrames(Animator* animator) {
    // The sum is taken as uint32_t so that going past the int32_t range wraps instead of
    // overflowing a signed int; a negative speed lowers the timer.
    animator->AnimationTimer = (int32_t)((uint32_t)animator->AnimationTimer + (uint32_t)animator->AnimationSpeed);
    // The frame changes only once the timer is strictly above its duration. With duration 4, timer
    // 4 stays on the frame, while timer 5 steps on and leaves 1.
    while (animator->Duration > 0 && animator->Duration < animator->AnimationTimer) {
        animator->CurrentFrame++;
        animator->AnimationTimer -= animator->Duration;
        // Past the last listed frame, playback wraps to the loop frame, and the skip limits how
        // many turns this loop takes for a large timer.
        if (!IsFrameListed(animator, animator->CurrentFrame)) {
            animator->CurrentFrame = LoopFrame(animator);
            SkipWholeLoops(animator);
        }
        // Here CurrentFrame is either a listed frame or 0, and CanAnimate has checked that Frames
        // is not empty, so the index lies within Frames.
        animator->Duration = animator->Frames[(size_t)animator->CurrentFrame].Duration;
    }
}

// Switches to a new animation, copying its frames.
void Switch(Animator* animator, int sprite, const Animation& animation, int animationIndex, int frame) {
    animator->Frames = animation.Frames;
    animator->Sprite = sprite;
    // The timer restarts, so no time counts as spent on the starting frame.
    animator->AnimationTimer = 0;
    animator->FrameCount = (int32_t)animation.Frames.size();
    animator->CurrentFrame = frame;
    // SetAnimation has already checked frame against this animation's frames, so the index is
    // valid.
    animator->Duration = animation.Frames[(size_t)frame].Duration;
    animator->AnimationSpeed = animation.AnimationSpeed;
    animator->RotationStyle = animation.Flags;
    animator->LoopIndex = animation.FrameToLoop;
    // PrevAnimation must be set before CurrentAnimation is overwritten, or it would receive the
    // new index.
    animator->PrevAnimation = animator->CurrentAnimation;
    animator->CurrentAnimation = animationIndex;
}

// Each failure clears only what it concerns. A sprite outside SpriteList empties Frames and sets
// sprite, animation and frame to -1; a missing sprite or animation sets just CurrentAnimation to
// -1; a bad frame sets just CurrentFrame to -1. Every one of these leaves CanAnimate false. When
// the index is unchanged and force is false, nothing changes: while animation 2 plays, a call for
// animation 2, frame 0 keeps the frame and timer.
void SetAnimation(Animator* animator, int sprite, int animationIndex, int frame, bool force) {
    if (!InRange(sprite, Scene::SpriteList.size())) {
        animator->Frames.clear();
        animator->Sprite = animator->CurrentAnimation = animator->CurrentFrame = -1;
        return;
    }
    ISprite* found = Scene::GetSprite(sprite);
    if (!found || !InRange(animationIndex, found->Animations.size())) {
        animator->CurrentAnimation = -1;
        return;
    }
    const Animation& animation = found->Animations[(size_t)animationIndex];
    if (!InRange(frame, animation.Frames.size())) {
        animator->CurrentFrame = -1;
        return;
    }
    if (animationIndex != animator->CurrentAnimation || force)
        Switch(animator, sprite, animation, animationIndex, frame);
}

// ==== fields =======================================================================================

VMValue GetField(int argCount, VMValue* args, uint32_t threadID, int32_t Animator::*field) {
    // One function serves every int32_t field through the pointer to member; a missing animator
    // gives null.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    return animator ? IntegerVal(animator->*field) : NullVal();
}

// Set stores the value as given with no range check, so a frame outside Frames only makes
// CanAnimate refuse later. Add goes through uint32_t to wrap: 2147483647 plus 1 gives -2147483648.
// The value argument is read even when the animator is missing.
VMValue SetField(int argCount, VMValue* args, uint32_t threadID, int32_t Animator::*field, bool add) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int value = LOCAL::GetInteger(args, 1, threadID);
    if (animator)
        animator->*field = add ? (int32_t)((uint32_t)(animator->*field) + (uint32_t)value) : value;
    return NullVal();
}

}  // namespace

// ==== life and playing =============================================================================

VMValue Animator_Create(int argCount, VMValue* args, uint32_t threadID) {
    // There is no argument-count check: every argument is optional and each is stored unchecked.
    // Nothing here loads an animation's frames; that is SetAnimation's work.
    Animator* animator = new Animator();
    if (argCount > 0)
        animator->Sprite = LOCAL::GetInteger(args, 0, threadID);
    if (argCount > 1)
        animator->CurrentAnimation = LOCAL::GetInteger(args, 1, threadID);
    if (argCount > 2)
        animator->CurrentFrame = LOCAL::GetInteger(args, 2, threadID);
    if (argCount > 3)
        animator->UnloadPolicy = LOCAL::GetInteger(args, 3, threadID);
    return IntegerVal(PlaceAnimator(animator));
}

VMValue Animator_Remove(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int handle = LOCAL::GetInteger(args, 0, threadID);
    // The slot is nulled rather than erased, so other animators keep their handles; deleting the
    // nullptr of an empty slot does nothing.
    if (InRange(handle, Scene::AnimatorList.size())) {
        delete Scene::AnimatorList[(size_t)handle];
        Scene::AnimatorList[(size_t)handle] = nullptr;
    }
    return NullVal();
}

VMValue Animator_SetAnimation(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int sprite = LOCAL::GetInteger(args, 1, threadID);
    int animation = LOCAL::GetInteger(args, 2, threadID);
    int frame = LOCAL::GetInteger(args, 3, threadID);
    // Any nonzero fifth argument forces the switch even for the same animation, which restarts the
    // timer.
    bool force = LOCAL::GetInteger(args, 4, threadID) != 0;
    if (animator)
        SetAnimation(animator, sprite, animation, frame, force);
    return NullVal();
}

VMValue Animator_Animate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    // CanAnimate runs on every call because the field setters may have changed the indices since
    // SetAnimation.
    if (animator && CanAnimate(animator))
        StepFrames(animator);
    return NullVal();
}

VMValue Animator_GetHitbox(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int hitbox = LOCAL::GetInteger(args, 1, threadID);
    if (!animator)
        return NullVal();
    // The box is looked up by the animator's current sprite, animation and frame; when none is
    // found the result is null.
    const int32_t* box = FindSpriteHitbox(Scene::GetSprite(animator->Sprite), animator->CurrentAnimation,
                                          animator->CurrentFrame, hitbox);
    return box ? HitboxToArray(box) : NullVal();
}

// ==== fields =======================================================================================

#define QUERN_ANIMATOR_GETTER(name, field) \
    VMValue Animator_Get##name(int argCount, VMValue* args, uint32_t threadID) { \
        return GetField(argCount, args, threadID, &Animator::field); \
    }
#define QUERN_ANIMATOR_SETTER(name, field) \
    VMValue Animator_Set##name(int argCount, VMValue* args, uint32_t threadID) { \
        return SetField(argCount, args, threadID, &Animator::field, false); \
    }
// Adjusters add the argument to the field, with wrap-around, instead of replacing it.
#define QUERN_ANIMATOR_ADJUSTER(name, field) \
    VMValue Animator_Adjust##name(int argCount, VMValue* args, uint32_t threadID) { \
        return SetField(argCount, args, threadID, &Animator::field, true); \
    }

// Each line defines one native. SetRotationStyle has no getter or adjuster, and Sprite and
// PreviousAnimation have no adjuster. Each named field must be int32_t to bind to GetField or
// SetField.
QUERN_ANIMATOR_GETTER(Sprite, Sprite)
QUERN_ANIMATOR_GETTER(CurrentAnimation, CurrentAnimation)
QUERN_ANIMATOR_GETTER(CurrentFrame, CurrentFrame)
QUERN_ANIMATOR_GETTER(PreviousAnimation, PrevAnimation)
QUERN_ANIMATOR_GETTER(AnimationSpeed, AnimationSpeed)
QUERN_ANIMATOR_GETTER(AnimationTimer, AnimationTimer)
QUERN_ANIMATOR_GETTER(Duration, Duration)
QUERN_ANIMATOR_GETTER(FrameCount, FrameCount)
QUERN_ANIMATOR_GETTER(LoopIndex, LoopIndex)
QUERN_ANIMATOR_SETTER(Sprite, Sprite)
QUERN_ANIMATOR_SETTER(CurrentAnimation, CurrentAnimation)
QUERN_ANIMATOR_SETTER(CurrentFrame, CurrentFrame)
QUERN_ANIMATOR_SETTER(PreviousAnimation, PrevAnimation)
QUERN_ANIMATOR_SETTER(AnimationSpeed, AnimationSpeed)
QUERN_ANIMATOR_SETTER(AnimationTimer, AnimationTimer)
QUERN_ANIMATOR_SETTER(Duration, Duration)
QUERN_ANIMATOR_SETTER(FrameCount, FrameCount)
QUERN_ANIMATOR_SETTER(LoopIndex, LoopIndex)
QUERN_ANIMATOR_SETTER(RotationStyle, RotationStyle)
QUERN_ANIMATOR_ADJUSTER(CurrentAnimation, CurrentAnimation)
QUERN_ANIMATOR_ADJUSTER(CurrentFrame, CurrentFrame)
QUERN_ANIMATOR_ADJUSTER(AnimationSpeed, AnimationSpeed)
QUERN_ANIMATOR_ADJUSTER(AnimationTimer, AnimationTimer)
QUERN_ANIMATOR_ADJUSTER(Duration, Duration)
QUERN_ANIMATOR_ADJUSTER(FrameCount, FrameCount)
QUERN_ANIMATOR_ADJUSTER(LoopIndex, LoopIndex)

// ==== registration =================================================================================

NativeList AnimatorNativeList() {
    // Each native defined in this file is listed once: the four life and playing functions,
    // GetHitbox and the 26 field natives.
    static const NativeEntry natives[] = {
        {"Create", Animator_Create},
        {"Remove", Animator_Remove},
        {"SetAnimation", Animator_SetAnimation},
        {"Animate", Animator_Animate},
        {"GetSprite", Animator_GetSprite},
        {"GetCurrentAnimation", Animator_GetCurrentAnimation},
        {"GetCurrentFrame", Animator_GetCurrentFrame},
        {"GetHitbox", Animator_GetHitbox},
        {"GetPreviousAnimation", Animator_GetPreviousAnimation},
        {"GetAnimationSpeed", Animator_GetAnimationSpeed},
        {"GetAnimationTimer", Animator_GetAnimationTimer},
        {"GetDuration", Animator_GetDuration},
        {"GetFrameCount", Animator_GetFrameCount},
        {"GetLoopIndex", Animator_GetLoopIndex},
        {"SetSprite", Animator_SetSprite},
        {"SetCurrentAnimation", Animator_SetCurrentAnimation},
        {"SetCurrentFrame", Animator_SetCurrentFrame},
        {"SetPreviousAnimation", Animator_SetPreviousAnimation},
        {"SetAnimationSpeed", Animator_SetAnimationSpeed},
        {"SetAnimationTimer", Animator_SetAnimationTimer},
        {"SetDuration", Animator_SetDuration},
        {"SetFrameCount", Animator_SetFrameCount},
        {"SetLoopIndex", Animator_SetLoopIndex},
        {"SetRotationStyle", Animator_SetRotationStyle},
        {"AdjustCurrentAnimation", Animator_AdjustCurrentAnimation},
        {"AdjustCurrentFrame", Animator_AdjustCurrentFrame},
        {"AdjustAnimationSpeed", Animator_AdjustAnimationSpeed},
        {"AdjustAnimationTimer", Animator_AdjustAnimationTimer},
        {"AdjustDuration", Animator_AdjustDuration},
        {"AdjustFrameCount", Animator_AdjustFrameCount},
        {"AdjustLoopIndex", Animator_AdjustLoopIndex},
    };
    return MakeNativeList(natives);
}
