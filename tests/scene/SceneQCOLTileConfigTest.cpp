// The engine's own tile collision files ("TCOL"), written by Python's
// struct, read through Scene::LoadTileCollisions.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "support/PythonTool.h"
#include "support/TileShapes.h"

namespace {

// tcol(records, count, size, cut): records are (ceiling, angle, solid,
// heights); count defaults to their number; cut drops bytes at the end.
const char* const kMakeTCOL =
    "import struct, sys\n"
    "def tcol(records, count=None, size=16, cut=0):\n"
    "    data = struct.pack('<4sIB3xI', b'TCOL', len(records) if count is None else count, size, 0)\n"
    "    for ceiling, angle, solid, heights in records:\n"
    "        data += bytes([ceiling, angle, solid]) + bytes(heights)\n"
    "    sys.stdout.buffer.write(data[:len(data) - cut])\n";

// One record of the TCOL file together with what the test expects of it: Heights gives one height
// per column, Ceiling and Solid are written as bytes, and Angle is the stored angle byte.
struct Shape {
    const char* Name;
    int Ceiling, Angle, Solid;
    int Heights[16];
    int Angles[4];  // floor, left wall, right wall, roof of the unflipped record
};

// Expands to a brace list of sixteen copies of h, which fills Heights for a flat record.
#define ALL(h) {h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h}

// Record i is written to tile 2 + i in the first test. The wall-range rows sit on either side of a
// boundary: 0xCA and 0xF6 are expected to carry into the left-wall angle while 0xC9 falls back to
// 0xC0, and 0x36 carries into the right-wall angle while 0x37 falls back to 0x40.
const Shape kShapes[] = {
    {"solid at 8", 0, 0x00, 1, ALL(8), {0x00, 0xC0, 0x40, 0x80}},
    {"45-degree slope", 0, 0x20, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0x20, 0xC0, 0x20, 0x80}},
    {"ceiling at 4", 1, 0x00, 1, ALL(4), {0x00, 0xC0, 0x40, 0x00}},
    {"not solid", 0, 0x10, 0, ALL(3), {0x10, 0xC0, 0x10, 0x80}},
    {"default angle", 0, 0xFF, 1, ALL(0), {0x00, 0xC0, 0x40, 0x80}},
    {"ceiling default angle", 1, 0xFF, 1, ALL(0), {0x00, 0xC0, 0x40, 0x80}},
    {"left wall range low", 0, 0xCA, 1, ALL(2), {0xCA, 0xCA, 0x40, 0x80}},
    {"left wall range high", 0, 0xF6, 1, ALL(2), {0xF6, 0xF6, 0x40, 0x80}},
    {"below left wall range", 0, 0xC9, 1, ALL(2), {0xC9, 0xC0, 0x40, 0x80}},
    {"right wall range", 0, 0x36, 1, ALL(2), {0x36, 0xC0, 0x36, 0x80}},
    {"above right wall range", 0, 0x37, 1, ALL(2), {0x37, 0xC0, 0x40, 0x80}},
    {"ceiling left wall", 1, 0x81, 1, ALL(2), {0x00, 0x81, 0x40, 0x81}},
    {"ceiling outside both", 1, 0x80, 1, ALL(2), {0x00, 0xC0, 0x40, 0x80}},
    {"ceiling right wall", 1, 0x7F, 1, ALL(2), {0x00, 0xC0, 0x7F, 0x7F}},
    {"gaps and tall heights", 0, 0x00, 1, {16, 3, 200, 15, 0, 17, 9, 9, 1, 255, 4, 4, 4, 16, 2, 6}, {0, 0xC0, 0x40, 0x80}},
    {"ceiling with gaps", 1, 0x00, 1, {16, 3, 200, 15, 0, 17, 9, 9, 1, 255, 4, 4, 4, 16, 2, 6}, {0, 0xC0, 0x40, 0}},
};

// Builds the Python list that tcol() takes, one (ceiling, angle, solid, [heights]) tuple per
// shape, with trailing commas that Python accepts. For example, "solid at 8" becomes
// "(0,0,1,[8,8,...,8,]),".
std::string RecordList(const Shape* shapes, size_t count) {
    std::string list = "[";
    for (size_t i = 0; i < count; i++) {
        const Shape& s = shapes[i];
        list += "(" + std::to_string(s.Ceiling) + "," + std::to_string(s.Angle) + "," + std::to_string(s.Solid) + ",[";
        for (int h : s.Heights)
            list += std::to_string(h) + ",";
        list += "]),";
    }
    return list + "]";
}

