// The engine's own scene files, written by an independent writer in Python
// (tests/scene/support/QuernSceneWriter.py) and read back: layers with their
// bands and tiles, the tileset cut from Tileset.png, and the entities with
// their properties. Damaged files change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/io/MemoryStream.h"
#include "render/ISprite.h"
#include "scene/QuernSceneReader.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "scene/support/SceneReaderFixture.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// The bytes of the scene that the Python expression describes.
std::string WriteScene(const std::string& scene) {
    // Runs a Python script that puts the support folder on the import path and writes the bytes
    // from W.write(scene) to standard output. QUERN_SOURCE_DIR is joined into the script as a
    // string literal at compile time. The scene text is pasted in as Python source, so it must be
    // a valid Python expression.
    return RunPython("import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR
                     "/tests/scene/support')\n"
                     "import QuernSceneWriter as W\n"
                     "sys.stdout.buffer.write(W.write(" +
                     scene + "))\n");
}

// Script classes compiled for the tests that load entities. Ghost and Nobody have no compiled
// class here.
const std::vector<std::pair<std::string, std::string>> Classes = {
    {"Crate", "class Crate { }\n"},
    {"Lamp", "class Lamp { }\n"},
};

// Ground is 20 by 5 tiles (rows of 20 words stored, 32 in the tile array);
// the word of each cell names its position, a few carry flags.
const char* const RoundTripScene = R"({
  'version': (0, 3, 2),
  'layers': [
    {'name': 'Ground', 'behavior': 1, 'group': 0x23, 'width': 20, 'height': 5, 'relative': -128, 'constant': 300,
     'scroll_infos': [(256, 0, 0), (128, -5, 1)], 'scroll_indexes': bytes(i % 2 for i in range(512)),
     'tiles': [(x + 2 * y) % 8 for y in range(5) for x in range(20)]},
    {'name': 'Over', 'group': 0x13, 'width': 16, 'height': 4, 'scroll_infos': [(256, 0, 0)],
     'tiles': [0x1000 | 0x4000 | 3, 0x3F000 | 3, 0x2000 | 3, 0xFFFFFFFF, 0xFF000 | 8, 0x3F000 | 9] + [0] * 58},
  ],
  'classes': [('Crate', [('Weight', 2), ('Label', 8), ('Spot', 9), ('filter', 0)]),
              ('Ghost', [('Boo', 0)]),
              ('Lamp', [('Level', 4), ('Odd', 0)])],
  'entities': [
    {'class': None, 'x': 1, 'y': 1, 'properties': [('Weight', 2, 5), ('Label', 8, 'skipped')]},
    {'class': 'Ghost', 'x': 2, 'y': 2, 'properties': [('Boo', 0, 1), ('Label', 8, 'xyz')]},
    {'class': 'Nobody', 'x': 3, 'y': 3, 'properties': [('Spot', 9, (1, 2))]},
    {'class': 'Crate', 'x': 16.5, 'y': -1.0, 'filter': 7,
     'properties': [('Weight', 2, -3), ('Label', 8, 'Box'), ('Spot', 9, (1.5, 2.25)), ('Unknown', 4, 0xFFFF),
                    ('Level', 4, 7), ('filter', 0, 9)]},
    {'class': 'Lamp', 'x': 0, 'y': 0.25, 'properties': [('Level', 4, 0xFFFF), ('Odd', 200, None)]},
  ]})";

// The engine's tile word for a stored word, as the file format defines it:
// index, flip X, flip Y, plane A, plane B, each moved to its place.
uint32_t EngineWord(uint32_t stored, uint32_t tileCount, uint32_t emptyTile) {
    // The low 12 bits are the tile index. For example, 0x3F000 | 3 gives index 3: bit 0x1000 sets
    // bit 31, bit 0x2000 sets bit 30, (0x3F000 >> 14) & 3 = 3 fills bits 28 and 29, and (0x3F000
    // >> 16) & 3 = 3 fills bits 26 and 27. The result is 0xFC000003.
    uint32_t index = stored & 0xFFF;
    // With 9 tiles, 0xFF000 | 8 keeps index 8 along with all its flags, giving 0xFC000008. 0x3F000
    // | 9 has index 9, which is not below 9, so it becomes the bare empty tile, 8.
    if (stored == 0xFFFFFFFF || index >= tileCount)
        return emptyTile;
    uint32_t word = index;
    if (stored & 0x1000)
        word |= 1u << 31;
    if (stored & 0x2000)
        word |= 1u << 30;
    word |= ((stored >> 14) & 3) << 28;
    word |= ((stored >> 16) & 3) << 26;
    return word;
}

