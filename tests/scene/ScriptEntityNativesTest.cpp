// What scripts see of their entity: the computed hitbox edges and the
// entity natives, called from compiled script methods.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "render/ISprite.h"
#include "scene/ObjectRegistry.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/SceneScriptFixture.h"

namespace {

typedef std::vector<std::string> Lines;

// Each method drives one group of natives and prints its results on lines that start with "@"; the
// tests compare EventsIn of the run's log with the expected lines and count the error messages
// separately.
const char* const TesterSource =
    "class Tester {\n"
    "    Hitbox() {\n"
    "        this.HitboxW = 16; this.HitboxOffX = 0;\n"
    "        this.HitboxLeft = -8; print \"@\" + this.HitboxW + \" \" + this.HitboxOffX;\n"
    "        this.HitboxLeft = -12; print \"@\" + this.HitboxW + \" \" + this.HitboxOffX + \" \" + "
    "this.HitboxRight;\n"
    "        this.HitboxH = 10; this.HitboxOffY = 3; print \"@\" + this.HitboxBottom;\n"
    "        this.HitboxTop = \"x\"; print \"@\" + this.HitboxH + \" \" + this.HitboxOffY;\n"
    "    }\n"
    "    NoSprite() { this.SetAnimation(2, 0); this.ResetAnimation(2, 0); }\n"
    "    Animations() {\n"
    "        this.Sprite = 0;\n"
    "        this.SetAnimation(0, 5);\n"
    "        this.SetAnimation(3, 0);\n"
    "        this.SetAnimation(0, 1); print \"@\" + this.CurrentAnimation + \" \" + this.CurrentFrame;\n"
    "        this.SetAnimation(0, 3); print \"@\" + this.CurrentFrame;\n"
    "        this.ResetAnimation(0, 3); print \"@\" + this.CurrentFrame;\n"
    "        this.Animate(1);\n"
    "    }\n"
    "    Hitboxes() {\n"
    "        this.GetHitboxFromSprite(0, 0, 0, 0);\n"
    "        print \"@\" + this.HitboxW + \" \" + this.HitboxH + \" \" + this.HitboxOffX + \" \" + "
    "this.HitboxOffY;\n"
    "        var box = this.ReturnHitboxFromSprite(0, 0, 0, 0);\n"
    "        print \"@\" + box[0] + \" \" + box[1] + \" \" + box[2] + \" \" + box[3];\n"
    "        print \"@\" + this.ReturnHitboxFromSprite(0, 0, 0, 1);\n"
    "        this.GetHitboxFromSprite(0, 0, 0, 1); print \"@\" + this.HitboxW;\n"
    "        this.GetHitboxFromSprite(7, 0, 0, 0);\n"
    "    }\n"
    "    Registries() {\n"
    "        print \"@\" + this.IsInRegistry(\"Crowd\");\n"
    "        this.AddToRegistry(\"Crowd\"); this.AddToRegistry(\"Crowd\");\n"
    "        print \"@\" + this.IsInRegistry(\"Crowd\");\n"
    "        this.RemoveFromRegistry(\"Crowd\"); print \"@\" + this.IsInRegistry(\"Crowd\");\n"
    "        this.RemoveFromRegistry(\"Nobody\");\n"
    "    }\n"
    "    Collisions() {\n"
    "        print \"@\" + this.CollidedWithObject(\"Tester\").SlotID;\n"
    "        print \"@\" + this.CollidedWithObject(\"Other\");\n"
    "        print \"@\" + this.CollidedWithObject(\"Crowd\").SlotID;\n"
    "        print \"@\" + this.CollidedWithObject(\"Nothing\");\n"
    "    }\n"
    "    DrawGroups() {\n"
    "        this.AddToDrawGroup(3); this.AddToDrawGroup(3);\n"
    "        print \"@\" + this.IsInDrawGroup(3) + \" \" + this.IsInDrawGroup(-1);\n"
    "        this.RemoveFromDrawGroup(3); print \"@\" + this.IsInDrawGroup(3);\n"
    "        this.AddToDrawGroup(32);\n"
    "    }\n"
    "    Views() {\n"
    "        this.SetViewVisibility(33, 0); this.SetViewVisibility(-1, 0);\n"
    "        this.SetViewOverride(2, 1);\n"
    "        print \"@\" + this.InView(0, 10, 10, 1, 1) + \" \" + this.InView(8, 10, 10, 1, 1) + \" \" + "
    "this.InView(-1, 0, 0, 1, 1);\n"
    "    }\n"
    "    Fields() {\n"
    "        this.X = 5; this.Mine = 2; this.Persistent = 1;\n"
    "        print \"@\" + this.X + \" \" + this.Mine + \" \" + this.Persistence + \" \" + (this has X) + \" \" + "
    "(this has Mine) + \" \" + (this has Nothing);\n"
    "        this.Y = \"up\"; print \"@\" + this.Y;\n"
    "        this.X();\n"
    "    }\n"
    "    Show() { print \"@\" + this.X + \" \" + this.Mine; this.X = 9; }\n"
    "    Shift(o) { o.X += 1; o.Priority += 1; return o.X + \"/\" + o.Priority; }\n"
    "    Mix() {\n"
    "        var plain = new Plain();\n"
    "        for (var i = 0; i < 2; i++)\n"
    "            print \"@\" + this.Shift(this) + \" \" + this.Shift(plain) + \" \" + this.Shift(this.peer);\n"
    "    }\n"
    "    Misc() {\n"
    "        print \"@\" + this.GetIDWithinClass() + \" \" + this.PropertyExists(\"Speed\") + \" \" + "
    "this.PropertyGet(\"Speed\");\n"
    "        print \"@\" + this.PropertyGet(\"Missing\") + \" \" + this.PlaySound(0) + \" \" + this.LoopSound(0, "
    "5);\n"
    "    }\n"
    "}\n"
    "class Plain { Plain() { this.X = 10; this.Priority = 5; } }\n";

// SetUp compiles Tester and an empty Other class, then initialises the scene's object lists,
// registries and priority lists before any test places an entity.
class ScriptEntityNatives : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        Build({{"Tester", TesterSource}, {"Other", "class Other { }\n"}});
        Scene::InitObjectListsAndRegistries();
        Scene::InitPriorityLists();
    }
    // The log of running the method on the entity.
    std::string Run(ScriptEntity* entity, const char* method) {
        // The first NewLog drops whatever was logged before, so the second call returns only this
        // method's output.
        NewLog();
        // The method is looked up by the Murmur hash of its name, and RunFunction must report that
        // it ran.
        EXPECT_TRUE(entity->RunFunction(Murmur::EncryptString(method)));
        return NewLog();
    }
    // A sprite of one animation of five frames, frame 0 with one box.
    void AddSprite() {
        ISprite* sprite = new ISprite();
        sprite->AddAnimation("Walk", 1, 0);
        // All five frames are alike, so frames 0 to 4 are in bounds and frame 5 is not, as the
        // Animations method needs.
        for (int i = 0; i < 5; i++)
            sprite->AddFrame(0, 4, 0, 0, 16, 16, -8, -8, 0);
        AnimFrame& frame = sprite->Animations[0].Frames[0];
        // Only frame 0 carries a box, {-8, -16, 8, 0}, so asking for box index 1 finds none.
        frame.BoxCount = 1;
        frame.Boxes = (int32_t*)Memory::Malloc(4 * sizeof(int32_t));
        int32_t box[4] = {-8, -16, 8, 0};
        memcpy(frame.Boxes, box, sizeof box);
        ResourceType* entry = new ResourceType();
        entry->AsSprite = sprite;
        entry->Filename = "Built";
        // The scripts address this sprite as index 0, which it is when the list starts empty.
        Scene::SpriteList.push_back(entry);
    }
};

