// RSDK scenes, written by an independent writer in Python
// (tests/scene/support/RSDKSceneWriter.py) and read back: layers of every
// kind with their bands and tiles, the objects and their attributes, the
// tileset cut from an ImageMagick GIF and the palettes of the game and
// stage configuration files. Damaged files change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "scene/RSDKSceneReader.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "scene/support/SceneReaderFixture.h"
#include "script/GarbageCollector.h"
#include "stdlib/PaletteFile.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// Writes RSDK scene and configuration bytes through the Python writer: WriterImport is the
// preamble that loads it, and WriteScene and WriteConfig wrap an expression in it. The bytes go to
// RSDKSceneReader from memory or by path, and the tests check what lands in Scene's layers,
// tilesets and object lists, in Graphics' palettes and in the reader's cached name lists. Each
// test fills the fixture's data folder before OpenData, and TearDown disposes the reader so the
// next test rereads ObjectList.txt and PropertyList.txt. EngineWord and Native restate the tile
// and colour encodings apart from the reader, so results are compared against them.
const char* const WriterImport =
    "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/scene/support')\nimport RSDKSceneWriter as W\n";

// The bytes of the scene that the Python expression describes.
std::string WriteScene(const std::string& scene) {
    return RunPython(std::string(WriterImport) + "sys.stdout.buffer.write(W.write(" + scene + "))\n");
}

// The bytes of a configuration file from the writer's config function, used below for both
// GameConfig.bin and StageConfig.bin.
std::string WriteConfig(const std::string& config) {
    return RunPython(std::string(WriterImport) + "sys.stdout.buffer.write(W.config(" + config + "))\n");
}

// The engine's tile word for an RSDK tile value, bit by bit as the format
// defines it.
uint32_t EngineWord(uint32_t value) {
    // Bits 0-9 keep the tile index; 10 and 11 move to 31 and 30, 12-13 to 28-29 and 14-15 to
    // 26-27. For 0xF7FF the index is 0x3FF, bit 10 gives 0x80000000, bits 12-15 give 0x3C000000
    // and bit 11 is clear, so the word is 0xBC0003FF, the one checked for the Move layer.
    uint32_t word = value & 0x3FF;
    if (value & (1 << 10))
        word |= 1u << 31;
    if (value & (1 << 11))
        word |= 1u << 30;
    for (int bit = 12; bit < 14; bit++)
        word |= (value >> bit & 1) << (bit + 16);
    for (int bit = 14; bit < 16; bit++)
        word |= (value >> bit & 1) << (bit + 12);
    return word;
}

// An opaque 0xAARRGGBB colour as the palettes hold it in native order.
uint32_t Native(uint32_t argb) {
    // Converts one colour in place, so expected colours go through the same conversion as the
    // palette entries.
    Graphics::ConvertFromARGBtoNative(&argb, 1);
    return argb;
}

// Classes under the names the lists map to: ObjectList's 'Blank Object' and 'Music' become
// Blank_Object and MusicObject, as the spawn and name list checks expect.
const std::vector<std::pair<std::string, std::string>> Classes = {
    {"Crate", "class Crate { }\n"},
    {"Player", "class Player { }\n"},
    {"Blank_Object", "class Blank_Object { }\n"},
    {"MusicObject", "class MusicObject { }\n"},
    {"Ring", "class Ring { }\n"},
};

// A carriage return after Crate and no newline after Ring test line ends; both still read as plain
// names.
const char* const ObjectList = "Crate\r\nPlayer\nBlank Object\nMusic\nRing";
// Twelve names; ObjectScene's Crate also uses 'Unlisted' and 'Odd', which this list lacks, so
// those attributes are dropped.
const char* const PropertyList = "Weight\nLabel\nSpot\nSigned\nWide\nFlag\nTint\nNothing\nSmall\nShort\nKind\nHuge";

// Every layer kind, the names that decide the flags, and tiles with flips
// and both collision planes.
const char* const LayerScene = R"({'layers': [
    {'name': 'FG Low', 'type': 0, 'draw_order': 0x02, 'width': 20, 'height': 5, 'relative': 128, 'constant': -64,
     'scroll_infos': [(256, 0, 0), (128, -5, 1)], 'scroll_indexes': bytes(i % 2 for i in range(128)),
     'tiles': [(x + 20 * y) | (0x400 if x % 3 == 0 else 0) | (0x800 if y == 1 else 0) | (0x3000 if y == 4 else 0)
               | (0x4000 if x == 7 else 0) for y in range(5) for x in range(20)]},
    {'name': 'Move', 'type': 1, 'draw_order': 0x13, 'width': 4, 'height': 4, 'tiles': [0x3FF, 0xF7FF] + [0] * 14},
    {'name': 'FGMove', 'type': 2, 'draw_order': 0x0F, 'width': 1, 'height': 1, 'tiles': [5],
     'scroll_indexes': bytes([0, 1, 7, 0])},
    {'name': 'Background', 'type': 3, 'width': 2, 'height': 1, 'scroll_infos': [], 'tiles': [1, 2]}]})";

