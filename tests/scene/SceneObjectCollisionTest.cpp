// Entities against entities: the scene's box tests (touch, circle, solid
// box, platform) with the boxes a caller gives, the debug list they fill,
// and the entity hitbox tests. Every answer below was worked out by hand
// from the positions and boxes given.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "scene/Entity.h"
#include "scene/Scene.h"

namespace {

bool SameBox(const CollisionBox& a, const CollisionBox& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

class SceneObjectCollision : public testing::Test {
protected:
    // a sits at (100, 100) in every test of this fixture. Both entities start with
    // TILECOLLISION_DOWN; the case tables then overwrite b's TileCollisions with 1 for upright
    // cases or 2 for upside-down ones, while a keeps the value set here.
    void SetUp() override {
        a.X = a.Y = 100.0f;
        a.TileCollisions = b.TileCollisions = TILECOLLISION_DOWN;
    }
    // ShowHitboxes and the debug list are Scene statics shared by every test, so they are reset
    // here; otherwise a list filled in one test would still be there in the next.
    void TearDown() override {
        Scene::ShowHitboxes = false;
        Scene::DebugHitboxCount = 0;
    }
    // b as a new entity, in its place: entities are not copied.
    void RenewB() {
        // Destroy and rebuild in the same storage so every case starts from a default Entity with
        // OnGround, Angle and GroundVel unset, while &b stays the same address that the debug
        // list's Owner is compared against.
        b.~Entity();
        new (&b) Entity();
    }
    Entity a, b;
};

// ==== solid boxes ================================================================================

// b's 10 x 10 box against a's 20 x 20 box at (100, 100), covering 90..110.
struct BoxCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* What;
    // b's position and velocity before the call.
    float X, Y, VelocityX, VelocityY;
    int TileCollisions;
    bool Hit;
    // Where b should end up and what its velocity should be afterwards.
    float ToX, ToY, EndVelocityX, EndVelocityY;
    // Expected OnGround and Angle; 0x80 is the angle the upside-down landing cases expect.
    int OnGround, Angle;
    float GroundVel;
    int Side;  // as the debug list records it for a
};

// Trace of "falls onto the middle": b at y 87 spans 82..92 and a's top is 90, so b overlaps 2
// vertically, but it needs 15 to leave sideways (95..105 inside 90..110). The shorter push moves b
// up to 85, clears VelocityY, sets OnGround and copies VelocityX 1.5 into GroundVel. At (113, 113)
// both pushes are 2 and the vertical one wins. A shared edge at a's left or top counts as a hit
// with no push; a shared edge at its right (b at 115) or bottom does not.
TEST_F(SceneObjectCollision, SolidBoxesPushOutAlongTheShorterWay) {
    const BoxCase cases[] = {
        {"falls onto the middle", 100, 87, 1.5f, 3, 1, true, 100, 85, 1.5f, 0, 1, 0, 1.5f, C_TOP},
        {"rising from below", 100, 113, 1.5f, -2, 1, true, 100, 115, 1.5f, 0, 0, 0, 0, C_BOTTOM},
        {"upside down from below", 100, 113, 1.5f, -2, 2, true, 100, 115, 1.5f, 0, 1, 0x80, -1.5f, C_BOTTOM},
        {"upside down onto the top", 100, 87, 1.5f, 3, 2, true, 100, 85, 1.5f, 0, 0, 0, 0, C_TOP},
        {"into the right side", 113, 100, -1, 0, 1, true, 115, 100, 0, 0, 0, 0, 0, C_RIGHT},
        {"away from the right side", 113, 100, 1, 0, 1, true, 115, 100, 1, 0, 0, 0, 0, C_RIGHT},
        {"into the left side", 87, 100, 1, 0, 1, true, 85, 100, 0, 0, 0, 0, 0, C_LEFT},
        {"equal pushes go vertical", 113, 113, 0, 0, 1, true, 113, 115, 0, 0, 0, 0, 0, C_BOTTOM},
        {"touching the left side", 85, 100, 0, 0, 1, true, 85, 100, 0, 0, 0, 0, 0, C_LEFT},
        {"touching the top", 100, 85, 0, 0, 1, true, 100, 85, 0, 0, 1, 0, 0, C_TOP},
        {"touching the right side", 115, 100, -1, 0, 1, false, 115, 100, -1, 0, 0, 0, 0, C_NONE},
        {"touching the bottom", 100, 115, 0, -1, 1, false, 100, 115, 0, -1, 0, 0, 0, C_NONE},
        {"far away", 200, 200, 2, 2, 1, false, 200, 200, 2, 2, 0, 0, 0, C_NONE},
    };
    // Boxes are relative to each entity's position, so a covers 90..110 on both axes and b's box
    // is 10 x 10 around b.
    const CollisionBox boxA = {-10, -10, 10, 10}, boxB = {-5, -5, 5, 5};
    // Needed for the call to record anything in the debug list checked below.
    Scene::ShowHitboxes = true;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Renewing b stops OnGround, Angle or GroundVel left by the previous case from leaking
        // into this one.
        RenewB();
        b.X = c.X, b.Y = c.Y, b.VelocityX = c.VelocityX, b.VelocityY = c.VelocityY;
        b.TileCollisions = c.TileCollisions;
        // Emptying the list first makes entries 0 and 1 belong to this call alone.
        Scene::DebugHitboxCount = 0;
        EXPECT_EQ(Scene::CheckObjectCollisionBox(&a, &boxA, &b, &boxB, true), c.Hit);
        EXPECT_EQ(b.X, c.ToX);
        EXPECT_EQ(b.Y, c.ToY);
        EXPECT_EQ(b.VelocityX, c.EndVelocityX);
        EXPECT_EQ(b.VelocityY, c.EndVelocityY);
        EXPECT_EQ(b.OnGround, c.OnGround);
        EXPECT_EQ(b.Angle, c.Angle);
        EXPECT_EQ(b.GroundVel, c.GroundVel);
        // Every call records two entries, a hit or not: index 0 for a, index 1 for b.
        ASSERT_EQ(Scene::DebugHitboxCount, 2);
        // The side is stored as a bit: side s sets bit s - 1 on a's entry, and b's entry gets side
        // 5 - s. So side 1 gives a 1 and b 8, and side 2 gives a 2 and b 4. A miss records 0 on
        // both.
        int sides = c.Side == C_NONE ? 0 : 1 << (c.Side - 1);
        int otherSides = c.Side == C_NONE ? 0 : 1 << (4 - c.Side);
        EXPECT_EQ(Scene::DebugHitboxList[0].CollisionSides, sides);
        EXPECT_EQ(Scene::DebugHitboxList[1].CollisionSides, otherSides);
        EXPECT_EQ(Scene::DebugHitboxList[0].Type, H_TYPE_BOX);
        EXPECT_EQ(Scene::DebugHitboxList[1].Owner, &b);
    }
}

