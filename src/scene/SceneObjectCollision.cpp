/*
 * Tests pairs of entities for contact: overlapping boxes, circles, solid boxes that push the
 * second entity out, and one-way platforms. Each box test mirrors both boxes by the first entity's
 * Direction and places them as floats at their entities' positions. The solid-box test works out a
 * horizontal and a vertical push from the same unmoved positions and applies the smaller only when
 * setValues is set. While ShowHitboxes is on, each test records both boxes in the capped debug
 * list and marks side bits on contact.
 */
#include "Prelude.h"

#include "scene/Scene.h"

#include "core/math/Math.h"
#include "scene/Entity.h"

namespace {

int32_t Negated(int32_t value) {
    // Negates through unsigned arithmetic, which wraps instead of overflowing; 5 gives -5.
    return (int32_t)(0u - (uint32_t)value);
}

// The box as the first entity's Direction turns it. The tests work on
// copies: the caller's boxes are never written, however a test ends.
CollisionBox Mirrored(const CollisionBox& box, int direction) {
    CollisionBox out = box;
    // A flip swaps the opposite edges and negates them: Left -8, Right 4 becomes Left -4, Right 8.
    if (direction & FLIP_X) {
        out.Left = Negated(box.Right);
        out.Right = Negated(box.Left);
    }
    if (direction & FLIP_Y) {
        out.Top = Negated(box.Bottom);
        out.Bottom = Negated(box.Top);
    }
    return out;
}

// A box in scene pixels, as floats, at its entity's position.
struct PlacedBox {
    float Left;
    float Top;
    float Right;
    float Bottom;
    // The box's own centre offsets, (Left + Right) / 2 and (Top + Bottom) / 2
    // in integers.
    float MidX;
    float MidY;
};

PlacedBox Place(const Entity* entity, const CollisionBox& box) {
    // The sums are taken in 64 bits so two large int32 edges cannot overflow; the division
    // truncates toward zero, so Left -3, Right 0 gives -1.
    int64_t midX = ((int64_t)box.Left + box.Right) / 2, midY = ((int64_t)box.Top + box.Bottom) / 2;
    return {entity->X + (float)box.Left,   entity->Y + (float)box.Top, entity->X + (float)box.Right,
            entity->Y + (float)box.Bottom, entity->X + (float)midX,    entity->Y + (float)midY};
}

void MarkSide(int entry, int bit) {
    // An entry of -1 means the debug list was full, and nothing is marked.
    if (entry >= 0)
        Scene::DebugHitboxList[entry].CollisionSides |= 1 << bit;
}

// Both boxes of a pairwise test recorded for debug drawing, their entries
// marked (bits for the first and the second) when they met.
void RecordPair(int type, Entity* e1, const CollisionBox* b1, Entity* e2, const CollisionBox* b2, bool met,
                int bit1, int bit2) {
    if (!Scene::ShowHitboxes)
        return;
    // Both boxes are drawn mirrored by the first entity's direction, as the tests compute them.
    int direction = e1->Direction;
    int entry1 = Scene::AddDebugHitbox(type, direction, e1, b1);
    int entry2 = Scene::AddDebugHitbox(type, direction, e2, b2);
    if (!met)
        return;
    MarkSide(entry1, bit1);
    MarkSide(entry2, bit2);
}

// ==== solid boxes ================================================================================

struct BoxPush {
    int Side = C_NONE;
    float To = 0.0f;  // the pushed coordinate
};

// The same boxes with the axes swapped, so that one push serves both.
PlacedBox Transposed(const PlacedBox& p) {
    return {p.Top, p.Left, p.Bottom, p.Right, p.MidY, p.MidX};
}

CollisionBox Transposed(const CollisionBox& box) {
    return {box.Top, box.Left, box.Bottom, box.Right};
}

// Along x: with e2's box shrunk by 1 at top and bottom, the side of box1 it
// meets left (lowSide) or right (highSide) of box1's centre, where e2 is at
// x2; touching on the low side counts.
BoxPush PushAlongX(float x2, const PlacedBox& p1, const PlacedBox& p2, const CollisionBox& b2, int lowSide,
                   int highSide) {
    BoxPush push;
    // The vertical overlap needs more than one pixel on each side: with p1.Top 0 and p2.Bottom 1,
    // 0 > 0 fails and there is no push.
    if (!(p2.Bottom - 1 > p1.Top && p1.Bottom > p2.Top + 1))
        return push;
    // The side comes from box1's centre against e2's position, not against p2's centre.
    if (p1.MidX < x2) {
        if (p1.Right > p2.Left)
            push = {highSide, p1.Right - (float)b2.Left};
    }
    else if (p2.Right >= p1.Left) {
        // Puts e2's box Right on box1's Left: p1.Left 50 and b2.Right 8 give X 42.
        push = {lowSide, p1.Left - (float)b2.Right};
    }
    return push;
}

BoxPush HorizontalPush(const Entity* e2, const PlacedBox& p1, const PlacedBox& p2, const CollisionBox& b2) {
    return PushAlongX(e2->X, p1, p2, b2, C_LEFT, C_RIGHT);
}

BoxPush VerticalPush(const Entity* e2, const PlacedBox& p1, const PlacedBox& p2, const CollisionBox& b2) {
    return PushAlongX(e2->Y, Transposed(p1), Transposed(p2), Transposed(b2), C_TOP, C_BOTTOM);
}

void LandOnTop(Entity* e2) {
    float vy = e2->VelocityY;
    if (vy > 0.0f)
        e2->VelocityY = 0.0f;
    // Grounds e2 only if it is upright, not already grounded and was not moving up, with its
    // ground speed taken from VelocityX.
    if (e2->TileCollisions != TILECOLLISION_UP && !e2->OnGround && vy >= 0.0f) {
        e2->Angle = 0;
        e2->OnGround = 1;
        e2->GroundVel = e2->VelocityX;
    }
}

void LandBelow(Entity* e2) {
    float vy = e2->VelocityY;
    if (vy < 0.0f)
        e2->VelocityY = 0.0f;
    // The upside-down mirror of LandOnTop, so the roof angle 0x80 is used and the ground speed has
    // its sign flipped.
    if (e2->TileCollisions == TILECOLLISION_UP && !e2->OnGround && vy <= 0.0f) {
        e2->Angle = 0x80;
        e2->OnGround = 1;
        e2->GroundVel = -e2->VelocityX;
    }
}

// Stops e2 when it was moving into e1's side.
void StopAgainstSide(Entity* e2, int side) {
    float speed = e2->VelocityX;
    // On the ground the speed is GroundVel, with its sign flipped in roof mode so that it is
    // measured along world x.
    if (e2->OnGround)
        speed = e2->CollisionMode == CMODE_ROOF ? -e2->GroundVel : e2->GroundVel;
    // C_LEFT places e2 left of box1, so only a rightward speed is stopped, and C_RIGHT the
    // reverse.
    if ((side == C_LEFT && speed > 0.0f) || (side == C_RIGHT && speed < 0.0f)) {
        e2->VelocityX = 0.0f;
        e2->GroundVel = 0.0f;
    }
}

void ApplyPush(Entity* e2, const BoxPush& push) {
    switch (push.Side) {
    case C_TOP:
        e2->Y = push.To;
        LandOnTop(e2);
        break;
    case C_BOTTOM:
        e2->Y = push.To;
        LandBelow(e2);
        break;
    // C_LEFT and C_RIGHT land here. C_NONE never does, because the callers apply only real pushes.
    default:
        e2->X = push.To;
        StopAgainstSide(e2, push.Side);
        break;
    }
}

// The smaller push wins; equal pushes resolve vertically.
BoxPush ChoosePush(const Entity* e2, const BoxPush& horizontal, const BoxPush& vertical) {
    if (horizontal.Side == C_NONE)
        return vertical;
    if (vertical.Side == C_NONE)
        return horizontal;
    // Compares squared moves from e2's position: a vertical move of 3 against a horizontal one of
    // 5 picks vertical.
    float dy = vertical.To - e2->Y, dx = horizontal.To - e2->X;
    return dy * dy <= dx * dx ? vertical : horizontal;
}

}  // namespace