// Each attribute type, names the property list lacks, Player entities, a
// slot taken twice, one outside the slots and an object the list lacks.
const char* const ObjectScene = R"({'objects': [
    {'name': 'Crate', 'attributes': [('Small', 0), ('Short', 1), ('Wide', 2), ('Signed', 3), ('Weight', 4),
                                     ('Huge', 5), ('Kind', 6), ('Flag', 7), ('Label', 8), ('Spot', 9),
                                     ('Nothing', 10), ('Tint', 11), ('Unlisted', 5), ('Odd', 200)],
     'entities': [
        {'slot': 40, 'x': 16.5, 'y': -1.0,
         'values': [200, 60000, 0xFFFFFFFE, -3, -300, -70000, 5, 1, 'abc', (1.5, -2.25), None, 0xFF00FF, 9, None]},
        {'slot': 7, 'x': 1, 'y': 2, 'values': [1, 2, 3, 4, 5, 6, 7, 0, '', (0, 0), None, 0, 0, None]},
        {'slot': 3000, 'x': 1, 'y': 2, 'values': [1, 2, 3, 4, 5, 6, 7, 0, 'far', (0, 0), None, 0, 0, None]}]},
    {'name': 'Ghost', 'attributes': [('Label', 8)], 'entities': [{'slot': 8, 'x': 0, 'y': 0, 'values': ['boo']}]},
    {'name': 'Ring', 'attributes': [('Label', 8)],
     'entities': [{'slot': 7, 'x': 3, 'y': 4, 'values': ['later']}, {'slot': 2, 'x': 5, 'y': 6, 'values': ['a']}]},
    {'name': 'Player', 'entities': [{'slot': 9, 'x': 0x10, 'y': 0x20}, {'slot': 5000, 'x': 1, 'y': 1}]},
    {'name': 'Blank Object', 'entities': [{'slot': 0, 'x': 0, 'y': 0}]},
    {'name': 'Music', 'entities': [{'slot': 1, 'x': 0, 'y': 0}]},
    {'name': 'Nobody', 'attributes': [('Label', 8)], 'entities': [{'slot': 4, 'x': 0, 'y': 0, 'values': ['x']}]}]})";

class RSDKSceneReaderTest : public SceneReaderTest {
protected:
    // Dispose drops the reader's cached name lists before the base tears down, so the next test
    // reads its own lists.
    void TearDown() override {
        RSDKSceneReader::Dispose();
        SceneReaderTest::TearDown();
    }

    // A null pointer leaves that list unwritten, for the cases where ObjectList.txt or
    // PropertyList.txt is missing.
    void WriteNameLists(const char* objects = ObjectList, const char* properties = PropertyList) {
        if (objects)
            WriteWholeFile(dir.File("Resources/ObjectList.txt"), objects);
        if (properties)
            WriteWholeFile(dir.File("Resources/PropertyList.txt"), properties);
    }
    // A 16x16Tiles.gif of four 16 by 16 tiles, red, lime, blue and yellow
    // from the top.
    void MakeTileset(const std::string& folder) {
        std::filesystem::create_directories(dir.File("Resources/" + folder));
        Magick("-size 16x16 xc:red xc:lime xc:blue xc:yellow -append Resources/" + folder + "/16x16Tiles.gif");
    }
    // The folder is where the reader looks for the tileset image and StageConfig.bin, as the
    // tileset filename and log messages below show.
    bool ReadBytes(const std::string& bytes, const char* folder = "Stage/") {
        return RSDKSceneReader::Read(MemoryStream::New((void*)bytes.data(), bytes.size()), folder);
    }
    static bool SceneIsEmpty() {
        // Every piece a read fills; a refused read must leave all of them at their cleared values.
        return Scene::Layers.empty() && Scene::Tilesets.empty() && Scene::TileSpriteInfos.empty() &&
               Scene::StaticObjectCount == 0 && Scene::ObjectCount == 0 && Scene::PriorityLists == nullptr;
    }
    // Live script instances of a class, whether or not their entities were
    // filed anywhere.
    static int InstancesOf(const char* className) {
        int count = 0;
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next) {
            if (object->Type != OBJ_INSTANCE)
                continue;
            // Matches on the Murmur hash of the class name; the bool adds 0 or 1.
            count += object->Class && object->Class->Hash == Murmur::EncryptString(className);
        }
        return count;
    }
};