// HitboxW 16 with HitboxOffX 0 already puts the left edge at -8. Moving it to -12 keeps the right
// edge at 8, so W = 8 - (-12) = 20 and OffX = (-12 + 8) / 2 = -2. With H 10 and OffY 3 the bottom
// is 3 + 10 / 2 = 8.
TEST_F(ScriptEntityNatives, HitboxEdgesReadAndMoveOneSideAtATime) {
    std::string log = Run(Place("Tester", 0, 0, 0), "Hitbox");
    EXPECT_EQ(EventsIn(log),
              (Lines{"16.000000 0.000000", "20.000000 -2.000000 8.000000", "8.000000", "10.000000 3.000000"}));
    // Only the string written to HitboxTop fails, and it leaves H and OffY at 10 and 3.
    EXPECT_EQ(Count(log, "Expected value to be of type Decimal; value was of type String."), 1);
}

TEST_F(ScriptEntityNatives, AnimationNativesCheckSpriteAnimationAndFrame) {
    ScriptEntity* entity = Place("Tester", 0, 0, 0);
    // The entity has no sprite yet, so SetAnimation and ResetAnimation each give one of the two
    // messages counted below.
    std::string log = Run(entity, "NoSprite");
    EXPECT_EQ(Count(log, "Sprite is not set!"), 1);
    EXPECT_EQ(Count(log, "Sprite -1 does not exist!"), 1);

    AddSprite();
    log = Run(entity, "Animations");
    EXPECT_EQ(Count(log, "Frame 5 is not in bounds of animation 0."), 1);
    EXPECT_EQ(Count(log, "Animation 3 is not in bounds of sprite."), 1);
    // SetAnimation(0, 1) gives "0 1". SetAnimation(0, 3) on the animation already playing keeps
    // frame 1, and only ResetAnimation(0, 3) moves it to frame 3.
    EXPECT_EQ(EventsIn(log), (Lines{"0 1", "1", "3"}));
    // Animate with an argument too many reports it and still animates.
    EXPECT_EQ(Count(log, "Expected 1 arguments but got 2."), 1);
    EXPECT_FLOAT_EQ(entity->AnimationTimer, 1.0f);
}