// The rows the reference bitmap takes: heights 16 and up leave a column
// empty; ceiling pieces reach down to row 15 - h.
TileBitmap BitmapOf(const Shape& shape) {
    // Row per column for the reference bitmap, with -1 marking an empty column.
    int rows[16];
    for (int c = 0; c < 16; c++) {
        int h = shape.Heights[c];
        // A floor column of height 4 fills to row 4 and a ceiling column of height 4 reaches row
        // 11 (15 - 4). Heights 16, 17, 200 and 255 give -1, and so does every column of a record
        // that is not solid.
        rows[c] = !shape.Solid || h > 15 ? -1 : shape.Ceiling ? 15 - h : h;
    }
    return TileBitmap::Columns(rows, shape.Ceiling != 0);
}

class SceneQCOLTileConfig : public TileCollisionFixture {
protected:
    // tileset 0 at tile 0; every plane record set to 16.
    void MakeScene(int tiles, int tilesetStart, int tilesetTiles) {
        // The scene is given TileCount tiles and two tilesets, and only the second one is placed.
        // InitTileCollisions runs last, after these values are set. Every loop below calls
        // UnloadTileCollisions before it calls MakeScene again.
        Scene::TileCount = tiles;
        Scene::Tilesets.resize(2);
        Scene::Tilesets[1].StartTile = tilesetStart;
        Scene::Tilesets[1].TileCount = tilesetTiles;
        Scene::InitTileCollisions();
    }
    // The helper script and the call run as one Python program, and its standard output becomes
    // the resource Tiles.tcol.
    void WriteTCOL(const std::string& call) { WriteResource("Tiles.tcol", RunPython(std::string(kMakeTCOL) + call)); }
    // The unflipped record of a tile has its tables still at 16.
    static bool Untouched(int tile) { return Scene::TileCfg[0][tile].Floor[0] == 16; }
};

TEST_F(SceneQCOLTileConfig, RecordsBecomeTheirShapesInEveryVariantAndPlane) {
    const size_t n = sizeof kShapes / sizeof kShapes[0];
    // The tileset gets n + 1 tiles, which is n records plus the empty one, so no count warning is
    // logged. Tile 1 sits before the records and tile 2 + n after them, so both keep their initial
    // tables.
    MakeScene(40, 2, (int)n + 1);
    WriteTCOL("tcol(" + RecordList(kShapes, n) + ")\n");
    EXPECT_EQ(LoadLogged("Tiles.tcol", 1), "");
    EXPECT_TRUE(Scene::TileCfgLoaded);

    // With 40 tiles, variants 1 to 3 of a tile sit 40, 80 and 120 entries after its unflipped
    // record in the same plane.
    const TileConfig* planeA = Scene::TileCfg[0];
    for (size_t i = 0; i < n; i++) {
        const Shape& shape = kShapes[i];
        SCOPED_TRACE(shape.Name);
        int tile = 2 + (int)i;
        ExpectAllVariants(planeA, 40, tile, BitmapOf(shape));
        const TileConfig& r = planeA[tile];
        EXPECT_EQ(r.FloorAngle, shape.Angles[0]);
        EXPECT_EQ(r.LWallAngle, shape.Angles[1]);
        EXPECT_EQ(r.RWallAngle, shape.Angles[2]);
        EXPECT_EQ(r.RoofAngle, shape.Angles[3]);
        EXPECT_EQ(r.IsCeiling, shape.Ceiling);
        EXPECT_EQ(r.BehaviorFlag, 0);
        // Only the unflipped record keeps the ceiling flag; each flipped variant is expected to
        // have IsCeiling 0.
        for (int v = 1; v < 4; v++)
            EXPECT_EQ(planeA[tile + v * 40].IsCeiling, 0);
    }
    EXPECT_TRUE(Untouched(1));
    EXPECT_TRUE(Untouched(2 + (int)n));
    // The 160 entries are 4 variants times 40 tiles. The second plane must come out byte for byte
    // the same as the first.
    EXPECT_EQ(memcmp(Scene::TileCfg[0], Scene::TileCfg[1], 160 * sizeof(TileConfig)), 0);

    // Values the flips hold exactly.
    const TileConfig* solid8 = &planeA[2];
    // Variant 1 of the "solid at 8" tile is expected to give LWall 0xF0 at row 7 and 0 at row 8,
    // RWall 15 at row 8, and in variant 2 Floor 0 and Roof 7. Its four angles come back to the
    // defaults 0x00, 0xC0, 0x40 and 0x80.
    EXPECT_EQ(solid8[40].LWall[7], 0xF0);
    EXPECT_EQ(solid8[40].LWall[8], 0);
    EXPECT_EQ(solid8[40].RWall[8], 15);
    EXPECT_EQ(solid8[80].Floor[3], 0);
    EXPECT_EQ(solid8[80].Roof[3], 7);
    const uint8_t flat[4] = {solid8[80].FloorAngle, solid8[80].LWallAngle, solid8[80].RWallAngle, solid8[80].RoofAngle};
    EXPECT_EQ(std::vector<int>(flat, flat + 4), (std::vector<int>{0x00, 0xC0, 0x40, 0x80}));
    // Variant 1 of the 45-degree slope has its floor run from 15 down to 0. Its floor and
    // left-wall angles are 0xE0, which is 0x100 - 0x20.
    const TileConfig& slopeX = planeA[3 + 40];
    EXPECT_EQ(slopeX.Floor[0], 15);
    EXPECT_EQ(slopeX.Floor[15], 0);
    const uint8_t turned[4] = {slopeX.FloorAngle, slopeX.LWallAngle, slopeX.RWallAngle, slopeX.RoofAngle};
    EXPECT_EQ(std::vector<int>(turned, turned + 4), (std::vector<int>{0xE0, 0xE0, 0x40, 0x80}));
    // The record that is not solid is expected to give Roof[0] 0xFF in its unflipped entry and
    // 0xF0 in variant 3.
    const TileConfig* notSolid = &planeA[5];
    EXPECT_EQ(notSolid[0].Roof[0], 0xFF);
    EXPECT_EQ(notSolid[120].Roof[0], 0xF0);
}