TEST_F(RSDKSceneReaderTest, ReadsEveryLayerKindWithItsBandsAndTiles) {
    WriteNameLists();
    OpenData();
    ASSERT_TRUE(ReadBytes(WriteScene(LayerScene)));
    // 1024 tile values, with 1023 (0x3FF) the empty one, so 0x3FF tiles in the file read as empty.
    EXPECT_EQ(Scene::TileCount, 1024);
    EXPECT_EQ(Scene::EmptyTile, 1023);
    EXPECT_EQ(Scene::PriorityPerLayer, 16);
    EXPECT_NE(Scene::PriorityLists, nullptr);
    ASSERT_EQ(Scene::Layers.size(), 4u);

    const SceneLayer& low = Scene::Layers[0];
    EXPECT_STREQ(low.Name, "FG Low");
    EXPECT_EQ(low.DrawBehavior, 0);
    EXPECT_EQ(low.Flags, 7) << "collidable, repeating both ways";
    EXPECT_EQ(low.DrawGroup, 2);
    EXPECT_TRUE(low.Visible);
    EXPECT_EQ(low.RelativeY, 128);
    EXPECT_EQ(low.ConstantY, -64);
    ASSERT_EQ(low.ScrollInfoCount, 2);
    EXPECT_EQ(low.ScrollInfos[1].Relative, 128);
    EXPECT_EQ(low.ScrollInfos[1].Constant, -5);
    EXPECT_EQ(low.ScrollInfos[1].Deforms, 1);
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(low.ScrollIndexes[i], i % 2) << i;
    // Width 20 rounds up to 32 and height 5 to 8, so cells at x 20-31 or y 5-7 must hold the empty
    // tile 1023.
    ASSERT_EQ(low.PaddedWidth, 32);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 32; x++) {
            uint32_t value = (uint32_t)(x + 20 * y) | (x % 3 == 0 ? 0x400 : 0) | (y == 1 ? 0x800 : 0) |
                             (y == 4 ? 0x3000 : 0) | (x == 7 ? 0x4000 : 0);
            // At x 7, y 4 the value is 87 | 0x3000 | 0x4000 = 0x7057, and EngineWord turns it into
            // 0x34000057.
            uint32_t expected = x < 20 && y < 5 ? EngineWord(value) : 1023;
            ASSERT_EQ(low.Tiles[x + (y << low.WidthShift)], expected) << x << "," << y;
        }
    }
    // The backup must match the tiles over every padded cell, four bytes each.
    EXPECT_EQ(memcmp(low.Tiles, low.TilesBackup, low.PaddedCells() * 4), 0);

    const SceneLayer& move = Scene::Layers[1];
    EXPECT_EQ(move.DrawBehavior, 1);
    EXPECT_EQ(move.Flags, 0) << "neither collidable nor repeating";
    // draw_order 0x13 gives group 3 and a hidden layer; the 0x10 bit, absent from 0x02 and 0x0F,
    // goes with the hidden one.
    EXPECT_EQ(move.DrawGroup, 3);
    EXPECT_FALSE(move.Visible);
    EXPECT_EQ(move.Tiles[0], 0x3FFu);
    // 0xF7FF sets every flag bit but bit 11; see the worked example in EngineWord.
    EXPECT_EQ(move.Tiles[1], 0xBC0003FFu);

    const SceneLayer& fgMove = Scene::Layers[2];
    EXPECT_EQ(fgMove.DrawBehavior, 2);
    EXPECT_EQ(fgMove.Flags, 7);
    EXPECT_EQ(fgMove.DrawGroup, 15);
    // Indexes past its one band would lead the renderers past the bands.
    EXPECT_EQ(std::vector<uint8_t>(fgMove.ScrollIndexes, fgMove.ScrollIndexes + 4), std::vector<uint8_t>(4, 0));
    EXPECT_NE(NewLog().find("Layer 'FGMove' has scroll indexes past its 1 scroll infos; they use the first"),
              std::string::npos);
    EXPECT_EQ(Scene::Layers[3].DrawBehavior, 3);
    // An empty scroll_infos list leaves the layer with no bands at all.
    EXPECT_EQ(Scene::Layers[3].ScrollInfoCount, 0);
}