// The box {-8, -16, 8, 0} gives W 16, H 16, OffX 0 and OffY -8. Box index 1 does not exist: the
// returned box is null and GetHitboxFromSprite leaves HitboxW at 0.
TEST_F(ScriptEntityNatives, HitboxesComeFromSpriteFrames) {
    AddSprite();
    ScriptEntity* entity = Place("Tester", 0, 0, 0);
    std::string log = Run(entity, "Hitboxes");
    EXPECT_EQ(EventsIn(log), (Lines{"16.000000 16.000000 0.000000 -8.000000",
                                    "-8.000000 -16.000000 8.000000 0.000000", "null", "0.000000"}));
    // Only one sprite is listed, so index 7 is refused.
    EXPECT_EQ(Count(log, "Sprite index \"7\" outside bounds of list."), 1);
}

TEST_F(ScriptEntityNatives, RegistriesByName) {
    ScriptEntity* entity = Place("Tester", 0, 0, 0);
    // Asking about a registry that does not exist yet gives null. Two adds and a single remove
    // leave the entity out, and removing from the unknown "Nobody" prints nothing.
    EXPECT_EQ(EventsIn(Run(entity, "Registries")), (Lines{"null", "1", "0"}));
    // The registry ends empty, so the second AddToRegistry did not add a second entry.
    EXPECT_EQ(Scene::ObjectRegistries->Get("Crowd")->Count(), 0);
}

TEST_F(ScriptEntityNatives, CollidedWithObjectWalksAClassOrARegistry) {
    ScriptEntity* self = Place("Tester", 0, 0, 0);
    ScriptEntity* near = Place("Tester", 4, 0, 1);
    ScriptEntity* other = Place("Other", 200, 0, 2);
    for (ScriptEntity* e : {self, near, other})
        e->HitboxW = e->HitboxH = 16;
    ObjectRegistry* crowd = new ObjectRegistry();
    Scene::ObjectRegistries->Put("Crowd", crowd);
    // Through the registry only near (slot 1) touches self, which gives the "1" printed for
    // "Crowd". "Other" and "Nothing" give null.
    crowd->Add(other);
    crowd->Add(near);
    // A registry named like a class is not walked: the class is.
    ObjectRegistry* shadow = new ObjectRegistry();
    Scene::ObjectRegistries->Put("Tester", shadow);
    shadow->Add(near);
    EXPECT_EQ(EventsIn(Run(self, "Collisions")), (Lines{"0", "null", "1", "null"}));

    // Without a hitbox nothing is tested.
    self->HitboxW = 0;
    for (const std::string& line : EventsIn(Run(self, "Collisions")))
        EXPECT_EQ(line, "null");
}

TEST_F(ScriptEntityNatives, DrawGroupNativesCheckTheGroup) {
    ScriptEntity* entity = Place("Tester", 0, 0, 0);
    std::string log = Run(entity, "DrawGroups");
    // Adding group 3 twice and removing it once leaves the entity out of it, and -1 is refused
    // with null.
    EXPECT_EQ(EventsIn(log), (Lines{"1 null", "0"}));
    EXPECT_EQ(Count(log, "Draw group -1 out of range. (0 - 31)"), 1);
    EXPECT_EQ(Count(log, "Draw group 32 out of range. (0 - 31)"), 1);
    // The duplicate add left no second entry in priority list 3 after the remove.
    EXPECT_EQ(Scene::PriorityLists[3].Count(), 0);

    // A removed entity is not usable: no group is read, the answer is 0.
    Scene::RemoveObject(entity);
    Scene::StaticObjectFirst = Scene::StaticObjectLast = nullptr;
    Scene::StaticObjectCount = 0;
    log = Run(entity, "DrawGroups");
    // The answers are 0 instead of null, and neither out-of-range message is logged, because no
    // group check runs on a removed entity.
    EXPECT_EQ(EventsIn(log), (Lines{"0 0", "0"}));
    EXPECT_EQ(Count(log, "out of range"), 0);
    ScriptManager::ForceGarbageCollection();
}

