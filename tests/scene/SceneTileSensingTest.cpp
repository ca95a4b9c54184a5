// Tile sensing: one pixel (Scene::CollisionAt) and line probes
// (Scene::CollisionInLine) over small layers made in memory, with answers
// worked out by hand from the tiles placed.
#include <gtest/gtest.h>

#include <climits>

#include "scene/Scene.h"
#include "scene/support/TileWorld.h"

namespace {

enum Tiles {
    FULL = 1,
    FALLING = 2,  // 45 degrees, falling to the right: floor angle 0x20
    TILTED = 3,   // a full block whose floor angle is 250
};

class SceneTileSensing : public testing::Test {
protected:
    void SetUp() override {
        TileWorld::MakePlanes(8);
        const uint8_t falling[4] = {0x20, 0xC0, 0x40, 0x80};
        const uint8_t tilted[4] = {250, 0xC0, 0x40, 0x80};
        TileWorld::SetShape(FULL, FullRows, false, FlatAngles);
        TileWorld::SetShape(FALLING, FallingRows, false, falling);
        TileWorld::SetShape(TILTED, FullRows, false, tilted);
        TileWorld::AddLayer(16, 8);
    }
    void TearDown() override { TileWorld::Clear(); }

    static int At(int x, int y, int sides, int plane = 0) {
        return Scene::CollisionAt(x, y, plane, sides, nullptr);
    }
};

// ==== one pixel ==================================================================================

TEST_F(SceneTileSensing, APixelReportsTheAngleOfTheSideAsked) {
    TileWorld::Put(0, 2, 2, FULL | TileWorld::AllSolid);
    const struct {
        int Sides;
        int Angle;
    } cases[] = {{1, 0x00}, {2, 0x40}, {4, 0x80}, {8, 0xC0}, {3, 0x00}, {15, 0x00}, {0x12, 0x40}, {0x18, 0xC0}};
    for (const auto& c : cases)
        EXPECT_EQ(At(40, 40, c.Sides), c.Angle) << "sides " << c.Sides;
    EXPECT_EQ(At(40, 40, 0), -1) << "no side asked";
    EXPECT_EQ(At(40, 40, 1, 1), 0x00) << "plane B";
    EXPECT_EQ(At(40, 40, 1, 2), -1) << "no third plane";
    EXPECT_EQ(At(40, 40, 1, -1), -1);
    EXPECT_EQ(At(31, 40, 1), -1) << "the cell to the left is empty";
    EXPECT_EQ(At(-5, 40, 1), -1);
    EXPECT_EQ(At(40, 200, 1), -1) << "below the layer";
}

TEST_F(SceneTileSensing, APixelMeetsOnlyTheSidesItsCellIsSolidOn) {
    TileWorld::Put(0, 4, 2, FULL | TileWorld::SidesA);
    TileWorld::Put(0, 6, 2, FULL | TileWorld::TopA);
    TileWorld::Put(0, 8, 2, FULL | TileWorld::TopB | TileWorld::SidesB);
    EXPECT_EQ(At(70, 40, 1), -1) << "sides-and-bottom cell, top asked";
    EXPECT_EQ(At(70, 40, 2), 0x40);
    EXPECT_EQ(At(70, 40, 2, 1), -1) << "nothing on plane B";
    EXPECT_EQ(At(100, 40, 1), 0x00) << "top-only cell";
    EXPECT_EQ(At(100, 40, 2), -1);
    EXPECT_EQ(At(100, 40, 0x10), -1) << "bit 4 alone asks for no side";
    EXPECT_EQ(At(100, 40, 0x12), 0x40) << "bit 4 with a side lets the top count";
    EXPECT_EQ(At(132, 40, 1), -1);
    EXPECT_EQ(At(132, 40, 1, 1), 0x00);
}

TEST_F(SceneTileSensing, APixelAboveTheSurfaceFallsThroughToTheNextLayer) {
    // Flipped horizontally, the falling slope rises to the right: column c
    // is solid from row 15 - c, with floor angle -0x20.
    TileWorld::Put(0, 8, 2, FALLING | TileWorld::FlipX | TileWorld::AllSolid);
    EXPECT_EQ(At(128 + 3, 32 + 11, 1), -1);
    EXPECT_EQ(At(128 + 3, 32 + 12, 1), 0xE0);
    EXPECT_EQ(At(128 + 3, 32 + 15, 1), 0xE0);
    int second = TileWorld::AddLayer(16, 8);
    TileWorld::Put(second, 8, 2, TILTED | TileWorld::TopA);
    EXPECT_EQ(At(128 + 3, 32 + 11, 1), 250);
    EXPECT_EQ(At(128 + 3, 32 + 12, 1), 0xE0) << "the first layer still wins where it is solid";

    // A layer offset moves its cells; a layer that is not collidable is
    // not looked at.
    Scene::Layers[second].OffsetX = 32;
    EXPECT_EQ(At(128 + 3, 32 + 11, 1), -1);
    EXPECT_EQ(At(160 + 3, 32 + 11, 1), 250);
    Scene::Layers[second].Flags = 0;
    EXPECT_EQ(At(160 + 3, 32 + 11, 1), -1);
}

// A tile index at or past the tile count has no record in the planes.
TEST_F(SceneTileSensing, CellsWithoutARecordAreEmpty) {
    TileWorld::Put(0, 2, 2, 500 | TileWorld::AllSolid);
    TileWorld::Put(0, 3, 2, 8 | TileWorld::AllSolid);
    TileWorld::Put(0, 4, 2, 0x00FFFFFF | TileWorld::AllSolid | TileWorld::FlipX | TileWorld::FlipY);
    for (int x : {40, 56, 72}) {
        EXPECT_EQ(At(x, 40, 15), -1) << x;
        Sensor sensor = {};
        EXPECT_EQ(Scene::CollisionInLine(x, 0, SensorDirection_Down, 100, 0, false, &sensor), -1) << x;
    }
    TileWorld::Put(0, 5, 2, FULL | TileWorld::AllSolid);
    EXPECT_EQ(At(88, 40, 1), 0);
    Scene::EmptyTile = FULL;
    EXPECT_EQ(At(88, 40, 1), -1) << "the scene's empty tile";
}

// ==== lines ======================================================================================

class SceneTileLines : public SceneTileSensing {
protected:
    void SetUp() override {
        SceneTileSensing::SetUp();
        for (auto cell : {std::pair<int, int>{2, 4}, {2, 6}, {5, 1}, {7, 1}})
            TileWorld::Put(0, cell.first, cell.second, FULL | TileWorld::AllSolid);
        TileWorld::Put(0, 10, 4, TILTED | TileWorld::AllSolid);
    }
    Sensor probe = {};
    int Line(int x, int y, int direction, int length, bool compare = false, int plane = 0) {
        return Scene::CollisionInLine(x, y, direction, length, plane, compare, &probe);
    }
};

TEST_F(SceneTileLines, EachDirectionFindsTheNearestSurface) {
    const struct {
        int X, Y, Direction, Length;
        int Angle, HitX, HitY;
    } cases[] = {
        // Down stops at the first surface of a layer: (2, 4), not (2, 6).
        {40, 10, SensorDirection_Down, 100, 0x00, 40, 64},
        // Up meets the bottom of (2, 6) before that of (2, 4).
        {40, 127, SensorDirection_Up, 100, 0x80, 40, 111},
        // Right meets the left side of (5, 1), left the right side of (7, 1).
        {60, 20, SensorDirection_Right, 100, 0xC0, 80, 20},
        {130, 20, SensorDirection_Left, 100, 0x40, 127, 20},
        // Too short to reach.
        {60, 20, SensorDirection_Right, 19, -1, 0, 0},
        {60, 20, SensorDirection_Right, 20, 0xC0, 80, 20},
        // Length 0 sees only a surface at the start itself.
        {40, 64, SensorDirection_Down, 0, 0x00, 40, 64},
        {40, 63, SensorDirection_Down, 0, -1, 0, 0},
        // A surface behind the start does not count.
        {40, 65, SensorDirection_Down, 31, 0x00, 40, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.X << "," << c.Y << " direction " << c.Direction << " length " << c.Length);
        probe = {};
        EXPECT_EQ(Line(c.X, c.Y, c.Direction, c.Length), c.Angle);
        EXPECT_EQ(probe.Collided, c.Angle >= 0 ? 1 : 0);
        if (c.Angle >= 0) {
            EXPECT_EQ(probe.X, c.HitX);
            EXPECT_EQ(probe.Y, c.HitY);
            EXPECT_EQ(probe.Angle, c.Angle);
        }
    }
}

TEST_F(SceneTileLines, TheNearestHitOfAllLayersWinsAndOffsetsAreAdded) {
    int second = TileWorld::AddLayer(16, 8);
    TileWorld::Put(second, 2, 3, TILTED | TileWorld::TopA);
    EXPECT_EQ(Line(40, 10, SensorDirection_Down, 100), 250);
    EXPECT_EQ(probe.Y, 48);
    // The first layer moved by (32, 16): its (2, 4) is met from (8, -6),
    // and reported back in the caller's coordinates.
    Scene::Layers[second].Flags = 0;
    Scene::Layers[0].OffsetX = 32;
    Scene::Layers[0].OffsetY = 16;
    EXPECT_EQ(Line(8, -6, SensorDirection_Down, 100), 0);
    EXPECT_EQ(probe.X, 8);
    EXPECT_EQ(probe.Y, 48);
}

TEST_F(SceneTileLines, AnglesAreComparedWithoutWrapping) {
    probe.Angle = 5;
    EXPECT_EQ(Line(168, 0, SensorDirection_Down, 100, true), -1) << "250 - 5 is not within 32";
    EXPECT_EQ(probe.Collided, 0);
    probe.Angle = 230;
    EXPECT_EQ(Line(168, 0, SensorDirection_Down, 100, true), 250);
    probe.Angle = 5;
    EXPECT_EQ(Line(168, 0, SensorDirection_Down, 100, false), 250);
}

TEST_F(SceneTileLines, RefusedProbesLeaveTheSensorAlone) {
    probe = {1, 2, 7, 9};
    EXPECT_EQ(Line(40, 10, SensorDirection_Down, -1), -1);
    EXPECT_EQ(Line(40, 10, SensorDirection_Down, 100, false, -1), -1);
    EXPECT_EQ(Line(40, 10, SensorDirection_Down, 100, false, 2), -1);
    EXPECT_EQ(probe.Collided, 7);
    EXPECT_EQ(probe.Angle, 9);
    // Any other direction is walked but never hits.
    EXPECT_EQ(Line(40, 10, 4, 100), -1);
    EXPECT_EQ(probe.Collided, 0);
}

// Probes as long as an integer holds: the walk is neither cut short by an
// overflowing cell count nor longer than the layer.
TEST_F(SceneTileLines, LongProbesReachAcrossAndStayBounded) {
    EXPECT_EQ(Line(-100000, 20, SensorDirection_Right, INT_MAX), 0xC0);
    EXPECT_EQ(probe.X, 80);
    EXPECT_EQ(Line(1000000, 20, SensorDirection_Left, INT_MAX), 0x40);
    EXPECT_EQ(probe.X, 127);
    EXPECT_EQ(Line(40, INT_MIN, SensorDirection_Down, INT_MAX), -1) << "the surface is past the length";
    EXPECT_EQ(Line(40, -1000, SensorDirection_Down, INT_MAX), 0);
    EXPECT_EQ(probe.Y, 64);
    EXPECT_EQ(Line(40, INT_MAX, SensorDirection_Up, INT_MAX), 0x80);
    EXPECT_EQ(probe.Y, 111);
    EXPECT_EQ(Line(INT_MAX, 20, SensorDirection_Left, INT_MAX), 0x40);
    EXPECT_EQ(Line(INT_MIN, 20, SensorDirection_Right, INT_MAX), -1) << "out of reach";
}

}  // namespace