TEST_F(RSDKSceneReaderTest, SpawnsObjectsWithTheirAttributes) {
    CompileClasses(Classes);
    WriteNameLists();
    OpenData();
    ASSERT_TRUE(ReadBytes(WriteScene(ObjectScene)));
    std::string log = NewLog();
    // Slot 3000 is refused; the logged count is that slot plus one, against a limit of 2368.
    EXPECT_NE(log.find("Too many objects in scene! (Count: 3001, Max: 2368)"), std::string::npos);

    // Players first, then the slots in order: 0 Blank_Object, 1 MusicObject,
    // 2 and 7 Ring (the later entity of slot 7 won), 40 Crate.
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_EQ(entities.size(), 7u);
    const char* const classes[] = {"Player", "Player", "Blank_Object", "MusicObject", "Ring", "Ring", "Crate"};
    const int slots[] = {9, 5000, 0, 1, 2, 7, 40};
    for (size_t i = 0; i < entities.size(); i++) {
        EXPECT_STREQ(entities[i]->List->ObjectName, classes[i]) << i;
        EXPECT_EQ(entities[i]->SlotID, slots[i]) << i;
    }
    EXPECT_EQ(entities[0]->X, 16.0f);
    EXPECT_EQ(entities[0]->Y, 32.0f);
    // entities[5] is the Ring at slot 7: it replaced the Crate written there first and kept its
    // own Label.
    EXPECT_EQ(ValueText(Property(entities[5], "Label")), "\"later\"");

    ScriptEntity* crate = entities[6];
    EXPECT_EQ(crate->X, 16.5f);
    EXPECT_EQ(crate->InitialX, 16.5f);
    EXPECT_EQ(crate->Y, 65535.0f) << "positions are unsigned";
    // Wide's 0xFFFFFFFE reads back as -2 and Tint's 0xFF00FF as 16711935.
    const std::pair<const char*, const char*> values[] = {{"Small", "200"},     {"Short", "60000"},
                                                          {"Wide", "-2"},       {"Signed", "-3"},
                                                          {"Weight", "-300"},   {"Huge", "-70000"},
                                                          {"Kind", "5"},        {"Flag", "1"},
                                                          {"Label", "\"abc\""}, {"Spot", "[1.500000,-2.250000]"},
                                                          {"Tint", "16711935"}};
    for (const auto& value : values)
        EXPECT_EQ(ValueText(Property(crate, value.first)), value.second) << value.first;
    // Nothing exists although it holds null, so the 11 valued properties plus Nothing make the 12
    // counted below.
    EXPECT_TRUE(crate->Properties->Exists("Nothing"));
    EXPECT_TRUE(IsNull(Property(crate, "Nothing")));
    EXPECT_FALSE(crate->Properties->Exists("Unlisted"));
    EXPECT_EQ(crate->Properties->Count, 12);

    // An object the list lacks spawns nothing and makes no class list; the
    // slot refused and the slot taken over left no entity behind.
    EXPECT_FALSE(Scene::StaticObjectLists->Exists("Ghost"));
    // Only the Crate at slot 40 lives: its slot 7 went to Ring and slot 3000 was refused.
    EXPECT_EQ(InstancesOf("Crate"), 1);
    EXPECT_EQ(InstancesOf("Ring"), 2);
}

TEST_F(RSDKSceneReaderTest, DefinitionsOfManyAttributesKeepEveryOne) {
    CompileClasses(Classes);
    std::string properties;
    for (int i = 0; i < 40; i++)
        properties += "A" + std::to_string(i) + "\n";
    WriteNameLists(ObjectList, properties.c_str());
    OpenData();
    // Every fifth attribute is a text (type 8) and the rest are type 5 holding i * 1000; for
    // example A3 holds 3000 and A10 holds "10".
    ASSERT_TRUE(ReadBytes(WriteScene(
        "{'objects': [{'name': 'Crate', 'attributes': [('A%d' % i, 8 if i % 5 == 0 else 5) for i in range(40)], "
        "'entities': [{'slot': 1, 'x': 0, 'y': 0, 'values': [str(i) if i % 5 == 0 else i * 1000 for i in "
        "range(40)]}]}]}")));
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_EQ(entities.size(), 1u);
    for (int i = 0; i < 40; i++) {
        std::string name = "A" + std::to_string(i);
        std::string expected = i % 5 == 0 ? "\"" + std::to_string(i) + "\"" : std::to_string(i * 1000);
        EXPECT_EQ(ValueText(Property(entities[0], name.c_str())), expected) << name;
    }
}

