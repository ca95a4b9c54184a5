// The TileInfo natives over collision planes made by the scene: each
// variant record is marked so that the lookups show which one they read,
// and tiles with an entry but no collision record read as outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/ISprite.h"
#include "render/TileConfig.h"
#include "scene/Entity.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "stdlib/TileCollisionNatives.h"
#include "stdlib/TileInfoNatives.h"

namespace {

// Passes the arguments to a native as a count and a pointer into the copied vector, with 0 as the
// last argument; the copy outlives the call, so the pointer stays valid throughout.
VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// Wraps each int as an IntegerVal, keeping the order, so argument lists read as plain numbers.
std::vector<VMValue> Ints(std::vector<int> values) {
    std::vector<VMValue> args;
    for (int value : values)
        args.push_back(IntegerVal(value));
    return args;
}

class TileInfoNativesTest : public SceneReaderTest {
protected:
    // Eight tile entries on one tileset sheet, collision records for the
    // first four. Tile 3 of plane B: variant v has floor angle 10 + v and
    // floor column 5 at row v; its flags are 7 and 1.
    void SetUp() override {
        SceneReaderTest::SetUp();
        // One sheet serves the tileset and all eight sprite entries, so a later lookup can compare
        // an entry's Sprite against Tilesets[0].Sprite.
        ISprite* sprite = new ISprite();
        Scene::Tilesets.push_back(Tileset());
        Scene::Tilesets[0].Sprite = sprite;
        for (int i = 0; i < 8; i++)
            Scene::TileSpriteInfos.push_back(TileSpriteInfo{sprite, 0, i, 0});
        // Only tiles 0 to 3 get collision records: tiles 4 to 7 keep sprite entries but must read
        // as outside in the lookups below.
        Scene::TileCount = 4;
        Scene::InitTileCollisions();
        for (int variant = 0; variant < 4; variant++) {
            // Records sit in blocks of TileCount per flip variant, so tile 3 of variant v is
            // record 3 + 4v: variant 2 is record 11.
            TileConfig& record = Scene::TileCfg[1][3 + variant * 4];
            record.FloorAngle = (uint8_t)(10 + variant);
            record.LWallAngle = 0x40;
            record.RoofAngle = 0x80;
            record.RWallAngle = 0xC0;
            record.Floor[5] = (uint8_t)variant;
            record.Roof[0] = 0xEF;
            record.LWall[15] = 0xF0;
        }
        // Only variant 0 carries the flags, so the flag getters below read the unflipped record.
        Scene::TileCfg[1][3].BehaviorFlag = 7;
        Scene::TileCfg[1][3].IsCeiling = 1;
    }
    // Collision data is unloaded before the base teardown runs.
    void TearDown() override {
        Scene::UnloadTileCollisions();
        SceneReaderTest::TearDown();
    }
};

TEST_F(TileInfoNativesTest, LookupsReadTheVariantOfTheFlips) {
    // TileCfgLoaded is still false here, so both lookups give null; each logs its own wording of
    // the message.
    EXPECT_TRUE(IsNull(Call(TileInfo_GetAngle, Ints({3, 1, CMODE_FLOOR}))));
    EXPECT_TRUE(IsNull(Call(TileInfo_GetBehaviorFlag, Ints({3, 1}))));
    std::string log = NewLog();
    EXPECT_NE(log.find("Tile collision data is not loaded."), std::string::npos);
    EXPECT_NE(log.find("Tile Collision is not loaded."), std::string::npos);
    // Set only after the unloaded checks, so every later lookup reaches the records.
    Scene::TileCfgLoaded = true;

    // The two optional arguments pick the variant: any nonzero first adds 1 and any nonzero second
    // adds 2, so (5, -2) reads variant 3 like (1, 1). An unknown mode gives 0, while a tile, plane
    // or index outside the records gives -1.
    const struct {
        std::vector<int> Args;
        int Angle;
    } angles[] = {
        {{3, 1, CMODE_FLOOR}, 10},       {{3, 1, CMODE_FLOOR, 1}, 11},     {{3, 1, CMODE_FLOOR, 0, 1}, 12},
        {{3, 1, CMODE_FLOOR, 1, 1}, 13}, {{3, 1, CMODE_FLOOR, 5, -2}, 13}, {{3, 1, CMODE_LWALL}, 0x40},
        {{3, 1, CMODE_ROOF}, 0x80},      {{3, 1, CMODE_RWALL}, 0xC0},      {{3, 1, 7}, 0},
        {{3, 0, CMODE_FLOOR}, 0},        {{-1, 1, CMODE_FLOOR}, -1},       {{4, 1, CMODE_FLOOR, 1, 1}, -1},
        {{8, 1, CMODE_FLOOR}, -1},       {{3, 2, CMODE_FLOOR}, -1},        {{3, -1, CMODE_FLOOR}, -1},
    };
    for (const auto& angle : angles)
        EXPECT_EQ(AsInteger(Call(TileInfo_GetAngle, Ints(angle.Args))), angle.Angle)
            << ::testing::PrintToString(angle.Args);

    // Heights use the same variant choice: (1, 1) reads Floor[5] of variant 3, which is 3. 0xEF in
    // the roof comes back unchanged, while 0xF0 in the left wall reads -1, as do an index outside
    // 0 to 15 and mode 4.
    const struct {
        std::vector<int> Args;
        int Height;
    } heights[] = {
        {{3, 1, CMODE_FLOOR, 5}, 0},
        {{3, 1, CMODE_FLOOR, 5, 1, 1}, 3},
        {{3, 1, CMODE_ROOF, 0}, 0xEF},
        {{3, 1, CMODE_LWALL, 15}, -1},
        {{3, 1, CMODE_FLOOR, 16}, -1},
        {{3, 1, CMODE_FLOOR, -1}, -1},
        {{3, 1, 4, 5}, -1},
        {{5, 1, CMODE_FLOOR, 5}, -1},
    };
    for (const auto& height : heights)
        EXPECT_EQ(AsInteger(Call(TileInfo_GetCollision, Ints(height.Args))), height.Height)
            << ::testing::PrintToString(height.Args);

    EXPECT_EQ(AsInteger(Call(TileInfo_GetBehaviorFlag, Ints({3, 1}))), 7);
    EXPECT_EQ(AsInteger(Call(TileInfo_IsCeiling, Ints({3, 1}))), 1);
    // Tile 6 has a sprite entry but no record, and it reads 0 here rather than -1.
    EXPECT_EQ(AsInteger(Call(TileInfo_IsCeiling, Ints({6, 1}))), 0);
    // None of the out-of-range lookups above logged an error.
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

TEST_F(TileInfoNativesTest, EmptyTileAndSpriteEntries) {
    Scene::EmptyTile = 1023;
    EXPECT_EQ(AsInteger(Call(TileInfo_GetEmptyTile, {})), 1023);
    // Null as the second argument is accepted and still matches the empty tile.
    EXPECT_EQ(AsInteger(Call(TileInfo_IsEmptySpace, {IntegerVal(1023), NullVal()})), 1);
    EXPECT_EQ(AsInteger(Call(TileInfo_IsEmptySpace, Ints({1022, 1}))), 0);

    // Back to the first tileset's sheet: the given frame, or its own.
    Scene::TileSpriteInfos[6] = TileSpriteInfo{nullptr, 2, 9, 0};
    // A handle of -1 means the first tileset's sheet. Animation 5 is asked for, yet AnimationIndex
    // reads 0, and a frame of -1 gives the tile its own index, 6.
    Call(TileInfo_SetSpriteInfo, Ints({6, -1, 5, -1}));
    EXPECT_EQ(Scene::TileSpriteInfos[6].Sprite, Scene::Tilesets[0].Sprite);
    EXPECT_EQ(Scene::TileSpriteInfos[6].AnimationIndex, 0);
    EXPECT_EQ(Scene::TileSpriteInfos[6].FrameIndex, 6);
    Call(TileInfo_SetSpriteInfo, Ints({6, -1, 5, 2}));
    EXPECT_EQ(Scene::TileSpriteInfos[6].FrameIndex, 2);
    // A handle naming no sprite, and tiles outside the entries, change
    // nothing.
    Call(TileInfo_SetSpriteInfo, Ints({6, 40, 1, 1}));
    Call(TileInfo_SetSpriteInfo, Ints({8, -1, 0, 0}));
    Call(TileInfo_SetSpriteInfo, Ints({-1, -1, 0, 0}));
    EXPECT_EQ(Scene::TileSpriteInfos[6].FrameIndex, 2);
    // Tiles 8 and -1 neither fail nor add entries, so the list keeps its eight.
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 8u);
}

// A collidable layer with one fully solid tile at cell (1, 1): pixels 16 to
// 31 both ways.
TEST_F(TileInfoNativesTest, TileCollisionProbesTheCollidableLayers) {
    Scene::TileCfgLoaded = true;
    Scene::EmptyTile = 0;
    // Plane A, tile 2: the tile id that the layer cell below holds in its low bits.
    TileConfig& solid = Scene::TileCfg[0][2];
    // Floor and left wall heights of 0 with roof and right wall heights of 15 make every column
    // and row solid.
    for (int i = 0; i < 16; i++) {
        solid.Floor[i] = solid.LWall[i] = 0;
        solid.Roof[i] = solid.RWall[i] = 15;
    }
    // This angle is the 0x10 that PointExtended returns below.
    solid.FloorAngle = 0x10;
    Scene::Layers.push_back(SceneLayer(3, 3));
    // Flags of 1 make the layer collidable, per the comment above.
    Scene::Layers[0].Flags = 1;
    // Cells are row-major with rows of 1 << WidthShift cells, so x + (y << WidthShift) is cell (1,
    // 1).
    Scene::Layers[0].Tiles[1 + (1 << Scene::Layers[0].WidthShift)] = 2 | 0x3C000000u;

    // Points 16.0 and 31.9 lie inside the 16 to 31 span; 15.9, 32.0, a negative y and 1e20 fall
    // outside it and read 0 without failing.
    const struct {
        float X, Y;
        int Solid;
    } points[] = {{16.0f, 16.0f, 1}, {31.9f, 31.9f, 1}, {15.9f, 20.0f, 0},
                  {20.0f, 32.0f, 0}, {10.7f, -0.2f, 0}, {1e20f, 20.0f, 0}};
    for (const auto& point : points)
        EXPECT_EQ(AsInteger(Call(TileCollision_Point, {DecimalVal(point.X), DecimalVal(point.Y)})), point.Solid)
            << point.X << "," << point.Y;
    EXPECT_EQ(AsInteger(Call(TileCollision_PointExtended, Ints({20, 20, 0, 0x101}))), 0x10);
    EXPECT_EQ(AsInteger(Call(TileCollision_PointExtended, Ints({20, 20, 2, 15}))), -1);
    // x = 40 is column 2, which holds no tile.
    EXPECT_EQ(AsInteger(Call(TileCollision_PointExtended, Ints({40, 20, 0, 15}))), -1);

    // A probe whose last argument drives no entity reports it after the walk.
    VMValue probe = Call(TileCollision_Line, {IntegerVal(20), IntegerVal(0), IntegerVal(0), IntegerVal(40),
                                              IntegerVal(0), IntegerVal(-1), IntegerVal(0)});
    // The walk runs first, then the integer seventh argument is reported and the result is null.
    EXPECT_TRUE(IsNull(probe));
    EXPECT_NE(NewLog().find("Expected argument 7 to be of type Instance instead of Integer."), std::string::npos);
    // The layer is disposed and removed so that no later test finds it in Scene::Layers.
    Scene::Layers[0].Dispose();
    Scene::Layers.clear();
}

}  // namespace
