// The Scene class's collision natives called as scripts call them: entity
// instances and box arrays in, integers out. The box pairs and their pushes
// were worked out by hand; the movement native is checked on a flat floor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/hash/Murmur.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "scene/support/TileWorld.h"
#include "script/StandardLibrary.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/SceneCollisionNatives.h"
#include "support/NativeLookup.h"
#include "support/TileShapes.h"

namespace {

// Instances a and b are linked to the entities first and second, while loose has none and stands
// for an instance the natives must refuse. first sits at (100, 100) and tests place second around
// it; the box arrays are offsets from each entity's position.
class SceneCollisionNatives : public ScriptTest {
protected:
    // StandardLibrary::Link registers the Scene natives before the instances are made.
    void SetUp() override {
        ScriptTest::SetUp();
        StandardLibrary::Link();
        ObjClass* klass = NewClass(Murmur::EncryptString("Body"));
        a = NewInstance(klass);
        b = NewInstance(klass);
        loose = NewInstance(klass);
        a->LinkedEntity = &first;
        b->LinkedEntity = &second;
        first.X = first.Y = 100.0f;
    }
    // ShowHitboxes and DebugHitboxCount are static Scene state that BoxPairsAllAroundAndMirrored
    // sets; they are reset so later tests start without debug recording.
    void TearDown() override {
        Scene::ShowHitboxes = false;
        Scene::DebugHitboxCount = 0;
        ScriptTest::TearDown();
    }

    // Passes the argument count and pointer the way the script runtime does.
    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }
    // Takes any values, so tests can build arrays of the wrong length or type as well as valid
    // boxes; each call makes a new array.
    static VMValue Box(std::vector<VMValue> values) {
        ObjArray* array = NewArray();
        array->Values->assign(values.begin(), values.end());
        return ObjectVal(array);
    }
    // Four integers in left, top, right, bottom order.
    static VMValue Box(int left, int top, int right, int bottom) {
        return Box({IntegerVal(left), IntegerVal(top), IntegerVal(right), IntegerVal(bottom)});
    }
    // The same box as decimals, to check that the natives truncate them.
    static VMValue Box(float left, float top, float right, float bottom) {
        return Box({DecimalVal(left), DecimalVal(top), DecimalVal(right), DecimalVal(bottom)});
    }
    // Turns a non-integer result, such as the null a refused call returns, into -99, so the
    // comparison fails with a visible value.
    static int Integer(VMValue value) { return IsInteger(value) ? AsInteger(value) : -99; }

    // a and b carry entities; loose is an instance of the same class without a LinkedEntity.
    ObjInstance *a, *b, *loose;
    ScriptEntity first, second;
};

TEST_F(SceneCollisionNatives, TheNativesAreRegisteredInTheSceneClass) {
    VMValue scene = ScriptManager::Constants->Get("Scene");
    ASSERT_TRUE(IsClass(scene));
    NativeList natives = SceneCollisionNativeList();
    // The list holds nine natives, and each must be registered by name with the same function
    // pointer.
    ASSERT_EQ(natives.Count, 9u);
    for (size_t i = 0; i < natives.Count; i++) {
        VMValue method = AsClass(scene)->Methods->Get(natives.Entries[i].Name);
        ASSERT_TRUE(IsNative(method)) << natives.Entries[i].Name;
        EXPECT_EQ(AsNative(method)->Function, natives.Entries[i].Function);
    }
    // CheckObjectCollisionBox is looked up by name on its own as well.
    EXPECT_TRUE(IsNative(AsClass(scene)->Methods->Get("CheckObjectCollisionBox")));
}