TEST_F(RSDKSceneReaderTest, CutsTheTilesetAndTakesThePalettesInOrder) {
    WriteNameLists();
    MakeTileset("Stage");
    std::filesystem::create_directories(dir.File("Resources/Game"));
    // The game fills bank 0 rows 2 and 3 and bank 7 row 15; the stage then overrides bank 0 row 2
    // with colours (10, 20, 30 + i).
    std::string gameBanks = "{0: {2: [(4, 5, 6)] * 16, 3: [(1, 2, 3)] * 16}, 7: {15: [(7, 8, 9)] * 16}}";
    WriteWholeFile(dir.File("Resources/Game/GameConfig.bin"),
                   WriteConfig("{'game': True, 'object_names': ['Crate', 'Ring'], 'banks': " + gameBanks +
                               ", 'sounds': [('Jump.wav', 1)]}"));
    WriteWholeFile(
        dir.File("Resources/Stage/StageConfig.bin"),
        WriteConfig("{'object_names': ['Ring'], 'banks': {0: {2: [(10, 20, 30 + i) for i in range(16)]}}}"));
    // The GIF's global colour table: the low three bits of byte 10 give 2 << n entries, three
    // bytes each, after the 13-byte header.
    std::string table =
        RunPython("import sys\nb = open('" + dir.File("Resources/Stage/16x16Tiles.gif") +
                  "', 'rb').read()\nn = 2 << (b[10] & 7)\nsys.stdout.buffer.write(b[13:13 + 3 * n])\n");
    OpenData();
    // Cleared first, so the check below shows that the read turns palettes on.
    Graphics::UsePalettes = false;
    ASSERT_TRUE(
        ReadBytes(WriteScene("{'layers': [{'name': 'L', 'width': 3, 'height': 1, 'tiles': [1, 500, 3]}]}")));
    EXPECT_TRUE(Graphics::UsePalettes);
    EXPECT_TRUE(Graphics::PaletteUpdated);

    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    const Tileset& tileset = Scene::Tilesets[0];
    EXPECT_EQ(tileset.Filename, "Stage/16x16Tiles.gif");
    EXPECT_EQ(tileset.StartTile, 0);
    EXPECT_EQ(tileset.TileCount, 4);
    // The image is 16 pixels wide, so its four tiles form one column.
    EXPECT_EQ(tileset.NumCols, 1);
    // Every tile value has an entry: those past the image draw nothing.
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 1024u);
    for (int tile = 0; tile < 1024; tile++) {
        const TileSpriteInfo& info = Scene::TileSpriteInfos[(size_t)tile];
        ASSERT_EQ(info.Sprite, tileset.Sprite);
        // Tile 500 keeps its value in the layer even though its frame is -1.
        ASSERT_EQ(info.FrameIndex, tile < 4 ? tile : -1) << tile;
        ASSERT_EQ(info.TilesetID, 0);
    }
    const AnimFrame& third = tileset.Sprite->Animations[0].Frames[2];
    EXPECT_EQ(third.X, 0);
    // Frame 2 starts at y 2 * 16 = 32; OffsetX -8 is half the tile width.
    EXPECT_EQ(third.Y, 32);
    EXPECT_EQ(third.Width, 16);
    EXPECT_EQ(third.OffsetX, -8);
    EXPECT_EQ(Scene::Layers[0].Tiles[1], 500u);

    // Palette 0: the image's colour table (four colours), then the game's
    // rows, then the stage's over them; bank 7 from the game.
    ASSERT_GE(table.size(), 3u * 4);
    // Only row 0 is compared, at most 16 entries, since no configuration row touches it.
    for (size_t i = 0; i < table.size() / 3 && i < 16; i++) {
        uint32_t color =
            0xFF000000u | (uint8_t)table[i * 3] << 16 | (uint8_t)table[i * 3 + 1] << 8 | (uint8_t)table[i * 3 + 2];
        ASSERT_EQ(Graphics::PaletteColors[0][i], Native(color)) << i;
    }
    // Row 3 spans entries 48-63, so entry 53 holds one of the game's (1, 2, 3).
    EXPECT_EQ(Graphics::PaletteColors[0][48 + 5], Native(0xFF010203));
    // Row 2, entries 32-47, holds the stage's colours over the game's: (10, 20, 30 + j) is
    // 0xFF0A141E + j.
    for (int j = 0; j < 16; j++)
        EXPECT_EQ(Graphics::PaletteColors[0][32 + j], Native(0xFF0A141E + (uint32_t)j)) << j;
    // Bank 7 row 15 ends at entry 255.
    EXPECT_EQ(Graphics::PaletteColors[7][255], Native(0xFF070809));
}

