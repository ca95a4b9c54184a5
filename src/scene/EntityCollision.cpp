#include "Prelude.h"

#include "scene/Entity.h"

// Unlike the other hitbox tests this one ignores FlipFlag, and a hitbox of
// no width or height is inside nothing.
bool Entity::BasicCollideWithObject(Entity* other) {
    if (other->HitboxW == 0.0f || other->HitboxH == 0.0f)
        return false;
    float cx1 = X + HitboxOffX, cy1 = Y + HitboxOffY, cx2 = other->X + other->HitboxOffX,
          cy2 = other->Y + other->HitboxOffY;
    float hw1 = HitboxW / 2.0f, hh1 = HitboxH / 2.0f, hw2 = other->HitboxW / 2.0f, hh2 = other->HitboxH / 2.0f;
    return cx1 - hw1 <= cx2 - hw2 && cy1 - hh1 <= cy2 - hh2 && cx2 + hw2 < cx1 + hw1 && cy2 + hh2 < cy1 + hh1;
}