// With setValues false the hit is still reported, but b keeps its place, velocity and OnGround. A
// null entity or null box on either side makes each check return false.
TEST_F(SceneObjectCollision, WithoutSetValuesNothingMoves) {
    const CollisionBox boxA = {-10, -10, 10, 10}, boxB = {-5, -5, 5, 5};
    b.X = 100, b.Y = 87, b.VelocityY = 3;
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&a, &boxA, &b, &boxB, false));
    EXPECT_EQ(b.Y, 87);
    EXPECT_EQ(b.VelocityY, 3);
    EXPECT_EQ(b.OnGround, 0);
    EXPECT_FALSE(Scene::CheckObjectCollisionBox(nullptr, &boxA, &b, &boxB, true));
    EXPECT_FALSE(Scene::CheckObjectCollisionBox(&a, nullptr, &b, &boxB, true));
    EXPECT_FALSE(Scene::CheckObjectCollisionBox(&a, &boxA, nullptr, &boxB, true));
    EXPECT_FALSE(Scene::CheckObjectCollisionTouch(&a, &boxA, &b, nullptr));
    EXPECT_FALSE(Scene::CheckObjectCollisionPlatform(&a, &boxA, &b, nullptr, true));
}

// a's Direction mirrors both boxes, b's too, on copies: the caller's boxes
// are as they were after every call.
TEST_F(SceneObjectCollision, TheFirstEntitysDirectionMirrorsBothBoxes) {
    // Unflipped, wideA spans x 80..104 and b's wideB at 118 spans 116..126, so they miss. With
    // FLIP_X, a's box becomes 96..120 and b's becomes 110..120. That is an overlap of 10, pushed
    // right by 10 to x 128, which is shorter than the 15 needed vertically or the 24 needed to the
    // left. The tall boxes work the same way on y, and FLIP_X leaves them apart because they are
    // symmetric in x.
    const CollisionBox wideA = {-20, -10, 4, 10}, wideB = {-2, -5, 8, 5};
    const CollisionBox tallA = {-10, -20, 10, 4}, tallB = {-5, -2, 5, 8};
    const struct {
        int Direction;
        const CollisionBox *BoxA, *BoxB;
        float X, Y;
        bool Hit;
        float ToX, ToY;
        bool Touch;
    } cases[] = {
        {FLIP_NONE, &wideA, &wideB, 118, 100, false, 118, 100, false},
        {FLIP_X, &wideA, &wideB, 118, 100, true, 128, 100, true},
        {FLIP_XY, &wideA, &wideB, 118, 100, true, 128, 100, true},
        {FLIP_NONE, &tallA, &tallB, 100, 118, false, 100, 118, false},
        {FLIP_Y, &tallA, &tallB, 100, 118, true, 100, 128, true},
        {FLIP_X, &tallA, &tallB, 100, 118, false, 100, 118, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.Direction << " at " << c.X << "," << c.Y);
        // Fresh copies for every case, so SameBox detects any change a call writes into the boxes
        // it is given.
        CollisionBox boxA = *c.BoxA, boxB = *c.BoxB;
        a.Direction = c.Direction;
        b.X = c.X, b.Y = c.Y;
        // Touch runs before Box because the box test moves b, and touch must see the starting
        // position.
        EXPECT_EQ(Scene::CheckObjectCollisionTouch(&a, &boxA, &b, &boxB), c.Touch);
        EXPECT_EQ(Scene::CheckObjectCollisionBox(&a, &boxA, &b, &boxB, true), c.Hit);
        EXPECT_EQ(b.X, c.ToX);
        EXPECT_EQ(b.Y, c.ToY);
        EXPECT_TRUE(SameBox(boxA, *c.BoxA));
        EXPECT_TRUE(SameBox(boxB, *c.BoxB));
    }
}