TEST_F(RSDKSceneReaderTest, AConfigurationStreamGivesTheFolderTilesetAndPalettesAlone) {
    CompileClasses(Classes);
    WriteNameLists();
    MakeTileset("Stage");
    WriteWholeFile(dir.File("Resources/Stage/StageConfig.bin"),
                   WriteConfig("{'banks': {3: {1: [(9, 9, 9)] * 16}}}"));
    OpenData();
    // A configuration stream in place of a scene: the reader still loads the folder's tileset and
    // StageConfig palettes but makes no layers or objects.
    std::string config = WriteConfig("{}");
    ASSERT_TRUE(ReadBytes(config));
    EXPECT_TRUE(Scene::Layers.empty());
    EXPECT_EQ(Scene::StaticObjectCount, 0) << "not even the managers";
    EXPECT_EQ(Scene::Tilesets.size(), 1u);
    // StageConfig's bank 3 row 1 begins at entry 16.
    EXPECT_EQ(Graphics::PaletteColors[3][16], Native(0xFF090909));
    std::string log = NewLog();
    // GameConfig.bin was never written, so only its absence is logged; the stage file was found.
    EXPECT_NE(log.find("No GameConfig at 'Game/GameConfig.bin'!"), std::string::npos);
    EXPECT_EQ(log.find("No StageConfig"), std::string::npos);

    // Without a tileset image the scene still reads, with nothing to draw.
    ClearScene();
    // Elsewhere/ has neither a tileset image nor a StageConfig.bin.
    ASSERT_TRUE(ReadBytes(WriteScene(LayerScene), "Elsewhere/"));
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_TRUE(Scene::TileSpriteInfos.empty());
    EXPECT_NE(NewLog().find("No StageConfig at 'Elsewhere/StageConfig.bin'!"), std::string::npos);
}

TEST_F(RSDKSceneReaderTest, NameListsDecideWhatLoadsAndAreReadOnce) {
    CompileClasses(Classes);
    OpenData();
    // Without ObjectList.txt nothing reads, silently.
    EXPECT_FALSE(ReadBytes(WriteScene(ObjectScene)));
    EXPECT_TRUE(SceneIsEmpty());
    // Makes the next read load the name lists afresh.
    RSDKSceneReader::Dispose();

    // Without PropertyList.txt every attribute is dropped.
    WriteNameLists(ObjectList, nullptr);
    ASSERT_TRUE(ReadBytes(WriteScene(ObjectScene)));
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_FALSE(entities.empty());
    // The last entity, the Crate at slot 40, has no properties at all.
    EXPECT_EQ(entities.back()->Properties->Count, 0);

    // The lists stay as first read; the last line takes the renamings too.
    WriteWholeFile(dir.File("Resources/ObjectList.txt"), "Crate\nMusic");
    // ObjectList.txt now lacks Ring, but the cached list keeps it until Dispose.
    EXPECT_TRUE(RSDKSceneReader::ObjectHashes->Exists("Ring"));
    EXPECT_STREQ(RSDKSceneReader::ObjectHashes->Get("Crate"), "Crate") << "the carriage return is dropped";
    RSDKSceneReader::Dispose();
    ClearScene();
    // Even an empty scene reloads the lists.
    ASSERT_TRUE(ReadBytes(WriteScene("{}")));
    EXPECT_FALSE(RSDKSceneReader::ObjectHashes->Exists("Ring"));
    EXPECT_STREQ(RSDKSceneReader::ObjectHashes->Get("Music"), "MusicObject");
}