class QuernSceneReaderTest : public SceneReaderTest {
protected:
    // A 64 by 32 Tileset.png: 8 tiles of 16 by 16.
    void MakeTileset(const std::string& folder) {
        // A solid red image is enough, because only its size decides how many tiles are cut.
        std::filesystem::create_directories(dir.File("Resources/" + folder));
        Magick("-size 64x32 xc:red Resources/" + folder + "/Tileset.png");
    }
    bool ReadBytes(const std::string& bytes) {
        // Reads from a memory stream over the string's bytes, with "Maps/" as the folder to look
        // in for the tileset. bytes must outlive the call.
        return QuernSceneReader::Read(MemoryStream::New((void*)bytes.data(), bytes.size()), "Maps/");
    }
    // True when a read left no layers, tilesets, tile sprite infos, objects or draw groups behind.
    // It is checked after every refused read.
    static bool SceneIsEmpty() {
        return Scene::Layers.empty() && Scene::Tilesets.empty() && Scene::TileSpriteInfos.empty() &&
               Scene::StaticObjectCount == 0 && Scene::ObjectCount == 0 && Scene::PriorityLists == nullptr;
    }
};

TEST_F(QuernSceneReaderTest, ReadsBackWhatTheWriterWrote) {
    CompileClasses(Classes);
    MakeTileset("Maps");
    WriteWholeFile(dir.File("Resources/Maps/Test.qcsn"), WriteScene(RoundTripScene));
    OpenData();
    ASSERT_TRUE(QuernSceneReader::Read("Maps/Test.qcsn", "Maps/"));
    // A successful read sets up the draw groups at the base count.
    EXPECT_EQ(Scene::PriorityPerLayer, Scene::BasePriorityPerLayer);
    EXPECT_NE(Scene::PriorityLists, nullptr);

    ASSERT_EQ(Scene::Layers.size(), 2u);
    SceneLayer& ground = Scene::Layers[0];
    EXPECT_STREQ(ground.Name, "Ground");
    EXPECT_EQ(ground.DrawBehavior, 1);
    EXPECT_EQ(ground.DrawGroup, 0x23);
    EXPECT_TRUE(ground.Visible);
    EXPECT_EQ(ground.RelativeY, -128);
    EXPECT_EQ(ground.ConstantY, 300);
    EXPECT_EQ(ground.Flags, 1);
    ASSERT_EQ(ground.ScrollInfoCount, 2);
    EXPECT_EQ(ground.ScrollInfos[1].Relative, 128);
    EXPECT_EQ(ground.ScrollInfos[1].Constant, -5);
    EXPECT_EQ(ground.ScrollInfos[1].Deforms, 1);
    // Byte i of Ground's scroll indexes was written as i % 2.
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(ground.ScrollIndexes[i], i % 2) << i;

    // Every stored row lands at the start of its padded row; the padding
    // shows nothing.
    ASSERT_EQ(ground.PaddedWidth, 32);
    // Width 20 pads to 32 and height 5 pads to 8, each the next power of two. y << WidthShift is
    // the start of row y.
    ASSERT_EQ(ground.PaddedHeight, 8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 32; x++) {
            uint32_t expected = x < 20 && y < 5 ? (uint32_t)((x + 2 * y) % 8) : Scene::EmptyTile;
            ASSERT_EQ(ground.Tiles[x + (y << ground.WidthShift)], expected) << x << "," << y;
        }
    }
    // TilesBackup must match all padded cells byte for byte, at 4 bytes per cell.
    EXPECT_EQ(memcmp(ground.Tiles, ground.TilesBackup, ground.PaddedCells() * 4), 0);

    SceneLayer& over = Scene::Layers[1];
    EXPECT_FALSE(over.Visible);
    EXPECT_EQ(over.DrawGroup, 3);
    const uint32_t stored[] = {0x1000 | 0x4000 | 3, 0x3F000 | 3, 0x2000 | 3, 0xFFFFFFFF, 0xFF000 | 8, 0x3F000 | 9};
    // Each expected word is also rebuilt with EngineWord over 9 tiles and empty tile 8, so the
    // reader and the format's definition must agree. 0xFFFFFFFF and index 9 both become 8.
    const uint32_t words[] = {0x90000003, 0xFC000003, 0x40000003, 8, 0xFC000008, 8};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(over.Tiles[i], words[i]) << i;
        EXPECT_EQ(EngineWord(stored[i], 9, 8), words[i]) << i;
    }

    // Only two entities are made. The record with no class, the Ghost with no compiled class and
    // the Nobody not in the class table are all skipped.
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_EQ(entities.size(), 2u);
    ScriptEntity* crate = entities[0];
    EXPECT_STREQ(crate->List->ObjectName, "Crate");
    // Records are numbered from 0 in file order, so the fourth one, the Crate, gets slot 3.
    EXPECT_EQ(crate->SlotID, 3) << "skipped records still count";
    EXPECT_EQ(crate->X, 16.5f);
    EXPECT_EQ(crate->Y, 65535.0f) << "positions are unsigned";
    EXPECT_EQ(crate->InitialX, 16.5f);
    EXPECT_EQ(crate->InitialY, 65535.0f);
    // The property value 9 is what reads back, not the record's filter of 7.
    EXPECT_EQ(ValueText(Property(crate, "filter")), "9");
    EXPECT_EQ(ValueText(Property(crate, "Weight")), "-3");
    EXPECT_EQ(ValueText(Property(crate, "Label")), "\"Box\"");
    EXPECT_EQ(ValueText(Property(crate, "Spot")), "[1.500000,2.250000]");
    // Unknown is not in Crate's table, and Level belongs to Lamp. That leaves four properties:
    // filter, Weight, Label and Spot.
    EXPECT_FALSE(crate->Properties->Exists("Unknown"));
    EXPECT_FALSE(crate->Properties->Exists("Level")) << "a property of another class";
    EXPECT_EQ(crate->Properties->Count, 4);

    ScriptEntity* lamp = entities[1];
    EXPECT_EQ(lamp->SlotID, 4);
    EXPECT_EQ(lamp->Y, 0.25f);
    // Lamp's record sets no filter, so its filter property reads 0.
    EXPECT_EQ(ValueText(Property(lamp, "filter")), "0");
    EXPECT_EQ(ValueText(Property(lamp, "Level")), "65535");
    // Odd was written with type 200 and no value. It still exists, holding null.
    EXPECT_TRUE(lamp->Properties->Exists("Odd"));
    EXPECT_TRUE(IsNull(Property(lamp, "Odd")));
    // Classes are looked up for the entities of the table's classes only.
    EXPECT_TRUE(Scene::StaticObjectLists->Exists("Ghost"));
    EXPECT_FALSE(Scene::StaticObjectLists->Exists("Nobody"));
}