// ==== debug list =================================================================================

int Scene::AddDebugHitbox(int type, int direction, Entity* entity, const CollisionBox* hitbox) {
    CollisionBox box = Mirrored(*hitbox, direction);
    int32_t x = Math::ToInt32(entity->X), y = Math::ToInt32(entity->Y);
    for (int i = 0; i < DebugHitboxCount; i++) {
        const DebugHitbox& entry = DebugHitboxList[i];
        // Entries match on owner, integer position and mirrored box, not on type. Repeated tests
        // on a box within a list therefore share one entry, which keeps its first type and gathers
        // side bits.
        if (entry.Owner == entity && entry.X == x && entry.Y == y && entry.Left == box.Left &&
            entry.Top == box.Top && entry.Right == box.Right && entry.Bottom == box.Bottom)
            return i;
    }
    // The full list returns -1, which MarkSide ignores.
    if (DebugHitboxCount >= DEBUG_HITBOX_MAX)
        return -1;
    DebugHitboxList[DebugHitboxCount] = {type, 0, entity, box.Left, box.Top, box.Right, box.Bottom, x, y};
    return DebugHitboxCount++;
}

// ==== pairwise tests =============================================================================

bool Scene::CheckObjectCollisionTouch(Entity* thisEntity, const CollisionBox* thisHitbox, Entity* otherEntity,
                                      const CollisionBox* otherHitbox) {
    if (!thisEntity || !thisHitbox || !otherEntity || !otherHitbox)
        return false;
    int direction = thisEntity->Direction;
    PlacedBox p1 = Place(thisEntity, Mirrored(*thisHitbox, direction));
    PlacedBox p2 = Place(otherEntity, Mirrored(*otherHitbox, direction));
    // Strict comparisons: boxes whose edges only touch do not meet.
    bool touch = p2.Right > p1.Left && p1.Right > p2.Left && p2.Bottom > p1.Top && p1.Bottom > p2.Top;
    RecordPair(H_TYPE_TOUCH, thisEntity, thisHitbox, otherEntity, otherHitbox, touch, 0, 0);
    return touch;
}