// ==== touch, circle, platform ====================================================================

TEST_F(SceneObjectCollision, TouchNeedsOverlapNotAnEdge) {
    // Unlike the solid box, touch needs real overlap on every edge: b at x 115 spans 110..120 and
    // only meets a's right edge 110 (false), while at 114.5 it overlaps by 0.5 (true). At 85 it
    // meets the left edge 90 and is also false here.
    const CollisionBox boxA = {-10, -10, 10, 10}, boxB = {-5, -5, 5, 5};
    const struct {
        float X, Y;
        bool Touch;
    } cases[] = {{115, 100, false}, {114.5f, 100, true}, {85, 100, false},  {85.5f, 100, true},
                 {100, 115, false}, {100, 114, true},    {100, 85, false},  {100, 85.5f, true},
                 {115, 115, false}, {114, 114, true},    {300, 100, false}, {100, 100, true}};
    for (const auto& c : cases) {
        b.X = c.X, b.Y = c.Y;
        EXPECT_EQ(Scene::CheckObjectCollisionTouch(&a, &boxA, &b, &boxB), c.Touch) << c.X << "," << c.Y;
    }
}

// The centre distance must be strictly below the sum of the radii: (10, 0) and (6, 8) are exactly
// 10 apart for radii 5 + 5 and miss, (6, 7.9) hits, (3, 4) is 5 apart against 0 + 5.5 and hits,
// and two zero radii at one point miss.
TEST_F(SceneObjectCollision, CirclesMustComeCloserThanTheirRadii) {
    a.X = a.Y = 0;
    const struct {
        float X, Y, RadiusA, RadiusB;
        bool Touch;
    } cases[] = {{10, 0, 5, 5, false}, {9.99f, 0, 5, 5, true}, {6, 8, 5, 5, false},  {6, 7.9f, 5, 5, true},
                 {0, 0, 0, 0, false},  {3, 4, 0, 5.5f, true},  {-3, -4, 2, 3, false}};
    for (const auto& c : cases) {
        b.X = c.X, b.Y = c.Y;
        EXPECT_EQ(Scene::CheckObjectCollisionCircle(&a, c.RadiusA, &b, c.RadiusB), c.Touch) << c.X << "," << c.Y;
    }
}

