// An independent model of tile collision shapes for the scene tests: a
// 16 x 16 solidity bitmap from which the expected edge tables of a tile
// and of its flipped variants are read off directly, plus a fixture that
// serves tile collision files as loose resources.
#ifndef QUERN_TESTS_TILE_SHAPES_H
#define QUERN_TESTS_TILE_SHAPES_H

#include <gtest/gtest.h>

#include <string>

#include "support/LogFixture.h"

struct TileConfig;

struct TileBitmap {
    bool Solid[16][16] = {};  // [row][column]

    // Columns solid from their top row to the bottom (floor pieces) or from
    // row 0 to their bottom row (ceiling pieces); top or bottom rows above
    // 15 leave the column empty.
    static TileBitmap Columns(const int rows[16], bool ceiling);
    TileBitmap FlippedX() const;
    TileBitmap FlippedY() const;
};

// One 38-byte RSDK tile: column c has height heights[c] and is solid when
// bit c of solidMask is set; angles are floor, left wall, right wall, roof.
std::string RSDKTile(const int heights[16], unsigned solidMask, bool ceiling, const uint8_t angles[4],
                     int behavior);
// The same from the rows a bitmap's Columns take (-1 for an empty column).
std::string RSDKTileFromRows(const int rows[16], bool ceiling, const uint8_t angles[4]);

// "TIL\0" and one compressed block (made by Python's zlib) of the given
// content size whose first tiles of plane A and plane B are given as hex
// strings.
std::string RSDKFile(size_t contentSize, const std::string& planeA, const std::string& planeB);
std::string Hex(const std::string& bytes);

// Checks the four tables of a record against the bitmap. An empty column
// or row must read 0xFF when emptyExact is set, else any value above 0xEF.
void ExpectTables(const TileConfig& record, const TileBitmap& bitmap, bool emptyExact);
// Checks variant v (flipX + 2 x flipY) of tile t against the unflipped
// bitmap, in every plane given.
void ExpectAllVariants(const TileConfig* plane, int tileCount, int tile, const TileBitmap& bitmap);

// Logging on, a loose Resources/ folder, resource lookup started; scene
// tile state cleared afterwards.
class TileCollisionFixture : public LogFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void WriteResource(const std::string& path, const std::string& bytes);
    // Runs Scene::LoadTileCollisions and returns what it logged.
    std::string LoadLogged(const char* path, size_t tileset);
};

#endif