TEST_F(ScriptEntityNatives, ViewBitsWrapAndViewsOutsideTheEightAreNotSeen) {
    ScriptEntity* entity = Place("Tester", 0, 0, 0);
    // View 0 sees the entity, while views 8 and -1 fall outside the eight and give 0.
    EXPECT_EQ(EventsIn(Run(entity, "Views")), (Lines{"1 0 0"}));
    // The view bits wrap: 33 clears bit 1 and -1 clears bit 31, leaving 0x7FFFFFFD.
    EXPECT_EQ(entity->ViewRenderFlag, 0x7FFFFFFD);
    // SetViewOverride(2, 1) sets bit 2, which is 4.
    EXPECT_EQ(entity->ViewOverrideFlag, 4);
}

// The engine fields come before any field of the instance's own, and a
// copy takes both kinds while each entity keeps its own links.
TEST_F(ScriptEntityNatives, LinkedFieldsReachTheEntityAndCopiesKeepTheirOwn) {
    ScriptEntity* source = Place("Tester", 0, 3, 0);
    std::string log = Run(source, "Fields");
    // X, Persistent and Persistence reach engine fields, and Mine is an own field. has finds X and
    // Mine but not Nothing. Writing a string to Y fails, so Y keeps its placed value of 3.
    EXPECT_EQ(EventsIn(log), (Lines{"5.000000 2 1 1 1 0", "3.000000"}));
    EXPECT_FLOAT_EQ(source->X, 5.0f);
    EXPECT_EQ(source->Persistence, 1);
    EXPECT_EQ(Count(log, "Expected value to be of type Decimal; value was of type String."), 1);
    EXPECT_EQ(Count(log, "Could not invoke \"X\"!"), 1);

    ScriptEntity* copy = Place("Tester", 0, 0, 1);
    // The copy takes X 5 and the own field Mine 2. Show then writes X 9 to the copy alone, so the
    // source keeps 5.
    source->Copy(copy, false);
    EXPECT_EQ(EventsIn(Run(copy, "Show")), (Lines{"5.000000 2"}));
    EXPECT_FLOAT_EQ(copy->X, 9.0f);
    EXPECT_FLOAT_EQ(source->X, 5.0f);
}

// One field instruction meets entities and a plain instance in turn: each
// reads and writes its own, an entity's through its link.
TEST_F(ScriptEntityNatives, OneFieldInstructionServesEntitiesAndPlainInstancesAlike) {
    ScriptEntity* self = Place("Tester", 1, 0, 0);
    ScriptEntity* peer = Place("Tester", 20, 0, 1);
    // The peer field holds the peer entity's instance, so Mix reaches it through this.peer.
    self->Instance->Fields->Put(Murmur::EncryptString("peer"), ObjectVal((Obj*)peer->Instance));
    // Each Shift adds 1 to X and to Priority. Self goes from 1/0 to 2/1, plain from 10/5 to 11/6,
    // and peer from 20/0 to 21/1. Entity X prints as a decimal, while plain's values and every
    // Priority print as integers.
    EXPECT_EQ(EventsIn(Run(self, "Mix")), (Lines{"2.000000/1 11/6 21.000000/1", "3.000000/2 12/7 22.000000/2"}));
    EXPECT_FLOAT_EQ(self->X, 3.0f);
    EXPECT_EQ(self->Priority, 2);
    EXPECT_FLOAT_EQ(peer->X, 22.0f);
    EXPECT_EQ(peer->Priority, 2);
}

TEST_F(ScriptEntityNatives, ClassPositionPropertiesAndSounds) {
    Place("Tester", 0, 0, 0);
    Place("Other", 0, 0, 1);
    Place("Tester", 0, 0, 2);
    ScriptEntity* third = Place("Tester", 0, 0, 3);
    third->Properties->Put("Speed", IntegerVal(7));
    Scene::SoundList.push_back(nullptr);
    std::string log = Run(third, "Misc");
    // The Tester in slot 3 is the third Tester, because the Other in slot 1 is not counted, so its
    // ID within the class is 2. Speed exists and holds 7, a missing property gives null, and both
    // sound calls give -1 for the null sound in slot 0.
    EXPECT_EQ(EventsIn(log), (Lines{"2 1 7", "null -1 -1"}));
}

}  // namespace
