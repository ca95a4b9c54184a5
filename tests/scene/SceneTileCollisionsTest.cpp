// Collision planes, RSDK tile configurations (files made by Python's zlib
// and struct) and the tile words written into layers.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "support/TileShapes.h"

namespace {

// The rows the reference bitmap takes: -1 for a column not solid.
void SolidRows(const int heights[16], unsigned solidMask, int rows[16]) {
    // Bit c of solidMask chooses heights[c] or -1. For example, mask 0x0008 with heights[3] = 10
    // gives -1 everywhere except rows[3] = 10.
    for (int c = 0; c < 16; c++)
        rows[c] = (solidMask >> c) & 1 ? heights[c] : -1;
}

class SceneTileCollisions : public TileCollisionFixture {};

// ==== planes =====================================================================================

TEST_F(SceneTileCollisions, PlanesAreMadeForTheSceneTilesAndFreed) {
    // InitTileCollisions takes TileCount and BaseTileCount from the 10 sprite infos and
    // BaseTilesetCount from the 3 tilesets.
    Scene::TileSpriteInfos.resize(10);
    Scene::Tilesets.resize(3);
    Scene::InitTileCollisions();
    EXPECT_EQ(Scene::TileCount, 10);
    EXPECT_EQ(Scene::BaseTileCount, 10);
    EXPECT_EQ(Scene::BaseTilesetCount, 3);
    ASSERT_EQ(Scene::TileCfg.size(), 2u);
    for (TileConfig* plane : Scene::TileCfg) {
        // Each plane holds four records per tile: the tiles themselves, then three flipped copies
        // at offsets of TileCount, 2·TileCount and 3·TileCount. With 10 tiles that makes 40
        // records.
        for (int i = 0; i < 40; i++) {
            // A fresh record holds 16 in its height tables and zero angles. Later tests read 16 as
            // "nothing loaded".
            EXPECT_EQ(plane[i].Floor[0], 16);
            EXPECT_EQ(plane[i].Roof[15], 16);
            EXPECT_EQ(plane[i].RWall[7], 16);
            EXPECT_EQ(plane[i].FloorAngle, 0);
            EXPECT_EQ(plane[i].IsCeiling, 0);
        }
    }
    // Both planes start byte for byte the same.
    EXPECT_EQ(memcmp(Scene::TileCfg[0], Scene::TileCfg[1], 40 * sizeof(TileConfig)), 0);

    Scene::TileCfg[0][3].FloorAngle = 0x40;
    Scene::TileCfg[0][3].Floor[2] = 1;
    // Clearing resets the height tables to 16 but keeps the angles, so 0x40 survives.
    Scene::ClearTileCollisions(&Scene::TileCfg[0][3], 1);
    EXPECT_EQ(Scene::TileCfg[0][3].Floor[2], 16);
    EXPECT_EQ(Scene::TileCfg[0][3].FloorAngle, 0x40);

    Scene::TileCfgLoaded = true;
    Scene::UnloadTileCollisions();
    EXPECT_TRUE(Scene::TileCfg.empty());
    EXPECT_FALSE(Scene::TileCfgLoaded);
    EXPECT_EQ(Scene::TileCount, 0);

    // Without tiles the planes hold the 1024 of an RSDK scene; a count the
    // reader set is kept.
    Scene::TileSpriteInfos.clear();
    // After Unload, TileCount is 0 and there are no sprite infos, so the count becomes 1024. That
    // gives 4096 records per plane, and 4095 is the last one.
    Scene::InitTileCollisions();
    EXPECT_EQ(Scene::TileCount, 1024);
    EXPECT_EQ(Scene::TileCfg[1][4095].LWall[15], 16);
    Scene::UnloadTileCollisions();
    Scene::TileCount = 7;
    Scene::InitTileCollisions();
    EXPECT_EQ(Scene::BaseTileCount, 7);
}

// ==== RSDK tiles =================================================================================

TEST_F(SceneTileCollisions, RSDKTilesAndTheirFlipsMatchTheirPixels) {
    // 64 tiles make 256 records per plane. Variant 1 of tile t is at t + 64, variant 2 at t + 128
    // and variant 3 at t + 192.
    Scene::TileCount = 64;
    Scene::InitTileCollisions();
    TileConfig* plane = Scene::TileCfg[0];
    const uint8_t flat[4] = {0, 0, 0, 0};
    unsigned seed = 12345;
    for (int t = 0; t < 64; t++) {
        int heights[16];
        for (int& h : heights) {
            // A fixed seed and linear congruential step give the same tiles on every run. Bits 16
            // and up, taken mod 16, give a height from 0 to 15.
            seed = seed * 1103515245u + 12345u;
            h = (int)((seed >> 16) % 16);
        }
        // A few fixed shapes first, then random columns and gaps.
        unsigned mask = t == 0 ? 0xFFFF : t == 1 ? 0x0000 : t == 2 ? 0x0008 : (seed >> 8) & 0xFFFF;
        if (t == 0)
            memset(heights, 0, sizeof heights);
        if (t == 2)
            heights[3] = 10;
        // Tiles 32 to 63 are read as ceiling tiles.
        bool ceiling = t >= 32;
        std::string bytes = RSDKTile(heights, mask, ceiling, flat, t);
        Scene::ReadRSDKTile(&plane[t], (const uint8_t*)bytes.data());

        int rows[16];
        SolidRows(heights, mask, rows);
        // All four variants of tile t are compared with the bitmap built from its rows.
        ExpectAllVariants(plane, 64, t, TileBitmap::Columns(rows, ceiling));
        EXPECT_EQ(plane[t].IsCeiling, ceiling ? 1 : 0);
        // The behavior flag goes only to the unflipped record. Variant 3 is never a ceiling, even
        // for a ceiling tile.
        EXPECT_EQ(plane[t].BehaviorFlag, t);
        EXPECT_EQ(plane[t + 64].BehaviorFlag, 0);
        EXPECT_EQ(plane[t + 192].IsCeiling, 0);
    }

    // The exact values a flipped table holds where the source was empty.
    const TileConfig& column3 = plane[2];
    // Tile 2's only pixel column is 3 from row 10 down, so LWall is 0xFF at row 9 and 3 at row 10.
    EXPECT_EQ(column3.LWall[9], 0xFF);
    EXPECT_EQ(column3.LWall[10], 3);
    // The horizontal flip moves column 3 to column 12 and keeps row 10.
    EXPECT_EQ(plane[2 + 64].Floor[12], 10);
    EXPECT_EQ(plane[2 + 64].LWall[9], 0xF0);
    EXPECT_EQ(plane[2 + 64].RWall[15], 12);
    const TileConfig* empty = &plane[1];
    // An empty tile's flips differ: horizontal gives Floor 0xFF and LWall 0xF0, vertical gives the
    // reverse, and both flips give 0xF0 in Roof and RWall.
    EXPECT_EQ(empty[64].Floor[0], 0xFF);
    EXPECT_EQ(empty[64].LWall[0], 0xF0);
    EXPECT_EQ(empty[128].Floor[0], 0xF0);
    EXPECT_EQ(empty[128].LWall[0], 0xFF);
    EXPECT_EQ(empty[192].Roof[5], 0xF0);
    EXPECT_EQ(empty[192].RWall[5], 0xF0);
}

TEST_F(SceneTileCollisions, RSDKAnglesTurnWithTheFlips) {
    Scene::TileCount = 4;
    Scene::InitTileCollisions();
    // With 4 tiles, variant v of tile 0 is plane[v * 4].
    TileConfig* plane = Scene::TileCfg[1];
    const struct {
        uint8_t In[4];      // floor, left wall, right wall, roof
        uint8_t Want[4][4];  // per variant
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0x80, 0x80, 0x80, 0x80}, {0x80, 0x80, 0x80, 0x80}}},
        {{0x20, 0xC0, 0x40, 0x90},
         {{0x20, 0xC0, 0x40, 0x90}, {0xE0, 0xC0, 0x40, 0x70}, {0xF0, 0xC0, 0x40, 0x60}, {0x10, 0xC0, 0x40, 0xA0}}},
        {{0xF0, 0xD0, 0x30, 0x80},
         {{0xF0, 0xD0, 0x30, 0x80}, {0x10, 0xD0, 0x30, 0x80}, {0x00, 0xB0, 0x50, 0x90}, {0x00, 0xB0, 0x50, 0x70}}},
    };
    // All columns are solid at height 0, a full flat block.
    const int full[16] = {};
    for (const auto& c : cases) {
        std::string bytes = RSDKTile(full, 0xFFFF, false, c.In, 0);
        Scene::ReadRSDKTile(&plane[0], (const uint8_t*)bytes.data());
        for (int v = 0; v < 4; v++) {
            const TileConfig& r = plane[v * 4];
            SCOPED_TRACE(testing::Message() << "floor angle " << (int)c.In[0] << " variant " << v);
            EXPECT_EQ(r.FloorAngle, c.Want[v][0]);
            EXPECT_EQ(r.LWallAngle, c.Want[v][1]);
            EXPECT_EQ(r.RWallAngle, c.Want[v][2]);
            EXPECT_EQ(r.RoofAngle, c.Want[v][3]);
        }
    }
    // The flat full floor flipped vertically is still a full block.
    EXPECT_EQ(plane[8].Floor[4], 0);
    EXPECT_EQ(plane[8].Roof[4], 15);
}