TEST_F(QuernSceneReaderTest, CutsTileset64By32IntoEightTilesAndTheEmptyOne) {
    MakeTileset("Maps");
    OpenData();
    ASSERT_TRUE(ReadBytes(WriteScene("{'layers': [{'name': 'L', 'width': 2, 'height': 1, 'tiles': [5, 8]}]}")));
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    const Tileset& tileset = Scene::Tilesets[0];
    EXPECT_EQ(tileset.StartTile, 0);
    // 64 by 32 pixels at 16 per tile gives 4 columns and 2 rows, 8 tiles. The empty tile makes 9,
    // and it takes index 8.
    EXPECT_EQ(tileset.TileCount, 9);
    EXPECT_EQ(tileset.FirstGlobalID, 0);
    EXPECT_EQ(tileset.Filename, "Maps/Tileset.png");
    EXPECT_EQ(Scene::EmptyTile, 8);
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 9u);
    const TileSpriteInfo& five = Scene::TileSpriteInfos[5];
    EXPECT_EQ(five.Sprite, tileset.Sprite);
    EXPECT_EQ(five.TilesetID, 0);
    // Tile 5 is column 1, row 1, so it starts at 16, 16. The offset of -8 is half its 16-pixel
    // width.
    const AnimFrame& frame = tileset.Sprite->Animations[0].Frames[(size_t)five.FrameIndex];
    EXPECT_EQ(frame.X, 16);
    EXPECT_EQ(frame.Y, 16);
    EXPECT_EQ(frame.Width, 16);
    EXPECT_EQ(frame.OffsetX, -8);
    // The empty tile is the 1 by 1 frame after the eight cut tiles.
    const AnimFrame& empty = tileset.Sprite->Animations[0].Frames[8];
    EXPECT_EQ(empty.Width, 1);
    EXPECT_EQ(empty.Height, 1);
    EXPECT_EQ(Scene::Layers[0].Tiles[0], 5u);
    EXPECT_EQ(Scene::Layers[0].Tiles[1], 8u) << "index 8 is the empty tile";
}