TEST_F(SceneQCOLTileConfig, RecordCountIsHeldToTheTilesetsTiles) {
    // A tileset of 7 tiles: 6 and the empty one.
    const struct {
        // Records is how many records the file holds, and Filled is how many tiles should receive
        // one. Filled is capped at 6 because the seventh tile of the tileset is the empty one.
        int Records;
        const char* Log;
        int Filled;
    } cases[] = {
        {5, "  WARNING: There are less tile collisions (5) than actual tiles! (7) (Tiles.tcol)\n", 5},
        {6, "", 6},
        {7, "", 6},
        {8, "  WARNING: There are more tile collisions (8) than actual tiles! (7) (Tiles.tcol)\n", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Records);
        MakeScene(16, 3, 7);
        WriteTCOL("tcol([(0, 0, 1, [5] * 16)] * " + std::to_string(c.Records) + ")\n");
        EXPECT_EQ(LoadLogged("Tiles.tcol", 1), c.Log);
        // Tiles 3 to 9 make up the tileset. Tiles from 3 + Filled onward must keep their initial
        // tables.
        for (int t = 3; t < 10; t++)
            EXPECT_EQ(Untouched(t), t >= 3 + c.Filled) << "tile " << t;
        // The second plane gets the same record. With 16 tiles, index 3 + 32 is variant 2 of tile
        // 3, whose Roof[0] is 10, which is 15 - 5.
        EXPECT_EQ(Scene::TileCfg[1][3].Floor[0], 5);
        EXPECT_EQ(Scene::TileCfg[1][3 + 32].Roof[0], 10);
        Scene::UnloadTileCollisions();
    }
}