// ==== files ======================================================================================

TEST_F(SceneTileCollisions, RSDKFileFillsBothPlanes) {
    Scene::TileCount = 1024;
    Scene::InitTileCollisions();
    const int zero[16] = {}, eight[16] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    const uint8_t angles[4] = {0, 0xC0, 0x40, 0x80};
    // File a fills plane A. Tile 0 is full with behavior 3; tile 1 is a ceiling whose columns 0 to
    // 7 are solid at 8. File b puts a full tile at height 8 into plane B.
    std::string a = RSDKTile(zero, 0xFFFF, false, angles, 3) + RSDKTile(eight, 0x00FF, true, angles, 0);
    std::string b = RSDKTile(eight, 0xFFFF, false, angles, 9);
    // 77824 bytes is the buffer the Long.bin error names. It equals 2 planes × 1024 tiles × 38
    // bytes, and 38 bytes is one tile, as Short.bin's block shows.
    WriteResource("TileConfig.bin", RSDKFile(77824, Hex(a), Hex(b)));

    // An empty log means the load succeeded.
    EXPECT_EQ(LoadLogged("TileConfig.bin", 0), "");
    EXPECT_TRUE(Scene::TileCfgLoaded);
    const TileConfig* planeA = Scene::TileCfg[0];
    const TileConfig* planeB = Scene::TileCfg[1];
    EXPECT_EQ(planeA[0].BehaviorFlag, 3);
    EXPECT_EQ(planeA[0].Floor[15], 0);
    EXPECT_EQ(planeA[1].IsCeiling, 1);
    EXPECT_EQ(planeA[1].Roof[7], 8);
    // Column 8 is outside tile 1's mask 0x00FF, so its floor reads as nothing solid.
    EXPECT_EQ(planeA[1].Floor[8], 0xFF);
    EXPECT_EQ(planeB[0].BehaviorFlag, 9);
    EXPECT_EQ(planeB[0].Floor[0], 8);
    // The vertical flip of plane B's tile 0 is at 0 + 2 × 1024, where height 8 becomes 15 - 8 = 7.
    EXPECT_EQ(planeB[0 + 2048].Roof[0], 7);
    // Tiles the file leaves zero have nothing solid and flat angles.
    EXPECT_EQ(planeA[1023].Floor[0], 0xFF);
    EXPECT_EQ(planeA[1023].LWall[0], 0xFF);
    EXPECT_EQ(planeA[1023 + 2048].FloorAngle, 0x80);
}

