/*
 * Moves an entity by its speeds, steps its sprite animation, copies one entity into another, and
 * tests its hitbox against other entities. ResetAnimation caches an animation's frame count,
 * speed, loop frame and current frame duration. Animate reads that cache each step, but first
 * looks the animation up again through Scene::GetSprite, so a changed sprite or animation is
 * noticed. Copy moves the destination into this entity's class list and draw groups, then
 * CopyFields overwrites the rest and puts back the destination's own links. The collision tests
 * share HitboxOf, which mirrors the offset by FlipFlag. The solid tests move other, never this
 * entity.
 */
#include "Prelude.h"

#include "scene/Entity.h"

#include <cmath>

#include "render/ISprite.h"
#include "scene/Scene.h"

// ==== motion =====================================================================================

void Entity::ApplyMotion() {
    // Gravity is added before the move, so the new speed takes effect in the same step: YSpeed 2
    // with Gravity 0.5 moves Y by 2.5.
    YSpeed += Gravity;
    X += XSpeed;
    Y += YSpeed;
}

// ==== animation ==================================================================================

namespace {

const Animation* FindAnimation(const ISprite* sprite, int animation) {
    // Null for no sprite or an index outside its animations, so callers need only a null test.
    if (!sprite || animation < 0 || (size_t)animation >= sprite->Animations.size())
        return nullptr;
    return &sprite->Animations[(size_t)animation];
}

}  // namespace

void Entity::SetAnimation(int animation, int frame) {
    // The same animation keeps its frame and timer running, and the frame argument is then
    // ignored, so calling this every step does not restart it.
    if (animation == CurrentAnimation)
        return;
    ResetAnimation(animation, frame);
}

void Entity::ResetAnimation(int animation, int frame) {
    const Animation* found = FindAnimation(Scene::GetSprite(Sprite), animation);
    // An unknown animation or a frame out of range leaves every animation field as it was,
    // CurrentAnimation included.
    if (!found || frame < 0 || (size_t)frame >= found->Frames.size())
        return;
    CurrentAnimation = animation;
    CurrentFrameCount = (int)found->Frames.size();
    CurrentFrame = frame;
    AnimationTimer = 0.0f;
    AnimationFrameDuration = found->Frames[(size_t)frame].Duration;
    AnimationSpeed = (float)found->AnimationSpeed;
    AnimationLoopIndex = found->FrameToLoop;
}

// The excess time of a step is dropped, and the next frame's duration is
// read after OnAnimationFinish, which may change the animation or sprite.
// An entity without a sprite, the common case, is done before its
// animation fields are read.
void Entity::Animate() {
    const ISprite* sprite = Scene::GetSprite(Sprite);
    if (!sprite || !FindAnimation(sprite, CurrentAnimation))
        return;
    // A frame whose duration is zero or less never advances: each step only zeroes the timer.
    if ((float)AnimationFrameDuration - AnimationTimer <= 0.0f) {
        AnimationTimer = 0.0f;
        return;
    }
    // With speed 1, mult 1 and add 0, a frame of duration 4 advances on the fourth step; with
    // speed 0.5 it advances on the eighth.
    AnimationTimer += AnimationSpeed * AnimationSpeedMult + (float)AnimationSpeedAdd;
    if (AnimationTimer < (float)AnimationFrameDuration)
        return;

    CurrentFrame++;
    if (CurrentFrame >= CurrentFrameCount) {
        // A loop index the animation does not have would leave the entity on
        // a frame that does not exist.
        bool loopValid = AnimationLoopIndex >= 0 && AnimationLoopIndex < CurrentFrameCount;
        // With 5 frames and loop index 2, the step after frame 4 goes to frame 2; with loop index
        // 7 it goes to 0.
        CurrentFrame = loopValid ? AnimationLoopIndex : 0;
        // The handler sees the frame already wrapped. If it starts another animation, the duration
        // re-read below comes from that animation.
        OnAnimationFinish();
    }
    AnimationTimer = 0.0f;
    // Kept when the animation is gone or the frame is out of range after the handler.
    AnimationFrameDuration = 1;
    const Animation* now = FindAnimation(Scene::GetSprite(Sprite), CurrentAnimation);
    if (now && CurrentFrame >= 0 && CurrentFrame < CurrentFrameCount && (size_t)CurrentFrame < now->Frames.size())
        AnimationFrameDuration = now->Frames[(size_t)CurrentFrame].Duration;
}

// ==== copying ====================================================================================

