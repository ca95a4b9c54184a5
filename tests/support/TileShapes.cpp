/*
 * Builds expected tile collision shapes and the raw RSDK tile bytes that encode them, then checks
 * the engine's loaded TileConfig records against those shapes. A TileBitmap made by Columns and
 * the flips is the reference. RSDKTile and RSDKTileFromRows produce 38-byte tile records, and Hex
 * turns them into the strings RSDKFile gives a Python script that builds a compressed file.
 * ExpectTables and ExpectAllVariants then compare each record's Floor, Roof, LWall and RWall
 * tables with the bitmap. TileCollisionFixture prepares settings and resource lookup before each
 * test and clears the scene's tile state afterwards.
 */
#include "support/TileShapes.h"

#include <string.h>

#include <filesystem>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "support/PythonTool.h"

TileBitmap TileBitmap::Columns(const int rows[16], bool ceiling) {
    TileBitmap bitmap;
    for (int c = 0; c < 16; c++) {
        // A row outside 0..15, such as -1, skips the column, so it stays wholly empty;
        // RSDKTileFromRows uses the same range for its solid mask.
        if (rows[c] < 0 || rows[c] > 15)
            continue;
        for (int r = 0; r < 16; r++)
            bitmap.Solid[r][c] = ceiling ? r <= rows[c] : r >= rows[c];
    }
    return bitmap;
}

TileBitmap TileBitmap::FlippedX() const {
    TileBitmap out;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++)
            out.Solid[r][c] = Solid[r][15 - c];
    return out;
}

TileBitmap TileBitmap::FlippedY() const {
    TileBitmap out;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++)
            out.Solid[r][c] = Solid[15 - r][c];
    return out;
}

std::string RSDKTile(const int heights[16], unsigned solidMask, bool ceiling, const uint8_t angles[4],
                     int behavior) {
    // Byte layout: 0..15 are column heights, 16..31 are per-column solid flags, 32 is the ceiling
    // flag, 33..36 are the four angles and 37 is the behavior.
    std::string tile(38, '\0');
    for (int c = 0; c < 16; c++) {
        tile[(size_t)c] = (char)heights[c];
        // Bit c becomes byte 16 + c as 1 or 0, so a mask of 0x0003 marks only columns 0 and 1
        // solid.
        tile[16 + (size_t)c] = (solidMask >> c) & 1 ? 1 : 0;
    }
    tile[32] = ceiling ? 1 : 0;
    memcpy(&tile[33], angles, 4);
    tile[37] = (char)behavior;
    return tile;
}

std::string RSDKTileFromRows(const int rows[16], bool ceiling, const uint8_t angles[4]) {
    int heights[16];
    unsigned mask = 0;
    for (int c = 0; c < 16; c++) {
        bool solid = rows[c] >= 0 && rows[c] <= 15;
        // An empty column gets height 0 and a clear mask bit.
        heights[c] = solid ? rows[c] : 0;
        mask |= solid ? 1u << c : 0;
    }
    return RSDKTile(heights, mask, ceiling, angles, 0);
}

std::string RSDKFile(size_t contentSize, const std::string& planeA, const std::string& planeB) {
    // The block is compressed by Python's zlib, not by the engine. The content is zero-filled to
    // contentSize, with plane A's bytes at offset 0 and plane B's at 38912. The result is "TIL\0",
    // then the compressed length plus 4 (little-endian), then the uncompressed size (big-endian),
    // then the data. planeA and planeB are pasted into a Python literal, so they must be hex, as
    // from Hex.
    return RunPython(
        "import struct, sys, zlib\n"
        "content = bytearray(" +
        std::to_string(contentSize) +
        ")\n"
        "a = bytes.fromhex('" +
        planeA + "'); b = bytes.fromhex('" + planeB +
        "')\n"
        "content[0:len(a)] = a\n"
        "content[38912:38912 + len(b)] = b\n"
        "data = zlib.compress(bytes(content[:" +
        std::to_string(contentSize) +
        "]))\n"
        "sys.stdout.buffer.write(b'TIL\\0' + struct.pack('<I', len(data) + 4)\n"
        "    + struct.pack('>I', len(content)) + data)\n");
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

namespace {

// A want of 0 or more is compared directly; -1 stands for a column or row with no solid cell.
void ExpectEntry(int got, int want, bool emptyExact, const char* table, int i) {
    if (want >= 0)
        EXPECT_EQ(got, want) << table << "[" << i << "]";
    else if (emptyExact)
        EXPECT_EQ(got, 0xFF) << table << "[" << i << "]";
    else
        EXPECT_GT(got, 0xEF) << table << "[" << i << "]";
}

}  // namespace

void ExpectTables(const TileConfig& record, const TileBitmap& bitmap, bool emptyExact) {
    for (int i = 0; i < 16; i++) {
        int top = -1, bottom = -1, left = -1, right = -1;
        // For column i, j walks the rows, so top is the first solid row and bottom the last; for
        // row i, j walks the columns, giving left and right. A floor column solid in rows 12..15
        // gives top 12 and bottom 15.
        for (int j = 0; j < 16; j++) {
            if (bitmap.Solid[j][i]) {
                if (top < 0)
                    top = j;
                bottom = j;
            }
            if (bitmap.Solid[i][j]) {
                if (left < 0)
                    left = j;
                right = j;
            }
        }
        ExpectEntry(record.Floor[i], top, emptyExact, "Floor", i);
        ExpectEntry(record.Roof[i], bottom, emptyExact, "Roof", i);
        ExpectEntry(record.LWall[i], left, emptyExact, "LWall", i);
        ExpectEntry(record.RWall[i], right, emptyExact, "RWall", i);
    }
}

void ExpectAllVariants(const TileConfig* plane, int tileCount, int tile, const TileBitmap& bitmap) {
    // The order matches the record layout: variant v sits at tile + v * tileCount, so 1 is the X
    // flip, 2 the Y flip and 3 both.
    const TileBitmap variants[4] = {bitmap, bitmap.FlippedX(), bitmap.FlippedY(), bitmap.FlippedX().FlippedY()};
    for (int v = 0; v < 4; v++) {
        SCOPED_TRACE(testing::Message() << "tile " << tile << " variant " << v);
        // Only the unflipped record must hold exactly 0xFF where a column or row is empty.
        ExpectTables(plane[tile + v * tileCount], variants[v], v == 0);
    }
}

void TileCollisionFixture::SetUp() {
    LogFixture::SetUp();
    Application::Settings = INI::New("config.ini");
    std::filesystem::create_directory("Resources");
    ResourceManager::Init(nullptr);
}

void TileCollisionFixture::TearDown() {
    // Tile collisions and tilesets are cleared first, then resource lookup, then the settings,
    // which are disposed and nulled so later tests start fresh.
    Scene::UnloadTileCollisions();
    Scene::Tilesets.clear();
    ResourceManager::Dispose();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
    LogFixture::TearDown();
}

void TileCollisionFixture::WriteResource(const std::string& path, const std::string& bytes) {
    WriteWholeFile("Resources/" + path, bytes);
}

std::string TileCollisionFixture::LoadLogged(const char* path, size_t tileset) {
    CaptureOutput();
    // Capture starts before the load, so the returned text holds only what this load logged, which
    // is empty when nothing is logged.
    Scene::LoadTileCollisions(path, tileset);
    return CapturedOutput();
}