TEST_F(SceneTileCollisions, RSDKBlocksOfOtherSizesAndSmallScenes) {
    const int zero[16] = {};
    const uint8_t angles[4] = {0x10, 0, 0, 0};
    std::string tile = Hex(RSDKTile(zero, 0xFFFF, false, angles, 1));

    // A short block fills what it holds; the rest reads as empty tiles.
    Scene::TileCount = 1024;
    Scene::InitTileCollisions();
    // A 38-byte block holds one tile, so plane A's tile 0 is read and plane B's tile 0 reads as
    // empty.
    WriteResource("Short.bin", RSDKFile(38, tile, ""));
    EXPECT_EQ(LoadLogged("Short.bin", 0), "");
    EXPECT_EQ(Scene::TileCfg[0][0].FloorAngle, 0x10);
    EXPECT_EQ(Scene::TileCfg[1][0].Floor[0], 0xFF);

    // A block larger than two planes is refused and changes nothing.
    Scene::UnloadTileCollisions();
    Scene::TileCount = 1024;
    Scene::InitTileCollisions();
    // One byte over the buffer is refused before anything is copied, so Floor stays at the cleared
    // 16.
    WriteResource("Long.bin", RSDKFile(77825, tile, tile));
    EXPECT_EQ(LoadLogged("Long.bin", 0),
              "    ERROR: Compressed block of 77825 bytes does not fit its buffer of 77824 bytes! (Long.bin)\n");
    EXPECT_FALSE(Scene::TileCfgLoaded);
    EXPECT_EQ(Scene::TileCfg[0][0].Floor[0], 16);

    // A scene of 8 tiles takes only its own from the file.
    Scene::UnloadTileCollisions();
    Scene::TileCount = 8;
    Scene::InitTileCollisions();
    WriteResource("Full.bin", RSDKFile(77824, tile, tile));
    EXPECT_EQ(LoadLogged("Full.bin", 0), "");
    EXPECT_EQ(Scene::TileCfg[0][0].FloorAngle, 0x10);
    // Tile 7 is empty in the file. Its variant 3 is at 7 + 3 × 8 with 8 tiles.
    EXPECT_EQ(Scene::TileCfg[1][7 + 24].Floor[0], 0xF0);
}