void Entity::CopyFields(Entity* destination) {
    // Taken before the overwrite, so that the destination's own fields can be put back afterwards.
    Entity kept = *destination;
    *destination = *this;
    destination->Created = kept.Created;
    destination->PostCreated = kept.PostCreated;
    destination->Direction = kept.Direction;
    destination->TileCollisions = kept.TileCollisions;
    // The destination's place in the draw groups and its life are its own.
    destination->PriorityListIndex = kept.PriorityListIndex;
    destination->PriorityOld = kept.PriorityOld;
    destination->DepthOld = kept.DepthOld;
    destination->Removed = kept.Removed;
    destination->PrevEntity = kept.PrevEntity;
    destination->NextEntity = kept.NextEntity;
    destination->List = kept.List;
    destination->PrevEntityInList = kept.PrevEntityInList;
    destination->NextEntityInList = kept.NextEntityInList;
    destination->PrevSceneEntity = kept.PrevSceneEntity;
    destination->NextSceneEntity = kept.NextSceneEntity;
}

void Entity::Copy(Entity* destination) {
    // Only a change of class moves the entity, so an entity already in the right list is not
    // appended a second time.
    if (destination->List != List) {
        if (destination->List)
            destination->List->Remove(destination);
        if (List)
            List->Add(destination);
        destination->List = List;
    }
    // Afterwards the destination is in exactly the draw groups this entity is in. The Contains
    // test keeps it from being added twice, and a null PriorityLists skips the loop.
    for (int i = 0; Scene::PriorityLists && i < Scene::PriorityPerLayer; i++) {
        DrawGroupList& group = Scene::PriorityLists[i];
        if (group.Contains(this)) {
            if (!group.Contains(destination))
                group.Add(destination);
        }
        else {
            group.Remove(destination);
        }
    }
    // Runs last: the List and links it puts back are the ones just set above.
    CopyFields(destination);
}

// ==== entity-to-entity collision =================================================================

namespace {

// A hitbox in the entity's own coordinates, its offset mirrored by FlipFlag.
struct Hitbox {
    float OffX, OffY, HalfW, HalfH;
};

Hitbox HitboxOf(const Entity* entity) {
    // Bit 1 mirrors the horizontal offset and bit 2 the vertical one, so HitboxOffX 6 with
    // FlipFlag 1 gives -6.
    float offX = (entity->FlipFlag & 1) ? -entity->HitboxOffX : entity->HitboxOffX;
    float offY = (entity->FlipFlag & 2) ? -entity->HitboxOffY : entity->HitboxOffY;
    return Hitbox{offX, offY, entity->HitboxW / 2.0f, entity->HitboxH / 2.0f};
}

// Edges truncated toward zero, relative to the position.
struct Edges {
    int L, R, T, B;
};

Edges EdgesOf(const Hitbox& box) {
    // OffX 0 with HalfW 7.5 gives L -7 and R 7.
    return Edges{(int)(box.OffX - box.HalfW), (int)(box.OffX + box.HalfW), (int)(box.OffY - box.HalfH),
                 (int)(box.OffY + box.HalfH)};
}

void Land(Entity* other) {
    if (other->Ground)
        return;
    // GroundSpeed takes XSpeed, so the entity keeps its horizontal motion when it lands.
    other->Ground = 1;
    other->Angle = 0;
    other->GroundSpeed = other->XSpeed;
}

}  // namespace

bool Entity::CollideWithObject(Entity* other) {
    Hitbox a = HitboxOf(this), b = HitboxOf(other);
    // Positions are floored before the test, and the comparisons use <=, so boxes that only touch
    // count as overlapping.
    float ax = floorf(X + a.OffX), ay = floorf(Y + a.OffY);
    float bx = floorf(other->X + b.OffX), by = floorf(other->Y + b.OffY);
    return by - b.HalfH <= ay + a.HalfH && ay - a.HalfH <= by + b.HalfH && bx - b.HalfW <= ax + a.HalfW &&
           ax - a.HalfW <= bx + b.HalfW;
}