// a's box [-12, -12, 8, 9] at (100, 100) against b's [-5, -5, 5, 5], b placed
// around it; a's Direction mirrors both boxes. Sides as the debug list
// records them for a: T(op), L(eft), R(ight), B(ottom), or - for none.
TEST_F(SceneCollisionNatives, BoxPairsAllAroundAndMirrored) {
    // With FLIP_NONE, a spans x 88 to 108 and y 88 to 109; b at (98, 84) spans y 79 to 89 and
    // overlaps a's top by one line, so it is pushed to y 83, where its bottom meets a's top at 88.
    // FLIP_X mirrors a to x 92 to 112, so b at (110, 98) is pushed right to 112 + 5 = 117, and b
    // at x 86 (81 to 91) misses.
    const struct {
        int Direction;
        float X, Y;
        int Touch;
        char Side;
        float ToX, ToY;
    } cases[] = {
        {FLIP_NONE, 98, 84, 1, 'T', 98, 83},   {FLIP_NONE, 110, 89, 1, 'R', 113, 89},
        {FLIP_NONE, 110, 98, 1, 'R', 113, 98}, {FLIP_NONE, 110, 108, 1, 'R', 113, 108},
        {FLIP_NONE, 98, 112, 1, 'B', 98, 114}, {FLIP_NONE, 86, 108, 1, 'L', 83, 108},
        {FLIP_NONE, 86, 98, 1, 'L', 83, 98},   {FLIP_NONE, 86, 89, 1, 'L', 83, 89},
        {FLIP_X, 98, 84, 1, 'T', 98, 83},      {FLIP_X, 110, 89, 1, 'T', 110, 83},
        {FLIP_X, 110, 98, 1, 'R', 117, 98},    {FLIP_X, 110, 108, 1, 'B', 110, 114},
        {FLIP_X, 98, 112, 1, 'B', 98, 114},    {FLIP_X, 86, 108, 0, '-', 86, 108},
        {FLIP_X, 86, 98, 0, '-', 86, 98},      {FLIP_X, 86, 89, 0, '-', 86, 89},
        {FLIP_Y, 98, 84, 0, '-', 98, 84},      {FLIP_Y, 110, 89, 1, 'T', 110, 86},
        {FLIP_Y, 110, 98, 1, 'R', 113, 98},    {FLIP_Y, 110, 108, 1, 'R', 113, 108},
        {FLIP_Y, 98, 112, 1, 'B', 98, 117},    {FLIP_Y, 86, 108, 1, 'L', 83, 108},
        {FLIP_Y, 86, 98, 1, 'L', 83, 98},      {FLIP_Y, 86, 89, 1, 'T', 86, 86},
        {FLIP_XY, 110, 89, 1, 'T', 110, 86},   {FLIP_XY, 110, 108, 1, 'R', 117, 108},
        {FLIP_XY, 98, 112, 1, 'B', 98, 117},   {FLIP_XY, 86, 98, 0, '-', 86, 98},
    };
    // Index 0 means no side; a set bit's position plus one gives its letter, so bit 0 is T, 1 is
    // L, 2 is R and 3 is B.
    const std::string sides = "-TLRB";
    // The same boxes as integers and as decimals that truncate to them.
    const VMValue boxes[2][2] = {{Box(-12, -12, 8, 9), Box(-5, -5, 5, 5)},
                                 {Box(-12.7f, -12.2f, 8.9f, 9.5f), Box(-5.5f, -5.9f, 5.99f, 5.2f)}};
    // With hitbox display on, the box check records its result in Scene::DebugHitboxList.
    Scene::ShowHitboxes = true;
    for (const auto& c : cases) {
        for (const auto& pair : boxes) {
            SCOPED_TRACE(testing::Message() << "direction " << c.Direction << " at " << c.X << "," << c.Y
                                            << (IsInteger(AsArray(pair[0])->Values->at(0)) ? "" : " (decimals)"));
            // Direction and second's position are set again for each run, so the push from the
            // integer run does not carry into the decimal run.
            first.Direction = c.Direction;
            second.X = c.X, second.Y = c.Y;
            EXPECT_EQ(
                Integer(Call(Scene_CheckObjectCollisionTouch, {ObjectVal(a), pair[0], ObjectVal(b), pair[1]})),
                c.Touch);
            // Cleared before each box check so that its record lands at index 0.
            Scene::DebugHitboxCount = 0;
            VMValue hit = Call(FindNative(SceneCollisionNativeList(), "CheckObjectCollisionBox"),
                               {ObjectVal(a), pair[0], ObjectVal(b), pair[1], IntegerVal(1)});
            // The box check returns 1 for a hit on any side and 0 for none; with 1 as its last
            // argument, second ends at the position ToX and ToY give.
            EXPECT_EQ(Integer(hit), c.Side == '-' ? 0 : 1);
            EXPECT_EQ(second.X, c.ToX);
            EXPECT_EQ(second.Y, c.ToY);
            // Only the lowest set side bit is compared, since each case expects one side.
            int bits = Scene::DebugHitboxList[0].CollisionSides;
            EXPECT_EQ(bits ? sides[(size_t)__builtin_ctz((unsigned)bits) + 1] : '-', c.Side);
        }
    }
    // The arrays are as the caller made them.
    EXPECT_EQ(AsInteger(AsArray(boxes[0][0])->Values->at(0)), -12);
    EXPECT_EQ(AsDecimal(AsArray(boxes[1][0])->Values->at(3)), 9.5f);
}

