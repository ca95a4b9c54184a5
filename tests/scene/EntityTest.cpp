// Entity defaults, the order of its event slots, motion, sprite animation
// stepping and copying.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "render/ISprite.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"

namespace {

TEST(Entity, StartsWithTheSpawnDefaults) {
    Entity e;
// Each field is read as a double, so fields of mixed types fit in one table. Its name is turned
// into text for the failure message.
#define FIELD(name, want) {#name, (double)e.name, want}
    const struct {
        const char* Name;
        double Value, Want;
    } fields[] = {
        FIELD(Active, 1),
        FIELD(Pauseable, 1),
        FIELD(Interactable, 1),
        FIELD(Persistence, Persistence_NONE),
        FIELD(Activity, ACTIVE_BOUNDS),
        FIELD(OnScreen, 1),
        FIELD(Visible, 1),
        FIELD(ViewRenderFlag, -1),
        FIELD(ScaleX, 1),
        FIELD(ScaleY, 1),
        FIELD(Alpha, 1),
        FIELD(Priority, 0),
        FIELD(PriorityListIndex, -1),
        FIELD(PriorityOld, -1),
        FIELD(Sprite, -1),
        FIELD(CurrentAnimation, -1),
        FIELD(CurrentFrame, -1),
        FIELD(AnimationSpeedMult, 1),
        FIELD(AutoAnimate, 1),
        FIELD(TileCollisions, TILECOLLISION_NONE),
        FIELD(CollisionMode, CMODE_FLOOR),
        FIELD(SlotID, -1),
        FIELD(Removed, 0),
    };
#undef FIELD
    for (const auto& field : fields)
        EXPECT_EQ(field.Value, field.Want) << field.Name;
    // A new entity belongs to no class list and links to no next entity.
    EXPECT_EQ(e.List, nullptr);
    EXPECT_EQ(e.NextEntity, nullptr);
}

// The slot of a virtual function in the vtable, from the Itanium C++ ABI's
// member-function pointer (the vtable offset plus one).
template <typename F>
long Slot(F function) {
    // Holds the two words of an Itanium member-function pointer. For a virtual function, Pointer
    // is the byte offset into the vtable plus one, and Adjust is the this-pointer adjustment.
    struct {
        uintptr_t Pointer;
        ptrdiff_t Adjust;
    } raw;
    // The test will not build where member-function pointers are not exactly these two words.
    static_assert(sizeof(raw) == sizeof(function), "Itanium member-function pointer");
    memcpy(&raw, &function, sizeof raw);
    // Example on a 64-bit target: a function in slot 2 sits at byte offset 16, so Pointer is 17,
    // and (17 - 1) / 8 gives 2.
    return (long)((raw.Pointer - 1) / sizeof(void*));
}

// Itanium puts the complete-object and deleting destructors in slots 0 and 1. The fifteen events
// must therefore fill slots 2 to 16 in exactly this order.
TEST(Entity, EventSlotsFollowTheTwoDestructors) {
    const struct {
        const char* Name;
        long Slot;
    } events[] = {
        {"Initialize", Slot(&Entity::Initialize)},
        {"Create", Slot(&Entity::Create)},
        {"PostCreate", Slot(&Entity::PostCreate)},
        {"UpdateEarly", Slot(&Entity::UpdateEarly)},
        {"Update", Slot(&Entity::Update)},
        {"UpdateLate", Slot(&Entity::UpdateLate)},
        {"OnAnimationFinish", Slot(&Entity::OnAnimationFinish)},
        {"OnSceneLoad", Slot(&Entity::OnSceneLoad)},
        {"OnSceneRestart", Slot(&Entity::OnSceneRestart)},
        {"GameStart", Slot(&Entity::GameStart)},
        {"RenderEarly", Slot(&Entity::RenderEarly)},
        {"Render", Slot(&Entity::Render)},
        {"RenderLate", Slot(&Entity::RenderLate)},
        {"Remove", Slot(&Entity::Remove)},
        {"Dispose", Slot(&Entity::Dispose)},
    };
    // The event at table position i is expected in slot i + 2.
    for (long i = 0; i < (long)(sizeof events / sizeof events[0]); i++)
        EXPECT_EQ(events[i].Slot, i + 2) << events[i].Name;
}

TEST(Entity, ApplyMotionAddsGravityBeforeMoving) {
    Entity e;
    e.X = 5;
    e.XSpeed = -2;
    e.Y = 10;
    e.Gravity = 1;
    // Gravity 1 is added to YSpeed before moving, so Y moves by the new speed: 10 + 1 = 11. X
    // moves by XSpeed: 5 - 2 = 3.
    e.ApplyMotion();
    EXPECT_EQ(e.YSpeed, 1.0f);
    EXPECT_EQ(e.Y, 11.0f);
    EXPECT_EQ(e.X, 3.0f);
    // With these values, ApplyPhysics does not move X a second time.
    e.ApplyPhysics();
    EXPECT_EQ(e.X, 3.0f);
}

// ==== animation ====

// Counts animation ends and can drop its sprite in the handler.
class Animated : public Entity {
public:
    // Counts calls to OnAnimationFinish.
    int Finished = 0;
    // When set, the finish handler clears Sprite to -1.
    bool DropSprite = false;
    void OnAnimationFinish() override {
        Finished++;
        if (DropSprite)
            Sprite = -1;
    }
};

class EntityAnimation : public testing::Test {
protected:
    // The sprite is owned through its SpriteList entry and is deleted in TearDown.
    ISprite* sprite = new ISprite();
    Animated e;