// A 32 x 8 platform (top 96, bottom 104) catches b's 10 x 20 box.
TEST_F(SceneObjectCollision, PlatformsCatchWhatFallsOntoThem) {
    // b at y 87 spans 77..97, 1 past the platform top 96. It is lifted to 86 so its bottom rests
    // at 96, VelocityY is cleared, OnGround is set and VelocityX 2 becomes GroundVel. Without
    // setValues the position still moves, but velocity and OnGround do not. Upside down, b at 111
    // has its top at 101 and is pushed down to 114, with Angle 0x80 and GroundVel -2; at 113 it is
    // not caught.
    const CollisionBox platform = {-16, -4, 16, 4}, boxB = {-5, -10, 5, 10};
    const struct {
        const char* What;
        float X, Y, VelocityY;
        int TileCollisions;
        bool SetValues, Hit;
        float ToY, EndVelocityY;
        int OnGround, Angle;
        float GroundVel;
    } cases[] = {
        {"falling onto it", 100, 87, 3, 1, true, true, 86, 0, 1, 0, 2},
        {"falling, position only", 100, 87, 3, 1, false, true, 86, 3, 0, 0, 0},
        {"resting on it", 100, 86, 0, 1, true, true, 86, 0, 1, 0, 2},
        {"rising through it", 100, 87, -3, 1, true, false, 87, -3, 0, 0, 0},
        {"already below its bottom", 100, 100, 3, 1, true, false, 100, 3, 0, 0, 0},
        {"beside it", 125, 87, 3, 1, true, false, 87, 3, 0, 0, 0},
        {"upside down under it", 100, 111, -3, 2, true, true, 114, 0, 1, 0x80, -2},
        {"upside down, too far", 100, 113, -3, 2, true, false, 113, -3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Renewed every case because OnGround, Angle and GroundVel are compared and must start
        // unset.
        RenewB();
        b.X = c.X, b.Y = c.Y, b.VelocityX = 2, b.VelocityY = c.VelocityY;
        b.TileCollisions = c.TileCollisions;
        EXPECT_EQ(Scene::CheckObjectCollisionPlatform(&a, &platform, &b, &boxB, c.SetValues), c.Hit);
        EXPECT_EQ(b.Y, c.ToY);
        EXPECT_EQ(b.VelocityY, c.EndVelocityY);
        EXPECT_EQ(b.OnGround, c.OnGround);
        EXPECT_EQ(b.Angle, c.Angle);
        EXPECT_EQ(b.GroundVel, c.GroundVel);
    }
    // Already standing, b keeps its angle and ground speed.
    RenewB();
    // With OnGround already 1, a catch clears VelocityY but leaves the slope angle and ground
    // speed alone.
    b.X = 100, b.Y = 87, b.VelocityY = 1, b.OnGround = 1, b.Angle = 0x10, b.GroundVel = 5;
    EXPECT_TRUE(Scene::CheckObjectCollisionPlatform(&a, &platform, &b, &boxB, true));
    EXPECT_EQ(b.Angle, 0x10);
    EXPECT_EQ(b.GroundVel, 5);
}

// ==== debug list =================================================================================

TEST_F(SceneObjectCollision, TheDebugListKeepsEachBoxOnceAndHolds1024) {
    // Entries are matched by owner and box regardless of type, so the second call returns slot 0
    // again and the count stays 1. FLIP_XY stores the box mirrored: {-3, -4, 5, 6} becomes left
    // -5, top -6, right 3, bottom 4, and so it takes a new slot.
    const CollisionBox box = {-3, -4, 5, 6};
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, FLIP_NONE, &a, &box), 0);
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_PLAT, FLIP_NONE, &a, &box), 0) << "the type is not compared";
    EXPECT_EQ(Scene::DebugHitboxCount, 1);
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, FLIP_XY, &a, &box), 1);
    const DebugHitbox& mirrored = Scene::DebugHitboxList[1];
    EXPECT_EQ(mirrored.Left, -5);
    EXPECT_EQ(mirrored.Top, -6);
    EXPECT_EQ(mirrored.Right, 3);
    EXPECT_EQ(mirrored.Bottom, 4);
    EXPECT_EQ(mirrored.X, 100);
    EXPECT_EQ(mirrored.Owner, &a);
    // a.X moves by one on each call so no entry repeats an earlier one, filling slots 2 up to
    // DEBUG_HITBOX_MAX - 1.
    for (int i = 2; i < DEBUG_HITBOX_MAX; i++) {
        a.X = 100.0f + (float)i;
        ASSERT_EQ(Scene::AddDebugHitbox(H_TYPE_BOX, FLIP_NONE, &a, &box), i);
    }
    a.X = 5000;
    // A full list rejects the new box with -1 and the count stays at the maximum.
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_BOX, FLIP_NONE, &a, &box), -1);
    EXPECT_EQ(Scene::DebugHitboxCount, DEBUG_HITBOX_MAX);

    // Nothing is recorded while hitboxes are not shown.
    Scene::DebugHitboxCount = 0;
    a.X = 100;
    b.X = b.Y = 100;
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&a, &box, &b, &box));
    EXPECT_TRUE(Scene::CheckObjectCollisionCircle(&a, 1, &b, 1));
    EXPECT_EQ(Scene::DebugHitboxCount, 0);
    Scene::ShowHitboxes = true;
    // For a circle, a's entry holds 2 in Left for radius 2.5, and a hit marks both entries with
    // CollisionSides 1.
    EXPECT_TRUE(Scene::CheckObjectCollisionCircle(&a, 2.5f, &b, 1));
    ASSERT_EQ(Scene::DebugHitboxCount, 2);
    EXPECT_EQ(Scene::DebugHitboxList[0].Type, H_TYPE_CIRCLE);
    EXPECT_EQ(Scene::DebugHitboxList[0].Left, 2);
    EXPECT_EQ(Scene::DebugHitboxList[0].CollisionSides, 1);
    EXPECT_EQ(Scene::DebugHitboxList[1].CollisionSides, 1);
}