// The platform's top is at 100 - 4 = 96; b's body reaches 10 below its centre, so at y 87 its
// bottom is at 97.
TEST_F(SceneCollisionNatives, PlatformsAndCircles) {
    VMValue platform = Box(-16, -4, 16, 4), body = Box(-5.0f, -10.0f, 5.0f, 10.0f);
    second.X = 100, second.Y = 87, second.VelocityY = 3, second.VelocityX = 2;
    second.TileCollisions = TILECOLLISION_DOWN;
    EXPECT_EQ(Integer(Call(FindNative(SceneCollisionNativeList(), "CheckObjectCollisionPlatform"),
                           {ObjectVal(a), platform, ObjectVal(b), body, IntegerVal(1)})),
              1);
    // Landing puts b's bottom on the platform top, at 96 - 10 = 86, sets OnGround, and takes
    // VelocityX 2 as the ground speed.
    EXPECT_EQ(second.Y, 86);
    EXPECT_EQ(second.OnGround, 1);
    EXPECT_EQ(second.GroundVel, 2);
    // Moving up at VelocityY -1, with 0 as the last argument, b is not caught and keeps y 90.
    second.VelocityY = -1, second.Y = 90;
    EXPECT_EQ(Integer(Call(FindNative(SceneCollisionNativeList(), "CheckObjectCollisionPlatform"),
                           {ObjectVal(a), platform, ObjectVal(b), body, IntegerVal(0)})),
              0);
    EXPECT_EQ(second.Y, 90);

    // b at (106, 108) is sqrt(6² + 8²) = 10 from a, exactly the sum of the radii 5 + 5, and that
    // does not count as a hit.
    second.X = 106, second.Y = 108;
    EXPECT_EQ(
        Integer(Call(Scene_CheckObjectCollisionCircle, {ObjectVal(a), IntegerVal(5), ObjectVal(b), IntegerVal(5)})),
        0)
        << "exactly 10 apart";
    // A radius of 5.01 makes the sum 10.01, past the distance, and shows that decimal radii are
    // accepted.
    EXPECT_EQ(Integer(Call(Scene_CheckObjectCollisionCircle,
                           {ObjectVal(a), DecimalVal(5.01f), ObjectVal(b), IntegerVal(5)})),
              1);
}