TEST_F(QuernSceneReaderTest, WithoutATilesetEveryCellIsEmpty) {
    OpenData();
    // With no Tileset.png the tile count is 0, so every index is at or past it. Each cell becomes
    // EmptyTile, which is then 0.
    ASSERT_TRUE(ReadBytes(WriteScene("{'layers': [{'name': 'L', 'width': 2, 'height': 1, 'tiles': [1, 0]}]}")));
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_EQ(Scene::Layers[0].Tiles[0], 0u);
    EXPECT_EQ(Scene::EmptyTile, 0);
}

TEST_F(QuernSceneReaderTest, VersionsDecideWhatIsSkippedOrRefused) {
    MakeTileset("Maps");
    OpenData();
    struct Case {
        const char* version;
        bool read;
    } cases[] = {{"(0, 1, 0)", true}, {"(0, 9, 5)", true}, {"(1, 0, 0)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Drains the log so that each case's find sees only its own messages.
        NewLog();
        std::string scene = std::string("{'version': ") + c.version +
                            ", 'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tiles': [2]}]}";
        EXPECT_EQ(ReadBytes(WriteScene(scene)), c.read);
        if (c.read) {
            ASSERT_EQ(Scene::Layers.size(), 1u);
            EXPECT_STREQ(Scene::Layers[0].Name, "L");
            EXPECT_EQ(Scene::Layers[0].Tiles[0], 2u);
        }
        else {
            EXPECT_NE(NewLog().find("Unrecognized scene version 1.0.0!"), std::string::npos);
            EXPECT_TRUE(SceneIsEmpty()) << "not even the tileset";
        }
        // Each read's scene and draw groups are released before the next case reads again.
        ClearScene();
        Scene::FreePriorityLists();
    }
    // Bytes that do not begin as a scene file are refused with their own message.
    EXPECT_FALSE(ReadBytes("QSCX and the rest"));
    EXPECT_NE(NewLog().find("Not a Quern scene!"), std::string::npos);
}

TEST_F(QuernSceneReaderTest, LongNamesAndOutOfRangeBandsAreMendedWithAWarning) {
    OpenData();
    std::string scene = R"({'layers': [
        {'name': 'N' * 60, 'width': 4, 'height': 2, 'scroll_infos': [(256, 0, 0), (64, 0, 0)],
         'scroll_indexes': bytes([1, 2, 7, 0]), 'tiles': [0] * 8},
        {'name': 'NoBands', 'width': 1, 'height': 1, 'tiles': [0]}]})";
    ASSERT_TRUE(ReadBytes(WriteScene(scene)));
    std::string log = NewLog();
    EXPECT_NE(log.find("Layer name '" + std::string(60, 'N') + "' is longer than max size of 50, truncating"),
              std::string::npos);
    // A 50-byte name buffer keeps 49 characters and the terminator.
    EXPECT_EQ(std::string(Scene::Layers[0].Name), std::string(49, 'N'));
    const uint8_t* indexes = Scene::Layers[0].ScrollIndexes;
    // Indexes 2 and 7 are not below the 2 scroll infos, so they become 0. Index 1 is kept.
    EXPECT_EQ(std::vector<int>(indexes, indexes + 4), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_NE(log.find("has scroll indexes past its 2 scroll infos"), std::string::npos);

    // A layer without bands gets one that follows the camera.
    const SceneLayer& bare = Scene::Layers[1];
    ASSERT_EQ(bare.ScrollInfoCount, 1);
    // The added band has Relative 256 and Constant 0.
    EXPECT_EQ(bare.ScrollInfos[0].Relative, 256);
    EXPECT_EQ(bare.ScrollInfos[0].Constant, 0);
}