// ==== entity hitboxes ============================================================================

class EntityCollision : public testing::Test {
protected:
    // Here a's box is 20 x 20 around (100, 100), covering 90..110, and b's is 10 x 10; these use
    // the entity's own hitbox fields, not boxes passed in.
    void SetUp() override {
        a.X = a.Y = 100.0f;
        a.HitboxW = a.HitboxH = 20.0f;
        b.HitboxW = b.HitboxH = 10.0f;
    }
    Entity a, b;
};

// b 20 wide at x 120 spans 110..130 and shares a's edge at 110, which counts. At 121 there is a
// gap. At 120.9 the centre is floored to 120, so the edge is shared again.
TEST_F(EntityCollision, HitboxesCollideEdgesIncluded) {
    b.HitboxW = 20;
    b.X = 120, b.Y = 100;
    EXPECT_TRUE(a.CollideWithObject(&b)) << "a shared edge";
    b.X = 121;
    EXPECT_FALSE(a.CollideWithObject(&b));
    b.X = 120.9f;
    EXPECT_TRUE(a.CollideWithObject(&b)) << "centres are floored";
    // An offset of 10 moves a's box right; FlipFlag bit 0 moves it left.
    b.HitboxW = 10, b.X = 125;
    a.HitboxOffX = 10;
    EXPECT_TRUE(a.CollideWithObject(&b));
    a.FlipFlag = 1;
    EXPECT_FALSE(a.CollideWithObject(&b));
    b.X = 75;
    EXPECT_TRUE(a.CollideWithObject(&b));
    a.FlipFlag = 2;
    EXPECT_FALSE(a.CollideWithObject(&b));
}