int Entity::SolidCollideWithObject(Entity* other, int setValues) {
    int x1 = (int)X, y1 = (int)Y, x2 = (int)other->X, y2 = (int)other->Y;
    Edges e1 = EdgesOf(HitboxOf(this)), e2 = EdgesOf(HitboxOf(other));
    // Other must reach at least two pixels past this box's top. With this top at 100, other's
    // bottom at 101 gives no overlap and 102 does. Without that overlap there is no sideways push.
    bool overlapY = y2 + e2.B - 1 > y1 + e1.T && y1 + e1.B > y2 + e2.T + 1;
    bool overlapX = x1 + e1.L < x2 + e2.R - 1 && x2 + e2.L + 1 < x1 + e1.R;

    int sideX = C_NONE, sideY = C_NONE;
    float newX = 0.0f, newY = 0.0f;
    // The left side of the sum is this hitbox's centre in x. With x1 100, L -8 and R 8 it is 100,
    // so other at 110 is handled as lying to the right.
    if (((e1.L + e1.R + 2 * x1) >> 1) < x2) {
        if (x1 + e1.R > x2 + e2.L && overlapY) {
            sideX = C_RIGHT;
            // Puts other's left edge on this box's right edge: X 100, R 8, other's L -6 gives newX
            // 114.
            newX = X + (float)(e1.R - e2.L);
        }
    }
    else if (x2 + e2.R >= x1 + e1.L && overlapY) {
        sideX = C_LEFT;
        newX = X + (float)(e1.L - e2.R);
    }
    if (y2 < ((e1.T + e1.B + 2 * y1) >> 1)) {
        if (y1 + e1.T <= y2 + e2.B && overlapX) {
            sideY = C_TOP;
            // Truncated to whole pixels, unlike newX.
            newY = (float)(int)(Y + (float)(e1.T - e2.B));
        }
    }
    else if (y2 + e2.T < y1 + e1.B && overlapX) {
        sideY = C_BOTTOM;
        newY = (float)(int)(Y + (float)(e1.B - e2.T));
    }

    float dy = newY - other->Y, dx = newX - other->X;
    // The vertical push wins when there is no horizontal side, or when it moves other no farther
    // than the horizontal push would; a tie also goes to vertical.
    if (sideY != C_NONE && (sideX == C_NONE || dy * dy <= dx * dx)) {
        other->Y = newY;
        // Only setValues 1 changes speeds; any other value just moves other.
        if (setValues == 1 && sideY == C_TOP) {
            if (other->YSpeed > 0.0f)
                other->YSpeed = 0.0f;
            // A rising entity keeps its negative YSpeed and is not landed.
            if (!other->Ground && other->YSpeed == 0.0f)
                Land(other);
        }
        else if (setValues == 1 && other->YSpeed < 0.0f) {
            // Reached when setValues is 1 and other is pushed out below this box: a rising entity
            // stops rising.
            other->YSpeed = 0.0f;
        }
        return sideY;
    }
    if (sideX == C_NONE)
        return C_NONE;
    other->X = newX;
    if (setValues == 1) {
        float speed = other->XSpeed;
        if (other->Ground)
            speed = other->AngleMode == 2 ? -other->GroundSpeed : other->GroundSpeed;
        // Only speed into this box is stopped: an entity pushed out to the left while moving right
        // loses both XSpeed and GroundSpeed.
        if ((sideX == C_LEFT && speed > 0.0f) || (sideX == C_RIGHT && speed < 0.0f))
            other->XSpeed = other->GroundSpeed = 0.0f;
    }
    return sideX;
}

bool Entity::TopSolidCollideWithObject(Entity* other, int setValues) {
    Hitbox a = HitboxOf(this), b = HitboxOf(other);
    float top = floorf(Y) + a.OffY - a.HalfH;
    float bottom = floorf(Y) + a.OffY + a.HalfH;
    float otherBottom = floorf(other->Y) + b.OffY + b.HalfH;
    if (top > otherBottom)
        return false;
    // If other's bottom one step earlier (Y minus YSpeed) was below this box's bottom, other came
    // from below and passes through.
    if (floorf(other->Y - other->YSpeed) + b.OffY + b.HalfH > bottom)
        return false;
    float left = floorf(X) + a.OffX - a.HalfW, right = floorf(X) + a.OffX + a.HalfW;
    float otherX = floorf(other->X) + b.OffX;
    // An entity moving up is never caught, so it can jump through from underneath.
    if (!(left < otherX + b.HalfW && otherX - b.HalfW < right) || other->YSpeed < 0.0f)
        return false;
    // Snaps other's bottom edge onto this box's top, using the unfloored Y.
    other->Y = Y + a.OffY - a.HalfH - (b.HalfH + b.OffY);
    if (setValues) {
        other->YSpeed = 0.0f;
        Land(other);
    }
    return true;
}