    // Animation 0 "walk": speed 5, loops to frame 1, durations 4, 6, 8.
    // Animation 1 "still": speed 3, durations 0, 0.
    void SetUp() override {
        sprite->AddAnimation("walk", 5, 1);
        for (int duration : {4, 6, 8})
            sprite->AddFrame(0, duration);
        sprite->AddAnimation("still", 3, 0);
        sprite->AddFrame(1, 0);
        sprite->AddFrame(1, 0);
        ResourceType* entry = new ResourceType();
        entry->AsSprite = sprite;
        // Entities refer to sprites by their index in Scene::SpriteList, so this sprite is index
        // 0.
        Scene::SpriteList.push_back(entry);
        e.Sprite = 0;
    }
    void TearDown() override {
        // Deletes each sprite and its entry, so the next test starts with an empty shared list.
        for (ResourceType* entry : Scene::SpriteList) {
            delete entry->AsSprite;
            delete entry;
        }
        Scene::SpriteList.clear();
    }
};

TEST_F(EntityAnimation, SetAnimationStartsOnlyAnotherAnimation) {
    // Starting walk at frame 2 loads its frame count of 3, that frame's duration of 8, the speed
    // of 5 and the loop-to frame of 1.
    e.SetAnimation(0, 2);
    EXPECT_EQ(e.CurrentAnimation, 0);
    EXPECT_EQ(e.CurrentFrame, 2);
    EXPECT_EQ(e.CurrentFrameCount, 3);
    EXPECT_EQ(e.AnimationFrameDuration, 8);
    EXPECT_EQ(e.AnimationSpeed, 5.0f);
    EXPECT_EQ(e.AnimationLoopIndex, 1);

    e.AnimationTimer = 3;
    // Asking again for the animation already playing changes neither the frame nor the timer.
    e.SetAnimation(0, 0);
    EXPECT_EQ(e.CurrentFrame, 2);
    EXPECT_EQ(e.AnimationTimer, 3.0f);
    // ResetAnimation restarts even the current animation: frame 0, timer 0, and frame 0's duration
    // of 4.
    e.ResetAnimation(0, 0);
    EXPECT_EQ(e.CurrentFrame, 0);
    EXPECT_EQ(e.AnimationTimer, 0.0f);
    EXPECT_EQ(e.AnimationFrameDuration, 4);
}

TEST_F(EntityAnimation, InvalidStartsChangeNothing) {
    const struct {
        int Sprite, Animation, Frame;
    } cases[] = {{0, 2, 0}, {0, -1, 0}, {0, 0, 3}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        Animated fresh;
        fresh.Sprite = c.Sprite;
        fresh.ResetAnimation(c.Animation, c.Frame);
        EXPECT_EQ(fresh.CurrentAnimation, -1) << c.Sprite << " " << c.Animation << " " << c.Frame;
        EXPECT_EQ(fresh.CurrentFrame, -1);
    }
}

TEST_F(EntityAnimation, StepsThroughFramesAndLoopsOnce) {
    e.SetAnimation(0, 0);
    // Speed 5 against duration 4: the frame advances, the overshoot is dropped.
    e.Animate();
    EXPECT_EQ(e.CurrentFrame, 1);
    EXPECT_EQ(e.AnimationTimer, 0.0f);
    EXPECT_EQ(e.AnimationFrameDuration, 6);
    // On frame 1 the timer reaches 5, short of 6. The next step makes 10, moving to frame 2 with
    // timer 0, and one more step leaves 5, short of 8.
    e.Animate();
    EXPECT_EQ(e.CurrentFrame, 1);
    EXPECT_EQ(e.AnimationTimer, 5.0f);
    e.Animate();
    e.Animate();
    EXPECT_EQ(e.CurrentFrame, 2);
    EXPECT_EQ(e.AnimationTimer, 5.0f);
    EXPECT_EQ(e.Finished, 0);
    // 5 + 5 = 10 passes 8 on the last frame. The entity goes to the loop-to frame 1 and reports
    // the finish once.
    e.Animate();
    EXPECT_EQ(e.CurrentFrame, 1);  // the loop-to frame
    EXPECT_EQ(e.Finished, 1);
    EXPECT_EQ(e.AnimationFrameDuration, 6);
}

// A loop-to frame the animation does not have (from a damaged sprite file
// or a script) would leave the entity on a frame that does not exist.
TEST_F(EntityAnimation, ALoopIndexPastTheFramesLoopsToFrameZero) {
    // The loop-to values are 3 (equal to the frame count), 99 and -1. Starting on frame 2 with
    // timer 7, one step of 5 passes duration 8 and triggers the wrap.
    for (int loop : {3, 99, -1}) {
        e.ResetAnimation(0, 2);
        e.AnimationLoopIndex = loop;
        e.AnimationTimer = 7.0f;
        e.Animate();
        EXPECT_EQ(e.CurrentFrame, 0) << loop;
        EXPECT_EQ(e.AnimationFrameDuration, 4) << loop;
    }
}

TEST_F(EntityAnimation, SpeedIsScaledThenOffset) {
    e.SetAnimation(0, 2);  // duration 8
    e.AnimationSpeedMult = 0.5f;
    e.AnimationSpeedAdd = 1;  // 3.5 per step
    // The step is 5 × 0.5 + 1 = 3.5. Two steps give 7, still short of 8, and the third gives 10.5,
    // which wraps to frame 1.
    e.Animate();
    e.Animate();
    EXPECT_EQ(e.AnimationTimer, 7.0f);
    EXPECT_EQ(e.CurrentFrame, 2);
    e.Animate();
    EXPECT_EQ(e.CurrentFrame, 1);
}

TEST_F(EntityAnimation, ZeroDurationsNeverAdvance) {
    // The still animation's frames have duration 0. Over ten steps the timer stays 0, the frame
    // stays 0 and no finish is reported.
    e.SetAnimation(1, 0);
    for (int i = 0; i < 10; i++)
        e.Animate();
    EXPECT_EQ(e.CurrentFrame, 0);
    EXPECT_EQ(e.AnimationTimer, 0.0f);
    EXPECT_EQ(e.Finished, 0);
}

TEST_F(EntityAnimation, AHandlerThatDropsTheSpriteLeavesDurationOne) {
    e.SetAnimation(0, 2);
    e.AnimationTimer = 7;
    e.DropSprite = true;
    // The handler runs during the wrap. Once it has set Sprite to -1, no frame duration can be
    // read, and the entity lands on the loop-to frame with duration 1.
    e.Animate();
    EXPECT_EQ(e.Finished, 1);
    EXPECT_EQ(e.CurrentFrame, 1);
    EXPECT_EQ(e.AnimationFrameDuration, 1);
    // Without a sprite nothing steps any more.
    e.Animate();
    EXPECT_EQ(e.AnimationTimer, 0.0f);
    EXPECT_EQ(e.Finished, 1);
}

TEST_F(EntityAnimation, NothingStepsWithoutAValidAnimation) {
    e.Animate();  // CurrentAnimation -1
    EXPECT_EQ(e.CurrentFrame, -1);
    // Animation 2 is not in the sprite, so even with a duration and a speed set, Animate must
    // leave the timer at 0.
    e.CurrentAnimation = 2;
    e.AnimationFrameDuration = 4;
    e.AnimationSpeed = 5;
    e.Animate();
    EXPECT_EQ(e.AnimationTimer, 0.0f);
}

// ==== copying ====

// A C++ copy would duplicate the list links (and a script entity's owned
// properties): entities are copied only through their own operations.
TEST(Entity, HasNoLanguageCopies) {
    const struct {
        const char* Type;
        bool Constructible, Assignable;
    } types[] = {
        {"Entity", std::is_copy_constructible_v<Entity>, std::is_copy_assignable_v<Entity>},
        {"ScriptEntity", std::is_copy_constructible_v<ScriptEntity>, std::is_copy_assignable_v<ScriptEntity>},
    };
    // Both traits are decided at compile time. A failure names the type that can still be copied.
    for (const auto& type : types) {
        EXPECT_FALSE(type.Constructible) << type.Type;
        EXPECT_FALSE(type.Assignable) << type.Type;
    }
}

// Removed and the draw-group bookkeeping stay the destination's own: a copy
// onto a live entity must not mark it removed, nor claim a place in a group
// that it does not hold.
TEST(Entity, CopyFieldsKeepsLinksLifeAndDrawGroupPlace) {
    // neighbour only serves as a link target, to show which links the copy carries over.
    Entity source, destination, neighbour;
    ObjectList list("Thing");
    source.X = 12;
    source.Priority = 3;
    source.Depth = -2;
    source.Sprite = 4;
    source.Removed = true;
    source.Created = source.PostCreated = true;
    source.Direction = FLIP_XY;
    source.TileCollisions = TILECOLLISION_UP;
    source.List = &list;
    source.NextEntity = &neighbour;
    source.PriorityListIndex = 5;
    source.PriorityOld = 3;
    source.DepthOld = -2;
    // The destination's scene link is set before the copy so the test can check that it survives.
    destination.NextSceneEntity = &neighbour;

    // CopyFields carries position, priority, depth and sprite. Removed, the draw-group
    // bookkeeping, the Created flags, Direction, TileCollisions and the list links all come out at
    // a new entity's values.
    source.CopyFields(&destination);
    EXPECT_EQ(destination.X, 12.0f);
    EXPECT_EQ(destination.Priority, 3);
    EXPECT_EQ(destination.Depth, -2.0f);
    EXPECT_EQ(destination.Sprite, 4);
    EXPECT_FALSE(destination.Removed);
    EXPECT_EQ(destination.PriorityListIndex, -1);
    EXPECT_EQ(destination.PriorityOld, -1);
    EXPECT_EQ(destination.DepthOld, 0.0f);
    EXPECT_FALSE(destination.Created);
    EXPECT_FALSE(destination.PostCreated);
    EXPECT_EQ(destination.Direction, FLIP_NONE);
    EXPECT_EQ(destination.TileCollisions, TILECOLLISION_NONE);
    EXPECT_EQ(destination.List, nullptr);
    EXPECT_EQ(destination.NextEntity, nullptr);
    EXPECT_EQ(destination.NextSceneEntity, &neighbour);
}

TEST(Entity, CopyMovesTheClassListAndMirrorsDrawGroups) {
    // Three groups: both entities in 0, only the source in 1, only the destination in 2.
    Scene::SetPriorityPerLayer(3);
    ObjectList heroes("Hero"), props("Prop");
    Entity source, destination;
    source.List = &heroes;
    heroes.Add(&source);
    destination.List = &props;
    props.Add(&destination);
    Scene::PriorityLists[0].Add(&source);
    Scene::PriorityLists[0].Add(&destination);
    Scene::PriorityLists[1].Add(&source);
    Scene::PriorityLists[2].Add(&destination);
    source.X = 7;

    // Copy moves the destination from props into the source's class list. It also makes the
    // destination's group membership match the source's: it joins group 1, leaves group 2, and
    // stays only once in group 0.
    source.Copy(&destination);
    EXPECT_EQ(destination.List, &heroes);
    EXPECT_EQ(heroes.Count(), 2);
    EXPECT_EQ(props.Count(), 0);
    EXPECT_EQ(Scene::PriorityLists[0].Count(), 2);  // not added twice
    EXPECT_TRUE(Scene::PriorityLists[1].Contains(&destination));
    EXPECT_FALSE(Scene::PriorityLists[2].Contains(&destination));
    EXPECT_EQ(destination.X, 7.0f);
    // Frees the groups so later tests start with no array.
    Scene::FreePriorityLists();
}

}  // namespace