// Every way the file can end early, and counts that promise more than the
// file holds: each is refused with a message and changes nothing. The
// sanitizer build shows that no read goes past the data.
TEST_F(RSDKSceneReaderTest, DamagedFilesChangeNothing) {
    CompileClasses(Classes);
    WriteNameLists();
    MakeTileset("Stage");
    OpenData();
    // A good file with text, point and null attributes, a scroll band and editor text, so the
    // prefixes cut through many kinds of field.
    std::string good = WriteScene(R"({'editor_text': b'stamp',
      'layers': [{'name': 'L', 'width': 3, 'height': 2, 'scroll_infos': [(256, 0, 0)], 'tiles': [1] * 6}],
      'objects': [{'name': 'Crate', 'attributes': [('Label', 8), ('Spot', 9), ('Nothing', 10)],
                   'entities': [{'slot': 1, 'x': 1, 'y': 2, 'values': ['abc', (1, 2), None]}]}]})");
    ASSERT_TRUE(ReadBytes(good));
    // Clears the good read's layers, priority lists and objects, so each prefix starts from an
    // empty scene.
    ClearScene();
    Scene::FreePriorityLists();
    Scene::DeleteAllObjects();
    // Every prefix, from zero bytes to one byte short of the whole, must be refused.
    for (size_t length = 0; length < good.size(); length++) {
        SCOPED_TRACE(length);
        ASSERT_FALSE(ReadBytes(good.substr(0, length)));
        ASSERT_TRUE(SceneIsEmpty());
    }
    EXPECT_NE(NewLog().find("Scene file ends before its data does!"), std::string::npos);

    // Each file has one count or block that misleads: more layers, objects, attributes or entities
    // than follow, 900 bands, blocks that are not zlib data, or a layer of 65535 by 65535 tiles.
    const char* const damaged[] = {
        "{'layer_count': 2, 'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tiles': [1]}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'scroll_count': 900}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tile_size': 2, 'tile_block': b'not zlib'}]}",
        "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'scroll_size': 16, 'scroll_block': b'not zlib'}]}",
        "{'layers': [{'name': 'Huge', 'width': 65535, 'height': 65535}]}",
        "{'object_count': 3, 'objects': [{'name': 'Crate'}]}",
        "{'objects': [{'name': 'Crate', 'attribute_count': 9, 'attributes': [('Label', 8)]}]}",
        "{'objects': [{'name': 'Crate', 'entity_count': 2, 'entities': [{'slot': 1, 'x': 0, 'y': 0}]}]}",
    };
    for (const char* scene : damaged) {
        SCOPED_TRACE(scene);
        EXPECT_FALSE(ReadBytes(WriteScene(scene)));
        EXPECT_TRUE(SceneIsEmpty());
    }
    // A text whose length runs past the data: its 16-bit length is the last
    // field before its three characters.
    std::string text = WriteScene(
        "{'objects': [{'name': 'Crate', 'attributes': [('Label', 8)], "
        "'entities': [{'slot': 1, 'x': 0, 'y': 0, 'values': ['abc']}]}]}");
    // The last six bytes are the three characters, two bytes each, so the length's low byte 3 sits
    // at at. Writing 0x7F above it claims 0x7F03 = 32515 characters.
    size_t at = text.size() - 6 - 2;
    ASSERT_EQ(text[at], 3);
    text[at + 1] = (char)0x7F;
    EXPECT_FALSE(ReadBytes(text));
    EXPECT_TRUE(SceneIsEmpty());

    std::string log = NewLog();
    EXPECT_NE(log.find("Scene file holds a damaged compressed block!"), std::string::npos);
    EXPECT_NE(log.find("Layer \"Huge\" of 65535 by 65535 tiles is too large!"), std::string::npos);
}

// Bytes changed at random anywhere in a file: whatever the reader makes of
// them, it stays within the data (run under the sanitizer build).
TEST_F(RSDKSceneReaderTest, RandomDamageNeverLeadsOutOfTheData) {
    CompileClasses(Classes);
    WriteNameLists();
    OpenData();
    std::string good = WriteScene(R"({
      'layers': [{'name': 'FG', 'width': 5, 'height': 3, 'scroll_infos': [(256, 0, 0), (1, 2, 1)],
                  'scroll_indexes': bytes([1, 0] * 24), 'tiles': list(range(15))},
                 {'name': 'M', 'type': 1, 'width': 2, 'height': 2, 'tiles': [0xFFFF, 7, 8, 9]}],
      'objects': [{'name': 'Crate', 'attributes': [('Label', 8), ('Spot', 9), ('Small', 0)],
                   'entities': [{'slot': 1, 'x': 1, 'y': 2, 'values': ['abc', (1, 2), 3]},
                                {'slot': 1, 'x': 1, 'y': 2, 'values': ['d', (1, 2), 3]}]},
                  {'name': 'Player', 'entities': [{'slot': 9, 'x': 1, 'y': 2}]}]})");
    // A fixed seed makes every run damage the same bytes.
    uint32_t state = 12345;
    int read = 0;
    for (int round = 0; round < 2000; round++) {
        std::string bytes = good;
        // Changes one to four bytes per round, cycling with the round number.
        for (int changes = 1 + round % 4; changes > 0; changes--) {
            // A linear congruential step: the middle bits pick a byte past the first four and the
            // top eight bits give its new value.
            state = state * 214013 + 2531011;
            bytes[4 + (state >> 8) % (bytes.size() - 4)] = (char)(state >> 24);
        }
        // Counts the rounds whose damaged file the reader accepted.
        read += ReadBytes(bytes);
        // Clears after every round, accepted or not, so no state carries into the next round.
        ClearScene();
        Scene::FreePriorityLists();
        Scene::DeleteAllObjects();
    }
    // Some damaged files must still read and some must be refused, so both paths run.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 2000);
}