// Short boxes, boxes of other values and instances without an entity are
// reported, and nothing is read past them or moved.
TEST_F(SceneCollisionNatives, ArgumentsThatAreNotEntitiesOrBoxesAreRefused) {
    VMValue box = Box(-10, -10, 10, 10);
    // Three numbers: refused without reading a fourth.
    VMValue shortBox = Box({IntegerVal(-10), IntegerVal(-10), IntegerVal(10)});
    // The third value is a string, so argument 4 is refused even though its length is right.
    VMValue textBox = Box({IntegerVal(-10), IntegerVal(-10), ObjectVal(CopyString("10")), IntegerVal(10)});
    second.X = second.Y = 100;
    NewLog();
    const struct {
        std::vector<VMValue> Args;
        const char* Message;
    } cases[] = {
        {{ObjectVal(a), shortBox, ObjectVal(b), box, IntegerVal(1)},
         "Expected argument 2 to be an array of 4 numbers."},
        {{ObjectVal(a), box, ObjectVal(b), textBox, IntegerVal(1)},
         "Expected argument 4 to be an array of 4 numbers."},
        {{ObjectVal(a), box, ObjectVal(loose), box, IntegerVal(1)},
         "Expected argument 3 to be an instance of an entity class."},
        {{ObjectVal(CopyString("a")), box, ObjectVal(b), box, IntegerVal(1)},
         "Expected argument 1 to be of type Instance instead of String."},
        {{ObjectVal(a), IntegerVal(3), ObjectVal(b), box, IntegerVal(1)},
         "Expected argument 2 to be of type Array instead of Integer."},
        {{ObjectVal(a), box, ObjectVal(b), box}, "Expected 5 arguments but got 4."},
    };
    // Each case goes to both the box native and the platform native, so its message is logged
    // twice, and second must stay at (100, 100).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        std::vector<VMValue> args = c.Args;
        EXPECT_TRUE(IsNull(
            FindNative(SceneCollisionNativeList(), "CheckObjectCollisionBox")((int)args.size(), args.data(), 0)));
        EXPECT_TRUE(IsNull(FindNative(SceneCollisionNativeList(), "CheckObjectCollisionPlatform")((int)args.size(),
                                                                                                  args.data(), 0)));
        EXPECT_EQ(Count(NewLog(), c.Message), 2);
        EXPECT_EQ(second.X, 100);
        EXPECT_EQ(second.Y, 100);
    }
    // The touch check refuses loose as its first entity.
    EXPECT_TRUE(IsNull(Call(Scene_CheckObjectCollisionTouch, {ObjectVal(loose), box, ObjectVal(b), box})));
    // With three arguments, the circle check reports the count.
    EXPECT_TRUE(IsNull(Call(Scene_CheckObjectCollisionCircle, {ObjectVal(a), IntegerVal(1), ObjectVal(loose)})));
    EXPECT_TRUE(IsNull(
        Call(Scene_CheckObjectCollisionCircle, {ObjectVal(a), IntegerVal(1), ObjectVal(loose), IntegerVal(1)})));
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Expected argument 1 to be an instance of an entity class."), 1);
    EXPECT_EQ(Count(log, "Expected 4 arguments but got 3."), 1);
    EXPECT_EQ(Count(log, "Expected argument 3 to be an instance of an entity class."), 1);
    // The checks do not pad the short array.
    EXPECT_EQ(AsArray(shortBox)->Values->size(), 3u);
}

// Stubs kept for older scripts: they check their arguments and report
// nothing found.
TEST_F(SceneCollisionNatives, TheOldTileNativesDoNothing) {
    // Both stubs take seven arguments and return 0 without moving first.
    std::vector<VMValue> args = {ObjectVal(a),     IntegerVal(1), IntegerVal(0), IntegerVal(0),
                                 DecimalVal(2.5f), IntegerVal(3), IntegerVal(1)};
    EXPECT_EQ(Integer(Call(Scene_ObjectTileCollision, args)), 0);
    // Grip gets a decimal as its last argument and still returns 0.
    args[6] = DecimalVal(14.0f);
    EXPECT_EQ(Integer(Call(Scene_ObjectTileGrip, args)), 0);
    EXPECT_EQ(first.X, 100);
    NewLog();
    // With six arguments, both stubs refuse with the count message.
    args.pop_back();
    EXPECT_TRUE(IsNull(Call(Scene_ObjectTileGrip, args)));
    EXPECT_TRUE(IsNull(Call(Scene_ObjectTileCollision, args)));
    EXPECT_EQ(Count(NewLog(), "Expected 7 arguments but got 6."), 2);
}

// ==== movement and tile collision files ==========================================================

class SceneMovementNative : public SceneCollisionNatives {
protected:
    // Builds a 16x8 tile layer whose tile row 6 is solid full tiles all the way across; the tests
    // place its top at 96. first starts on the ground at (60, 80) with ground speed 2.5.
    void SetUp() override {
        SceneCollisionNatives::SetUp();
        TileWorld::MakePlanes(4);
        TileWorld::SetShape(1, FullRows, false, FlatAngles);
        int layer = TileWorld::AddLayer(16, 8);
        for (int x = 0; x < 16; x++)
            TileWorld::Put(layer, x, 6, 1 | TileWorld::AllSolid);
        first.X = 60, first.Y = 80;
        first.OnGround = 1, first.TileCollisions = TILECOLLISION_DOWN, first.CollisionLayers = 1;
        first.GroundVel = 2.5f;
    }
    // TileWorld state is cleared before the base fixture tears down.
    void TearDown() override {
        TileWorld::Clear();
        SceneCollisionNatives::TearDown();
    }
};