TEST_F(QuernSceneReaderTest, BlocksLargerThanTheLayerAreCutAndShortOnesLeaveEmptyCells) {
    OpenData();
    std::string scene = R"({'layers': [
        {'name': 'Long', 'width': 3, 'height': 2, 'tiles': list(range(1, 40)), 'scroll_indexes': bytes(100)},
        {'name': 'Short', 'width': 3, 'height': 2, 'tiles': [0, 0]}]})";
    MakeTileset("Maps");
    ASSERT_TRUE(ReadBytes(WriteScene(scene)));
    std::string log = NewLog();
    // 39 words are 156 bytes, against 3 × 2 × 4 = 24 bytes for the layer's cells.
    EXPECT_NE(log.find("Layer has more stored tile data (156) than allocated (24)"), std::string::npos);
    EXPECT_NE(log.find("Layer has more stored scroll indexes (100) than allocated (64)"), std::string::npos);
    const SceneLayer& cut = Scene::Layers[0];
    // Each 3-word stored row lands at the start of a 4-wide padded row: 1, 2, 3, then padding (8),
    // then 4, 5, 6, then 8.
    const uint32_t rows[] = {1, 2, 3, 8, 4, 5, 6, 8};  // 7 and up are past the 9 tiles: empty
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(cut.Tiles[i], rows[i] < 8 ? rows[i] : 8u) << i;
    const SceneLayer& shortLayer = Scene::Layers[1];
    // Only two words are stored, so the remaining cells of both rows show the empty tile.
    const uint32_t tiles[] = {0, 0, 8, 8, 8, 8, 8, 8};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(shortLayer.Tiles[i], tiles[i]) << i;
}

TEST_F(QuernSceneReaderTest, LayersPastTheSizeLimitAreRefused) {
    OpenData();
    // A 65535 by 65535 layer is refused with a message, and nothing is loaded.
    std::string scene = "{'layers': [{'name': 'Huge', 'width': 65535, 'height': 65535, 'tiles': []}]}";
    EXPECT_FALSE(ReadBytes(WriteScene(scene)));
    EXPECT_NE(NewLog().find("Layer \"Huge\" of 65535 by 65535 tiles is too large!"), std::string::npos);
    EXPECT_TRUE(SceneIsEmpty());
}

// Every way the file can end early, and counts that promise more than the
// file holds: each is refused with a message and changes nothing. The
// sanitizer build shows that no read goes past the data.
TEST_F(QuernSceneReaderTest, DamagedFilesChangeNothing) {
    CompileClasses(Classes);
    MakeTileset("Maps");
    OpenData();
    std::string good = WriteScene(R"({
      'layers': [{'name': 'L', 'width': 3, 'height': 2, 'scroll_infos': [(256, 0, 0)], 'tiles': [1] * 6}],
      'classes': [('Crate', [('Label', 8), ('Spot', 9)])],
      'entities': [{'class': 'Crate', 'x': 1, 'y': 2, 'properties': [('Label', 8, 'abc'), ('Spot', 9, (1, 2))]}]})");
    // Every prefix of the good file, from 0 bytes up to one byte short, must be refused and leave
    // the scene empty.
    for (size_t length = 0; length < good.size(); length++) {
        SCOPED_TRACE(length);
        std::string cut = good.substr(0, length);
        ASSERT_FALSE(ReadBytes(cut));
        ASSERT_TRUE(SceneIsEmpty());
    }
    std::string log = NewLog();
    EXPECT_NE(log.find("Scene file ends before its data does!"), std::string::npos);

    // Each case has the writer emit a count or block that disagrees with its data: 2 layers with
    // one given, 9 bands with one given, blocks that are not zlib, 3 classes with one given, and 2
    // entities with one given.
    const char* const damaged[] = {
        "{'layer_count': 2, 'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tiles': [1]}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'scroll_count': 9, 'scroll_infos': [(256, 0, 0)]}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tile_size': 4, 'tile_block': b'not zlib'}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'scroll_size': 16, 'scroll_block': b'not zlib'}]}",
        "{'class_count': 3, 'classes': [('Crate', [])]}",
        "{'classes': [('Crate', [('Label', 8)])], 'entity_count': 2, "
        "'entities': [{'class': 'Crate', 'x': 1, 'y': 1, 'properties': [('Label', 8, 'a')]}]}",
    };
    for (const char* scene : damaged) {
        SCOPED_TRACE(scene);
        std::string bytes = WriteScene(scene);
        EXPECT_FALSE(ReadBytes(bytes));
        EXPECT_TRUE(SceneIsEmpty());
    }
    EXPECT_NE(NewLog().find("Scene file holds a damaged compressed block!"), std::string::npos);
}