bool Scene::CheckObjectCollisionCircle(Entity* thisEntity, float thisRadius, Entity* otherEntity,
                                       float otherRadius) {
    float dx = thisEntity->X - otherEntity->X, dy = thisEntity->Y - otherEntity->Y;
    float reach = thisRadius + otherRadius;
    // Strict too: radii 3 and 4 with the entities 7 apart give 49 > 49, which is false.
    bool touch = reach * reach > dx * dx + dy * dy;
    if (ShowHitboxes) {
        // The radius is kept in Left, and FLIP_NONE leaves it unmirrored.
        CollisionBox thisBox = {Math::ToInt32(thisRadius), 0, 0, 0};
        CollisionBox otherBox = {Math::ToInt32(otherRadius), 0, 0, 0};
        int entry1 = AddDebugHitbox(H_TYPE_CIRCLE, FLIP_NONE, thisEntity, &thisBox);
        int entry2 = AddDebugHitbox(H_TYPE_CIRCLE, FLIP_NONE, otherEntity, &otherBox);
        if (touch) {
            MarkSide(entry1, 0);
            MarkSide(entry2, 0);
        }
    }
    return touch;
}

bool Scene::CheckObjectCollisionBox(Entity* thisEntity, const CollisionBox* thisHitbox, Entity* otherEntity,
                                    const CollisionBox* otherHitbox, bool setValues) {
    if (!thisEntity || !thisHitbox || !otherEntity || !otherHitbox)
        return false;
    int direction = thisEntity->Direction;
    CollisionBox b1 = Mirrored(*thisHitbox, direction), b2 = Mirrored(*otherHitbox, direction);
    PlacedBox p1 = Place(thisEntity, b1), p2 = Place(otherEntity, b2);
    BoxPush push =
        ChoosePush(otherEntity, HorizontalPush(otherEntity, p1, p2, b2), VerticalPush(otherEntity, p1, p2, b2));
    if (push.Side != C_NONE && setValues)
        ApplyPush(otherEntity, push);
    // When nothing met, the bit arguments (C_NONE - 1 among them) go unused, since RecordPair
    // marks only on contact.
    RecordPair(H_TYPE_BOX, thisEntity, thisHitbox, otherEntity, otherHitbox, push.Side != C_NONE, push.Side - 1,
               4 - push.Side);
    return push.Side != C_NONE;
}

// The position is set on contact whether or not setValues is.
bool Scene::CheckObjectCollisionPlatform(Entity* thisEntity, const CollisionBox* thisHitbox, Entity* otherEntity,
                                         const CollisionBox* otherHitbox, bool setValues) {
    if (!thisEntity || !thisHitbox || !otherEntity || !otherHitbox)
        return false;
    int direction = thisEntity->Direction;
    CollisionBox b1 = Mirrored(*thisHitbox, direction), b2 = Mirrored(*otherHitbox, direction);
    PlacedBox p1 = Place(thisEntity, b1), p2 = Place(otherEntity, b2);
    float y2 = otherEntity->Y, vy2 = otherEntity->VelocityY;
    bool across = p2.Right > p1.Left && p1.Right > p2.Left;
    bool upsideDown = otherEntity->TileCollisions == TILECOLLISION_UP;
    bool contact;
    if (upsideDown)
        contact =
            across && vy2 <= 0.0f && p1.Top <= y2 - (float)b2.Bottom && p1.Bottom >= y2 - vy2 - (float)b2.Bottom;
    else
        contact = across && vy2 >= 0.0f && p1.Top <= p2.Bottom && p1.Bottom >= y2 - vy2 + (float)b2.Bottom;
    if (contact) {
        // Continuing the example, Y becomes 100 - 4 = 96, standing on the platform; upside down,
        // e2 hangs under box1's bottom instead.
        otherEntity->Y = upsideDown ? p1.Bottom + (float)b2.Bottom : p1.Top - (float)b2.Bottom;
        if (setValues) {
            otherEntity->VelocityY = 0.0f;
            if (!otherEntity->OnGround) {
                otherEntity->Angle = upsideDown ? 0x80 : 0;
                otherEntity->OnGround = 1;
                otherEntity->GroundVel = upsideDown ? -otherEntity->VelocityX : otherEntity->VelocityX;
            }
        }
    }
    // The side bits swap when upside down, because e2 then meets box1 from below.
    RecordPair(H_TYPE_PLAT, thisEntity, thisHitbox, otherEntity, otherHitbox, contact, upsideDown ? 3 : 0,
               upsideDown ? 0 : 3);
    return contact;
}