TEST_F(SceneMovementNative, TheEntityWalksOntoTheFloor) {
    // Outer bottom 12: the floor at 96 puts the entity at 84.
    EXPECT_TRUE(IsNull(
        Call(Scene_ProcessObjectMovement, {ObjectVal(a), Box(-10.0f, -12.0f, 10.0f, 12.9f), Box(-8, -12, 8, 12)})));
    // X advances by GroundVel, 60 + 2.5 = 62.5, and the outer bottom 12.9 truncates to 12.
    EXPECT_EQ(first.X, 62.5f);
    EXPECT_EQ(first.Y, 84);
    EXPECT_EQ(first.OnGround, 1);
    // On the ground, VelocityX follows GroundVel and VelocityY is zero.
    EXPECT_EQ(first.VelocityX, 2.5f);
    EXPECT_EQ(first.VelocityY, 0);

    // Nothing moves after a refused argument.
    NewLog();
    Call(Scene_ProcessObjectMovement, {ObjectVal(a), Box(-10, -12, 10, 12), Box({IntegerVal(1)})});
    Call(Scene_ProcessObjectMovement, {ObjectVal(loose), Box(-10, -12, 10, 12), Box(-8, -12, 8, 12)});
    Call(Scene_ProcessObjectMovement, {ObjectVal(a), Box(-10, -12, 10, 12)});
    // None of the three refused calls moved first.
    EXPECT_EQ(first.X, 62.5f);
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Expected argument 3 to be an array of 4 numbers."), 1);
    EXPECT_EQ(Count(log, "Expected argument 1 to be an instance of an entity class."), 1);
    EXPECT_EQ(Count(log, "Expected 3 arguments but got 2."), 1);
}

TEST_F(SceneMovementNative, TileCollisionFilesLoadThroughTheNatives) {
    // Settings and the Resources directory are set up before ResourceManager::Init.
    Application::Settings = INI::New("config.ini");
    std::filesystem::create_directory("Resources");
    ResourceManager::Init(nullptr);
    const int halfRows[16] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    // Tile 0 is empty and tile 1 is a flat block with the value 8 in every column.
    std::string tiles =
        Hex(RSDKTileFromRows(EmptyRows, false, FlatAngles)) + Hex(RSDKTileFromRows(halfRows, false, FlatAngles));
    // The same two tiles go into both parts of the file.
    WriteWholeFile("Resources/TileConfig.bin", RSDKFile(77824, tiles, tiles));

    // The shapes SetUp gave TileWorld do not count as loaded tile collisions.
    EXPECT_EQ(Integer(Call(Scene_AreTileCollisionsLoaded, {})), 0);
    NewLog();
    EXPECT_TRUE(IsNull(Call(Scene_LoadTileCollisions, {ObjectVal(CopyString("Missing.bin"))})));
    EXPECT_NE(NewLog().find("Could not find tile collision file \"Missing.bin\"!"), std::string::npos);
    EXPECT_EQ(Integer(Call(Scene_AreTileCollisionsLoaded, {})), 0);
    // A second argument is accepted; here it is 0.
    EXPECT_TRUE(IsNull(Call(Scene_LoadTileCollisions, {ObjectVal(CopyString("TileConfig.bin")), IntegerVal(0)})));
    EXPECT_EQ(Integer(Call(Scene_AreTileCollisionsLoaded, {})), 1);
    // The loaded half tile's Floor at column 4 reads 8, the value given for its columns.
    EXPECT_EQ(Scene::TileCfg[1][1].Floor[4], 8);

    // The floor is now half a tile lower, within reach of an entity that
    // stood on the full tile.
    first.Y = 84;
    Call(Scene_ProcessObjectMovement, {ObjectVal(a), Box(-10, -12, 10, 12), Box(-8, -12, 8, 12)});
    // The half-tile floor at 96 + 8 = 104, less the bottom of 12, puts first at 92.
    EXPECT_EQ(first.Y, 92);
    NewLog();
    EXPECT_TRUE(IsNull(Call(Scene_LoadTileCollisions, {})));
    EXPECT_TRUE(IsNull(Call(Scene_AreTileCollisionsLoaded, {IntegerVal(1)})));
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Expected at least 1 arguments but got 0."), 1);
    EXPECT_EQ(Count(log, "Expected 0 arguments but got 1."), 1);
    // Torn down in reverse order, and Settings is cleared so later tests do not see this
    // configuration.
    ResourceManager::Dispose();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

}  // namespace