// The return value is the side of a that b hit, C_NONE on a miss. Even with SetValues 0 the
// position is corrected; only speeds and Ground stay. Speed toward the hit side is zeroed and
// speed away is kept. On the ground with AngleMode 2, though, an XSpeed of 3 into the right side
// is stopped and GroundSpeed is cleared too.
TEST_F(EntityCollision, SolidHitboxesPushOutAndStop) {
    const struct {
        const char* What;
        float X, Y, XSpeed, YSpeed;
        int Ground, AngleMode;
        float GroundSpeed;
        int SetValues, Side;
        float ToX, ToY, EndXSpeed, EndYSpeed;
        int EndGround;
        float EndGroundSpeed;
    } cases[] = {
        {"lands on top", 100, 87, 1.5f, 3, 0, 0, 0, 1, C_TOP, 100, 85, 1.5f, 0, 1, 1.5f},
        {"on top, position only", 100, 87, 1.5f, 3, 0, 0, 0, 0, C_TOP, 100, 85, 1.5f, 3, 0, 0},
        {"hits the bottom", 100, 113, 0, -2, 0, 0, 0, 1, C_BOTTOM, 100, 115, 0, 0, 0, 0},
        {"runs into the right", 113, 100, -1, 0, 0, 0, 0, 1, C_RIGHT, 115, 100, 0, 0, 0, 0},
        {"leaves the right", 113, 100, 1, 0, 0, 0, 0, 1, C_RIGHT, 115, 100, 1, 0, 0, 0},
        {"runs upside down into the right", 113, 100, 3, 0, 1, 2, 1, 1, C_RIGHT, 115, 100, 0, 0, 1, 0},
        {"runs into the left", 87, 100, 1, 0, 0, 0, 0, 1, C_LEFT, 85, 100, 0, 0, 0, 0},
        {"far away", 300, 100, 1, 1, 0, 0, 0, 1, C_NONE, 300, 100, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // b is not renewed between cases; every field that is compared is set here, so earlier
        // cases cannot change the result.
        b.X = c.X, b.Y = c.Y, b.XSpeed = c.XSpeed, b.YSpeed = c.YSpeed;
        b.Ground = c.Ground, b.AngleMode = c.AngleMode, b.GroundSpeed = c.GroundSpeed;
        EXPECT_EQ(a.SolidCollideWithObject(&b, c.SetValues), c.Side);
        EXPECT_EQ(b.X, c.ToX);
        EXPECT_EQ(b.Y, c.ToY);
        EXPECT_EQ(b.XSpeed, c.EndXSpeed);
        EXPECT_EQ(b.YSpeed, c.EndYSpeed);
        EXPECT_EQ(b.Ground, c.EndGround);
        EXPECT_EQ(b.GroundSpeed, c.EndGroundSpeed);
    }
}

// a is a 32 x 8 ledge (top 96, bottom 104); b is 10 x 20.
TEST_F(EntityCollision, TopSolidHitboxesCatchWhatComesFromAbove) {
    // The ledge spans x 84..116 and y 96..104. b at y 87 spans 77..97, so it lands at 86 with
    // YSpeed 0, Ground 1 and XSpeed 2 copied into GroundSpeed.
    a.HitboxW = 32, a.HitboxH = 8;
    b.HitboxH = 20;
    b.X = 100, b.Y = 87, b.YSpeed = 3, b.XSpeed = 2;
    EXPECT_TRUE(a.TopSolidCollideWithObject(&b, 1));
    EXPECT_EQ(b.Y, 86);
    EXPECT_EQ(b.YSpeed, 0);
    EXPECT_EQ(b.Ground, 1);
    EXPECT_EQ(b.GroundSpeed, 2);

    // Ground is still 1 from the landing above, which is why Angle and GroundSpeed survive this
    // catch.
    b.Y = 87, b.YSpeed = 3, b.Angle = 0x20, b.GroundSpeed = 7;
    EXPECT_TRUE(a.TopSolidCollideWithObject(&b, 5)) << "already on the ground";
    EXPECT_EQ(b.Angle, 0x20);
    EXPECT_EQ(b.GroundSpeed, 7);
    EXPECT_EQ(b.YSpeed, 0);

    b.Y = 87, b.YSpeed = -1;
    EXPECT_FALSE(a.TopSolidCollideWithObject(&b, 1)) << "rising";
    b.Y = 100, b.YSpeed = 3;
    EXPECT_FALSE(a.TopSolidCollideWithObject(&b, 1)) << "it was already below the ledge";
    b.Y = 80, b.YSpeed = 3;
    EXPECT_FALSE(a.TopSolidCollideWithObject(&b, 1)) << "still above";
    // At x 121, b spans 116..126 and only meets the ledge's right edge at 116, which is not a
    // catch.
    b.X = 121, b.Y = 87;
    EXPECT_FALSE(a.TopSolidCollideWithObject(&b, 1)) << "beside it";
}

// b must lie inside a with a margin on the right: at x 105, b spans 100..110 and its right edge
// meets a's at 110, which fails, while at 95 (90..100) the left edges may meet. A width of 0 never
// passes.
TEST_F(EntityCollision, BasicCollisionWantsTheOtherBoxInside) {
    b.X = 100, b.Y = 100;
    EXPECT_TRUE(a.BasicCollideWithObject(&b));
    b.X = 105;
    EXPECT_FALSE(a.BasicCollideWithObject(&b)) << "the right edges meet";
    b.X = 95;
    EXPECT_TRUE(a.BasicCollideWithObject(&b)) << "the left edges may meet";
    b.X = 100, b.HitboxW = 0;
    EXPECT_FALSE(a.BasicCollideWithObject(&b));
}

}  // namespace