// Bytes changed at random anywhere in a file: whatever the reader makes of
// them, it stays within the data (run under the sanitizer build).
TEST_F(QuernSceneReaderTest, RandomDamageNeverLeadsOutOfTheData) {
    OpenData();
    std::string good = WriteScene(R"({
      'layers': [{'name': 'L', 'width': 5, 'height': 3, 'scroll_infos': [(256, 0, 0), (1, 2, 1)],
                  'scroll_indexes': bytes([1, 0] * 40), 'tiles': list(range(15))},
                 {'name': 'M', 'width': 2, 'height': 2, 'tiles': [0xFFFFFFFF, 7, 8, 9]}],
      'classes': [('Ghost', [('Label', 8), ('Spot', 9)])],
      'entities': [{'class': 'Ghost', 'x': 1, 'y': 2, 'properties': [('Label', 8, 'abc'), ('Spot', 9, (1, 2))]}]})");
    // A fixed-seed linear congruential generator makes every run apply the same damage. Round r
    // changes 1 + r % 4 bytes, taking the position from the middle bits of the state and the new
    // value from its top byte.
    uint32_t state = 12345;
    int read = 0;
    for (int round = 0; round < 3000; round++) {
        std::string bytes = good;
        for (int changes = 1 + round % 4; changes > 0; changes--) {
            state = state * 214013 + 2531011;
            bytes[(state >> 8) % bytes.size()] = (char)(state >> 24);
        }
        read += ReadBytes(bytes);
        ClearScene();
        Scene::FreePriorityLists();
    }
    // Some damaged files still read and some are refused, so both paths are exercised.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 3000);
}

TEST_F(QuernSceneReaderTest, StringLengthsPastTheDataAreRefused) {
    OpenData();
    std::string bytes = WriteScene(R"({'classes': [('Crate', [('Label', 8)])],
        'entities': [{'class': 'Crate', 'x': 1, 'y': 1, 'properties': [('Label', 8, 'abc')]}]})");
    // The text's 16-bit length, the last field before its 3 characters.
    size_t at = bytes.size() - 6 - 2;
    // The low byte 3 sits at at, so the length is stored low byte first. Setting the high byte to
    // 0x7F makes the length 0x7F03, far past the file's end.
    ASSERT_EQ(bytes[at], 3);
    bytes[at + 1] = (char)0x7F;
    EXPECT_FALSE(ReadBytes(bytes));
    EXPECT_TRUE(SceneIsEmpty());
}

TEST_F(QuernSceneReaderTest, MissingFilesAndScenesInADataPack) {
    CompileClasses(Classes);
    MakeTileset("Maps");
    WriteWholeFile(dir.File("Resources/Maps/Test.qcsn"), WriteScene(RoundTripScene));
    // Packing the resources makes both reads below go through the data pack.
    PackResources();
    OpenData();
    EXPECT_FALSE(QuernSceneReader::Read("Maps/Missing.qcsn", "Maps/"));
    EXPECT_NE(NewLog().find("Couldn't open file 'Maps/Missing.qcsn'!"), std::string::npos);
    ASSERT_TRUE(QuernSceneReader::Read("Maps/Test.qcsn", "Maps/"));
    EXPECT_EQ(Scene::Layers.size(), 2u);
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 9u);
    // The same first word of Over as in the loose-file read, 0x90000003.
    EXPECT_EQ(Scene::Layers[1].Tiles[0], 0x90000003u);
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(ValueText(Property(entities[0], "Label")), "\"Box\"");
}

}  // namespace