TEST_F(RSDKSceneReaderTest, ScenesByPathFromAFolderAndFromADataPack) {
    CompileClasses(Classes);
    WriteNameLists();
    MakeTileset("Stage");
    WriteWholeFile(dir.File("Resources/Stage/Scene1.bin"), WriteScene(ObjectScene));
    // PackResources runs before OpenData, so the path reads below find Scene1.bin with the pack in
    // place.
    PackResources();
    OpenData();
    EXPECT_FALSE(RSDKSceneReader::Read("Stage/Missing.bin", "Stage/"));
    EXPECT_NE(NewLog().find("Couldn't open file 'Stage/Missing.bin'!"), std::string::npos);
    ASSERT_TRUE(RSDKSceneReader::Read("Stage/Scene1.bin", "Stage/"));
    // The same seven entities as in SpawnsObjectsWithTheirAttributes, plus the tileset from Stage.
    EXPECT_EQ(StaticEntities().size(), 7u);
    EXPECT_EQ(Scene::Tilesets.size(), 1u);
}

// The palette native hands the configuration files to the same loaders,
// whatever palette and rows it is given; a file that ends inside its banks,
// or has another magic, changes nothing.
TEST_F(RSDKSceneReaderTest, ThePaletteNativeLoadsConfigurationFiles) {
    std::filesystem::create_directories(dir.File("Resources/Game"));
    std::filesystem::create_directories(dir.File("Resources/Stage/Short"));
    std::filesystem::create_directories(dir.File("Resources/Stage/Other"));
    std::string game = WriteConfig("{'game': True, 'object_names': ['A'], 'banks': {1: {0: [(1, 2, 3)] * 16}}}");
    std::string stage = WriteConfig("{'banks': {2: {4: [(4, 5, 6)] * 16}}, 'sounds': [('S', 1)]}");
    WriteWholeFile(dir.File("Resources/Game/GameConfig.bin"), game);
    WriteWholeFile(dir.File("Resources/Stage/StageConfig.bin"), stage);
    // One copy is ten bytes short, ending inside its banks; the other has its first three bytes
    // replaced by CFX.
    WriteWholeFile(dir.File("Resources/Stage/Short/StageConfig.bin"), stage.substr(0, stage.size() - 10));
    WriteWholeFile(dir.File("Resources/Stage/Other/StageConfig.bin"), "CFX" + stage.substr(3));
    OpenData();
    // Every entry starts as 0x11111111, so untouched entries stand out.
    for (auto& palette : Graphics::PaletteColors)
        for (uint32_t& color : palette)
            color = 0x11111111u;
    // The palette argument 9 and the rows argument differ between calls, yet each bank lands in
    // its own palette and palette 9 stays untouched.
    PaletteFile::Load(9, "Game/GameConfig.bin", 0xFFFF);
    PaletteFile::Load(9, "Stage/StageConfig.bin", 0);
    // Bank 1 row 0 ends at entry 15; bank 2 row 4 spans 64-79, so entry 63 keeps its fill.
    EXPECT_EQ(Graphics::PaletteColors[1][15], Native(0xFF010203));
    EXPECT_EQ(Graphics::PaletteColors[2][64], Native(0xFF040506));
    EXPECT_EQ(Graphics::PaletteColors[2][63], 0x11111111u);
    EXPECT_EQ(Graphics::PaletteColors[9][0], 0x11111111u);

    PaletteFile::Load(0, "Stage/Short/StageConfig.bin", 0);
    PaletteFile::Load(0, "Stage/Other/StageConfig.bin", 0);
    // After both refused files, palette 2 keeps the earlier load and the other palettes keep their
    // fill.
    EXPECT_EQ(Graphics::PaletteColors[2][64], Native(0xFF040506));
    for (int palette : {0, 3, 4, 5, 6, 7})
        EXPECT_EQ(Graphics::PaletteColors[palette][64], 0x11111111u) << palette;
    EXPECT_NE(NewLog().find("Configuration file ends before its data does!"), std::string::npos);
}

}  // namespace
