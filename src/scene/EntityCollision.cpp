#include "Prelude.h"

#include "scene/Entity.h"

#include <cmath>

#include "core/math/Math.h"
#include "scene/CollisionTypes.h"

namespace {

// The hitbox offset, mirrored on the axes FlipFlag turns.
float OffsetX(const Entity* e) {
    return e->FlipFlag & 1 ? -e->HitboxOffX : e->HitboxOffX;
}

float OffsetY(const Entity* e) {
    return e->FlipFlag & 2 ? -e->HitboxOffY : e->HitboxOffY;
}

// A hitbox in whole pixels, truncated toward zero, relative to its entity;
// held in 64 bits so that no sum of positions and extents overflows.
struct WholeBox {
    int64_t X, Y;
    int64_t Left, Top, Right, Bottom;
};

WholeBox MakeWholeBox(const Entity* e) {
    float ox = OffsetX(e), oy = OffsetY(e), halfW = e->HitboxW / 2.0f, halfH = e->HitboxH / 2.0f;
    return {Math::ToInt32(e->X),       Math::ToInt32(e->Y),       Math::ToInt32(ox - halfW),
            Math::ToInt32(oy - halfH), Math::ToInt32(ox + halfW), Math::ToInt32(oy + halfH)};
}

struct SolidPush {
    int Side = C_NONE;
    float To = 0.0f;
};

SolidPush SolidHorizontal(const Entity* self, const WholeBox& a, const WholeBox& b) {
    SolidPush push;
    if (!(b.Y + b.Bottom - 1 > a.Y + a.Top && a.Y + a.Bottom > b.Y + b.Top + 1))
        return push;
    if ((a.Left + a.Right + 2 * a.X) >> 1 < b.X) {
        if (a.X + a.Right > b.X + b.Left)
            push = {C_RIGHT, self->X + (float)(a.Right - b.Left)};
    }
    else if (b.X + b.Right >= a.X + a.Left) {
        push = {C_LEFT, self->X + (float)(a.Left - b.Right)};
    }
    return push;
}

SolidPush SolidVertical(const Entity* self, const WholeBox& a, const WholeBox& b) {
    SolidPush push;
    if (!(a.X + a.Left < b.X + b.Right - 1 && b.X + b.Left + 1 < a.X + a.Right))
        return push;
    if (b.Y < (a.Top + a.Bottom + 2 * a.Y) >> 1) {
        if (a.Y + a.Top <= b.Y + b.Bottom)
            push = {C_TOP, (float)Math::ToInt32(self->Y + (float)(a.Top - b.Bottom))};
    }
    else if (b.Y + b.Top < a.Y + a.Bottom) {
        push = {C_BOTTOM, (float)Math::ToInt32(self->Y + (float)(a.Bottom - b.Top))};
    }
    return push;
}

void SolidLandOnTop(Entity* other) {
    if (other->YSpeed > 0.0f)
        other->YSpeed = 0.0f;
    if (!other->Ground && other->YSpeed == 0.0f) {
        other->Ground = 1;
        other->Angle = 0;
        other->GroundSpeed = other->XSpeed;
    }
}

void SolidStopAgainstSide(Entity* other, int side) {
    float speed = other->XSpeed;
    if (other->Ground)
        speed = other->AngleMode == 2 ? -other->GroundSpeed : other->GroundSpeed;
    if ((side == C_LEFT && speed > 0.0f) || (side == C_RIGHT && speed < 0.0f)) {
        other->XSpeed = 0.0f;
        other->GroundSpeed = 0.0f;
    }
}

}  // namespace

// Boxes centred on the floored position plus offset; touching edges count.
bool Entity::CollideWithObject(Entity* other) {
    float cx1 = std::floor(X + OffsetX(this)), cy1 = std::floor(Y + OffsetY(this));
    float cx2 = std::floor(other->X + OffsetX(other)), cy2 = std::floor(other->Y + OffsetY(other));
    float hw1 = HitboxW / 2.0f, hh1 = HitboxH / 2.0f, hw2 = other->HitboxW / 2.0f, hh2 = other->HitboxH / 2.0f;
    return cy2 - hh2 <= cy1 + hh1 && cy1 - hh1 <= cy2 + hh2 && cx2 - hw2 <= cx1 + hw1 && cx1 - hw1 <= cx2 + hw2;
}

// The vertical push wins when it is not longer than the horizontal one.
int Entity::SolidCollideWithObject(Entity* other, int setValues) {
    WholeBox a = MakeWholeBox(this), b = MakeWholeBox(other);
    SolidPush horizontal = SolidHorizontal(this, a, b), vertical = SolidVertical(this, a, b);
    bool useVertical = vertical.Side != C_NONE;
    if (useVertical && horizontal.Side != C_NONE) {
        float dy = vertical.To - other->Y, dx = horizontal.To - other->X;
        useVertical = dy * dy <= dx * dx;
    }
    if (useVertical) {
        other->Y = vertical.To;
        if (setValues == 1 && vertical.Side == C_TOP)
            SolidLandOnTop(other);
        if (setValues == 1 && vertical.Side == C_BOTTOM && other->YSpeed < 0.0f)
            other->YSpeed = 0.0f;
        return vertical.Side;
    }
    if (horizontal.Side == C_NONE)
        return C_NONE;
    other->X = horizontal.To;
    if (setValues == 1)
        SolidStopAgainstSide(other, horizontal.Side);
    return horizontal.Side;
}

// Lands other on this hitbox when its bottom reached this top from above
// during the last frame and it is not rising.
bool Entity::TopSolidCollideWithObject(Entity* other, int setValues) {
    float oy1 = OffsetY(this), oy2 = OffsetY(other), ox1 = OffsetX(this), ox2 = OffsetX(other);
    float halfH1 = HitboxH / 2.0f, halfH2 = other->HitboxH / 2.0f;
    float halfW1 = HitboxW / 2.0f, halfW2 = other->HitboxW / 2.0f;
    float thisY = std::floor(Y), otherY = std::floor(other->Y);
    if (thisY + oy1 - halfH1 > otherY + oy2 + halfH2)
        return false;
    if (std::floor(other->Y - other->YSpeed) + oy2 + halfH2 > thisY + oy1 + halfH1)
        return false;
    float thisX = std::floor(X), otherX = std::floor(other->X);
    if (!(thisX + ox1 - halfW1 < otherX + ox2 + halfW2 && otherX + ox2 - halfW2 < thisX + ox1 + halfW1))
        return false;
    if (other->YSpeed < 0.0f)
        return false;
    other->Y = Y + oy1 - halfH1 - (halfH2 + oy2);
    if (setValues) {
        other->YSpeed = 0.0f;
        if (!other->Ground) {
            other->Ground = 1;
            other->Angle = 0;
            other->GroundSpeed = other->XSpeed;
        }
    }
    return true;
}

bool Entity::BasicCollideWithObject(Entity* other) {
    if (other->HitboxW == 0.0f || other->HitboxH == 0.0f)
        return false;
    float cx1 = X + HitboxOffX, cy1 = Y + HitboxOffY, cx2 = other->X + other->HitboxOffX,
          cy2 = other->Y + other->HitboxOffY;
    float hw1 = HitboxW / 2.0f, hh1 = HitboxH / 2.0f, hw2 = other->HitboxW / 2.0f, hh2 = other->HitboxH / 2.0f;
    return cx1 - hw1 <= cx2 - hw2 && cy1 - hh1 <= cy2 - hh2 && cx2 + hw2 < cx1 + hw1 && cy2 + hh2 < cy1 + hh1;
}