TEST_F(SceneTileCollisions, FilesThatCannotBeReadChangeNothing) {
    Scene::TileCount = 4;
    Scene::InitTileCollisions();
    EXPECT_EQ(LoadLogged("Stage/TileConfig.bin", 0),
              "  WARNING: Could not find tile collision file \"Stage/TileConfig.bin\"!\n");
    WriteResource("Bad.bin", "ABCDrest");
    // The first four bytes, "ABCD", appear in the message as the little-endian word 44434241.
    EXPECT_EQ(LoadLogged("Bad.bin", 0), "    ERROR: Invalid magic for TileCollisions! 44434241 (Bad.bin)\n");

    // An own-format file for a tileset the scene does not have.
    Scene::Tilesets.resize(2);
    // The file is read for tileset 5 while the scene has 2 tilesets, so it is skipped without any
    // log.
    WriteResource("Own.bin", std::string("TCOL\x01\0\0\0\x10", 9) + std::string(26, '\0'));
    EXPECT_EQ(LoadLogged("Own.bin", 5), "");
    EXPECT_FALSE(Scene::TileCfgLoaded);
    EXPECT_EQ(Scene::TileCfg[0][0].Floor[0], 16);
}

// ==== tile words =================================================================================

TEST(SceneSetTile, WritesTheWordOfTileFlipsAndSolidity) {
    // The cases give the word's layout: tile index in the low 24 bits (0x12345678 keeps 0x345678),
    // FlipX in bit 31, FlipY in bit 30, SolidA in bits 28-29 and SolidB in bits 26-27. Any nonzero
    // flip counts as set, so 5 and 9 act like 1. For the first case, 0x80 | 0x30 | 0x04 gives 0xB4
    // above tile 7.
    Scene::Layers.push_back(SceneLayer(64, 4));
    const struct {
        int X, Y, Tile, FlipX, FlipY, SolidA, SolidB;
        uint32_t Want;
    } cases[] = {
        {2, 1, 7, 1, 0, 3, 1, 0xB4000007u},
        {0, 0, 0x12345678, 0, 1, 0, 0, 0x40345678u},
        {63, 3, 1023, 5, 9, 1, 2, 0xD80003FFu},
    };
    for (const auto& c : cases) {
        Scene::SetTile(0, c.X, c.Y, c.Tile, c.FlipX, c.FlipY, c.SolidA, c.SolidB);
        // A cell's word is at x + y × 64 in a layer 64 tiles wide.
        EXPECT_EQ(Scene::Layers[0].Tiles[c.X + c.Y * 64], c.Want) << c.X << "," << c.Y;
    }
    // Index 66 is (2, 1), written by the first case, and the later cases left it alone.
    EXPECT_EQ(Scene::Layers[0].Tiles[66], 0xB4000007u);
    // The layer is freed and the list emptied, so later tests start with no layers.
    Scene::Layers[0].Dispose();
    Scene::Layers.clear();
}

}  // namespace
