// tools/assets/make-tile-collisions.py: a collision mask drawn by
// ImageMagick becomes the tile collision file of a Tiled map, read back by
// the engine after the map: every tile of the tileset takes the shape of its
// mask, in all four flips, with the surface angles of its slopes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/TiledMapReader.h"
#include "support/AssetTool.h"
#include "support/ImageMagick.h"
#include "support/TempDir.h"
#include "support/TileShapes.h"

namespace {

// Eight 16 x 16 tiles, four to a row: a block, a half-height floor, a floor
// falling to the right and one rising, a ceiling half, nothing, a ceiling
// whose underside rises to the right, and a wall a quarter tile thick.
const char* const MaskDrawing =
    "-size 64x32 xc:none +antialias -fill white -draw 'rectangle 0,0 15,15' -draw 'rectangle 16,8 31,15' "
    "-draw 'polygon 32,0 47,15 32,15' -draw 'polygon 48,15 63,0 63,15' -draw 'rectangle 0,16 15,23' "
    "-draw 'polygon 32,16 47,16 32,31' -draw 'rectangle 48,16 51,31' PNG32:Assets/Tiles-collision.png";

struct TileAngles {
    int Ceiling;
    int FloorAngle;
    int RoofAngle;
};

const TileAngles Expected[8] = {
    {0, 0x00, 0x80}, {0, 0x00, 0x80}, {0, 0x20, 0x80}, {0, 0xE0, 0x80},
    {1, 0x00, 0x80}, {0, 0x00, 0x80}, {1, 0x00, 0x60}, {0, 0x00, 0x80},
};

// Tile k of the mask as a bitmap: its opaque pixels.
TileBitmap MaskTile(const std::vector<uint32_t>& pixels, int k) {
    TileBitmap bitmap;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            bitmap.Solid[y][x] = (pixels[(size_t)(k / 4 * 16 + y) * 64 + k % 4 * 16 + x] >> 24) >= 128;
    return bitmap;
}

class MakeTileCollisionsTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        std::filesystem::create_directories("Assets");
        std::filesystem::create_directories("Resources/Scenes/Level");
    }
};

}  // namespace

TEST_F(MakeTileCollisionsTest, TheEngineGivesEachTileOfAMapItsMasksShape) {
    Magick(MaskDrawing);
    Magick("-size 64x32 plasma:fractal -seed 3 PNG32:Resources/Scenes/Level/Tiles.png");
    ToolResult made = RunAssetTool(dir.Path(), "make-tile-collisions.py",
                                   {"Assets/Tiles-collision.png", "Resources/Scenes/Level/TileConfig.bin"});
    ASSERT_EQ(made.Status, 0) << made.Stderr;
    EXPECT_EQ(made.Stdout, "Wrote Resources/Scenes/Level/TileConfig.bin: 8 tiles, 7 solid (2 ceiling pieces)\n");
    WriteWholeFile("Resources/Scenes/Level/Level.tmx",
                   "<?xml version=\"1.0\"?>\n<map tilewidth=\"16\" tileheight=\"16\" width=\"4\" height=\"2\">\n"
                   " <tileset firstgid=\"1\"><image source=\"Tiles.png\"/></tileset>\n</map>\n");

    OpenData();
    TiledMapReader::Read("Scenes/Level/Level.tmx", "Scenes/Level/");
    Scene::InitTileCollisions();
    CaptureOutput();
    Scene::LoadTileCollisions("Scenes/Level/TileConfig.bin", 0);
    EXPECT_EQ(CapturedOutput(), "");
    ASSERT_EQ(Scene::TileCount, 9);

    const TileConfig* plane = Scene::TileCfg[0];
    EXPECT_EQ(plane[0].Floor[0], 16) << "the placeholder of gid 0 keeps no shape";
    std::vector<uint32_t> mask = MagickPixels("Assets/Tiles-collision.png");
    for (int k = 0; k < 8; k++) {
        SCOPED_TRACE("mask tile " + std::to_string(k));
        int gid = k + 1;
        ExpectAllVariants(plane, Scene::TileCount, gid, MaskTile(mask, k));
        EXPECT_EQ(plane[gid].IsCeiling, Expected[k].Ceiling);
        EXPECT_EQ(plane[gid].FloorAngle, Expected[k].FloorAngle);
        EXPECT_EQ(plane[gid].RoofAngle, Expected[k].RoofAngle);
    }
}

// A mask without transparency is read by its colour: black is empty.
TEST_F(MakeTileCollisionsTest, OpaqueMasksAreReadByColourAndBadMasksRefused) {
    Magick(MaskDrawing);
    Magick("Assets/Tiles-collision.png -background black -flatten PNG24:Assets/Opaque.png");
    ASSERT_EQ(MagickIdentify("-format %[channels] Assets/Opaque.png"), "srgb");
    for (const char* mask : {"Assets/Tiles-collision.png", "Assets/Opaque.png"}) {
        ToolResult made = RunAssetTool(dir.Path(), "make-tile-collisions.py", {mask, std::string(mask) + ".bin"});
        ASSERT_EQ(made.Status, 0) << made.Stderr;
    }
    EXPECT_EQ(ReadWholeFile("Assets/Opaque.png.bin"), ReadWholeFile("Assets/Tiles-collision.png.bin"));

    Magick("-size 8x8 xc:white PNG32:Assets/Small.png");
    WriteWholeFile("Assets/Notes.txt", "not an image");
    const std::pair<const char*, const char*> refusals[] = {
        {"Assets/Small.png", "make-tile-collisions: the mask Assets/Small.png is smaller than one 16 by 16 tile\n"},
        {"Assets/Notes.txt", "make-tile-collisions: cannot read the mask Assets/Notes.txt: "},
    };
    for (const auto& refusal : refusals) {
        ToolResult made = RunAssetTool(dir.Path(), "make-tile-collisions.py", {refusal.first, "Out.bin"});
        EXPECT_EQ(made.Status, 1);
        EXPECT_EQ(made.Stderr.rfind(refusal.second, 0), 0u) << made.Stderr;
        EXPECT_FALSE(std::filesystem::exists(dir.File("Out.bin")));
    }
}