// The first tileset of a Tiled map begins with the placeholder of gid 0; its
// first record is the shape of its first tile, gid 1, as for every tileset
// whose first gid is its start.
TEST_F(SceneQCOLTileConfig, RecordsOfATiledMapsFirstTilesetBeginAtItsFirstTile) {
    // A single tileset starting at tile 0 with first global ID 1. Its three records must land on
    // tiles 1 to 3, so the heights [gid] * 16 make each Floor[0] equal its gid. Tile 0 and tile 4
    // stay as they were.
    Scene::TileCount = 8;
    Scene::Tilesets.resize(1);
    Scene::Tilesets[0].StartTile = 0;
    Scene::Tilesets[0].FirstGlobalID = 1;
    Scene::Tilesets[0].TileCount = 4;  // three tiles and the placeholder
    Scene::InitTileCollisions();
    WriteTCOL("tcol([(0, 0, 1, [1] * 16), (0, 0, 1, [2] * 16), (0, 0, 1, [3] * 16)])\n");
    EXPECT_EQ(LoadLogged("Tiles.tcol", 0), "");
    EXPECT_TRUE(Untouched(0));
    for (int gid = 1; gid <= 3; gid++)
        EXPECT_EQ(Scene::TileCfg[0][gid].Floor[0], gid) << "gid " << gid;
    EXPECT_TRUE(Untouched(4));
}

TEST_F(SceneQCOLTileConfig, DamagedFilesAreRefusedWithoutChanges) {
    // The header packs to 16 bytes (4 + 4 + 1 + 3 + 4). With cut=12 only the 4-byte magic is left,
    // so the count reads 0 and the size reads 0. A count of 0xFFFFFFFF is warned about, and the
    // error still names 6 records, the tileset's 6 tiles.
    const struct {
        const char* Name;
        std::string Call;
        const char* Log;
    } cases[] = {
        {"truncated record", "tcol([(0, 0, 1, [5] * 16)] * 6, cut=4)",
         "    ERROR: Tile collision file ends before its 6 records! (Tiles.tcol)\n"},
        {"count past the end", "tcol([(0, 0, 1, [5] * 16)] * 2, count=0xFFFFFFFF)",
         "  WARNING: There are more tile collisions (4294967295) than actual tiles! (7) (Tiles.tcol)\n"
         "    ERROR: Tile collision file ends before its 6 records! (Tiles.tcol)\n"},
        {"header only", "tcol([], cut=12)",
         "  WARNING: There are less tile collisions (0) than actual tiles! (7) (Tiles.tcol)\n"
         "    ERROR: Tile collision files of tile size 0 are not supported! (Tiles.tcol)\n"},
        {"other tile size", "tcol([(0, 0, 1, [5] * 8)] * 6, size=8)",
         "    ERROR: Tile collision files of tile size 8 are not supported! (Tiles.tcol)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeScene(16, 3, 7);
        WriteTCOL(c.Call + "\n");
        EXPECT_EQ(LoadLogged("Tiles.tcol", 1), c.Log);
        // Every case must leave TileCfgLoaded false and all 16 tiles untouched, so a damaged file
        // changes nothing.
        EXPECT_FALSE(Scene::TileCfgLoaded);
        for (int t = 0; t < 16; t++)
            EXPECT_TRUE(Untouched(t)) << "tile " << t;
        Scene::UnloadTileCollisions();
    }
}

TEST_F(SceneQCOLTileConfig, RecordsNeverRunPastThePlanes) {
    // A tileset reaching past the scene's tiles, and one that claims no
    // tiles at all (its count minus one wraps): only tiles the planes hold
    // are written.
    MakeScene(12, 10, 7);
    // A tileset starting at tile 10 with 7 tiles in a 12-tile scene leaves only tiles 10 and 11 to
    // write. Tile 11 + 36 is variant 3 of tile 11, where Roof[0] is 14, which is 15 - 1.
    WriteTCOL("tcol([(0, 0, 1, [1] * 16)] * 6)\n");
    EXPECT_EQ(LoadLogged("Tiles.tcol", 1), "");
    EXPECT_EQ(Scene::TileCfg[0][11].Floor[0], 1);
    EXPECT_EQ(Scene::TileCfg[1][11 + 36].Roof[0], 14);

    Scene::UnloadTileCollisions();
    // This tileset has 0 tiles, so the file's 5 records draw the "more" warning against 0. Tile 11
    // is still written, and tile 8, before the tileset's start, stays untouched.
    MakeScene(12, 9, 0);
    WriteTCOL("tcol([(0, 0, 1, [2] * 16)] * 5)\n");
    EXPECT_EQ(LoadLogged("Tiles.tcol", 1),
              "  WARNING: There are more tile collisions (5) than actual tiles! (0) (Tiles.tcol)\n");
    EXPECT_EQ(Scene::TileCfg[0][11].Floor[0], 2);
    EXPECT_TRUE(Untouched(8));
}

}  // namespace
