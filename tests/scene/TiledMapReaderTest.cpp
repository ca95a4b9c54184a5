// Tiled maps read into the scene: Tiled's own example maps (Debian's tiled
// package, unpacked by scripts/fetch-fixtures.sh) checked against the same
// files decoded by Python (tests/scene/support/TiledReference.py), from a
// Resources folder and from a data pack; then small maps for each refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/io/File.h"
#include "core/io/MemoryStream.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TileTable.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/TiledMapReader.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// The fetched examples live under the build folder, and SetUp requires their .complete marker.
const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";

// getline drops a trailing empty part but keeps inner ones: "a,,b," gives {"a", "", "b"}, and an
// empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// The records TiledReference.py prints for a map, by kind.
struct Reference {
    // Records are keyed by their first field, and each record keeps that kind at index 0, so the
    // data fields start at index 1.
    std::map<std::string, std::vector<std::vector<std::string>>> Records;

    // operator[] makes an unknown kind an empty list instead of an error. Callers that use .at(0)
    // still throw when the kind is absent.
    const std::vector<std::vector<std::string>>& Of(const std::string& kind) { return Records[kind]; }
};

Reference ReadReference(const std::string& map) {
    // The support folder goes onto Python's path, and the map path is pasted between single quotes
    // into the dump call.
    std::string output = RunPython("import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR
                                   "/tests/scene/support')\nimport TiledReference\nTiledReference.dump('" +
                                   map + "')\n");
    Reference reference;
    for (const std::string& line : Split(output, '\n')) {
        std::vector<std::string> fields = Split(line, '\t');
        // An empty line splits into no fields and is skipped.
        if (!fields.empty())
            reference.Records[fields[0]].push_back(fields);
    }
    return reference;
}

int Number(const std::string& text) {
    // The text is parsed as a double and then truncated toward zero, so "5.7" gives 5 and "-3.9"
    // gives -3; text that is not a number throws.
    return (int)std::stod(text);
}

// The engine's tile word for a Tiled cell: flips X and Y kept, both planes
// solid, and an empty cell for an id without a tile.
uint32_t EngineCell(uint32_t gid) {
    // The id is the low 28 bits. With three infos, gid 3 gives 0x3C000000, gid 0x80000002 gives
    // 0xBC000002, and gid 0x20000002 loses bit 29, giving 0x3C000002.
    if ((gid & 0x0FFFFFFF) >= Scene::TileSpriteInfos.size())
        return 0x3C000000;
    return (gid & 0xC0FFFFFF) | 0x3C000000;
}

// How the engine prints the value Tiled's typed property stands for.
std::string ExpectedValue(const std::string& type, const std::string& value) {
    // Object references print as plain integers, like ints.
    if (type == "int" || type == "object")
        return std::to_string(Number(value));
    // Only the exact text "false" is 0, so "False" gives 1, matching the engine.
    if (type == "bool")
        return value == "false" ? "0" : "1";
    // The "#" is dropped and the hex read as unsigned, then cast to int32_t, so "#ffa33636" prints
    // as a negative number.
    if (type == "color")
        return std::to_string((int32_t)std::stoul(value.substr(1), nullptr, 16));
    return "\"" + value + "\"";
}

// Picks the frame that a tile's info points at, through its animation and frame indexes.
const AnimFrame& FrameOf(const TileSpriteInfo& info) {
    return info.Sprite->Animations[(size_t)info.AnimationIndex].Frames[(size_t)info.FrameIndex];
}

class TiledMapReaderTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
            << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    }

    // The parent folders are created first. copy_file with default options throws when the target
    // already exists.
    void Copy(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(to)).parent_path());
        std::filesystem::copy_file(Fixtures + "/" + from, dir.File(to));
    }

    // These checks are defined below the class, and ExpectMap runs them in turn against the
    // reference.
    Reference PrepareIsland();
    void ExpectTilesets(Reference& reference, const std::string& folder);
    void ExpectAnimations(Reference& reference);
    void ExpectLayers(Reference& reference);
    void ExpectObjects(Reference& reference, const std::set<std::string>& classes);

    void ExpectMap(Reference& reference, const std::string& folder, const std::set<std::string>& classes) {
        // The MAP record holds the tile width at index 1 and the tile height at index 2.
        const std::vector<std::string>& map = reference.Of("MAP").at(0);
        EXPECT_EQ(Scene::TileWidth, Number(map[1]));
        EXPECT_EQ(Scene::TileHeight, Number(map[2]));
        EXPECT_EQ(Scene::EmptyTile, 0);
        ExpectTilesets(reference, folder);
        ExpectAnimations(reference);
        ExpectLayers(reference);
        ExpectObjects(reference, classes);
        // PROP records hold the owner at index 1 ("map" or an object id), the name at 2, the type
        // at 3 and the value at 4.
        for (const auto& property : reference.Of("PROP")) {
            if (property[1] != "map")
                continue;
            ASSERT_NE(Scene::Properties, nullptr);
            EXPECT_EQ(ValueText(Scene::Properties->Get(property[2].c_str())),
                      ExpectedValue(property[3], property[4]));
        }
    }
};

// Every tile is cut where Tiled's own grid puts it: margin, then tile and
// spacing steps over the tileset's columns.
void TiledMapReaderTest::ExpectTilesets(Reference& reference, const std::string& folder) {
    const auto& tilesets = reference.Of("TILESET");
    ASSERT_EQ(Scene::Tilesets.size(), tilesets.size());
    for (size_t t = 0; t < tilesets.size(); t++) {
        const std::vector<std::string>& ref = tilesets[t];
        const Tileset& tileset = Scene::Tilesets[t];
        // TILESET fields: 1 first gid, 2 source, 5 and 6 tile size, 7 margin, 8 spacing, 9
        // columns, 10 tile count.
        int firstGid = Number(ref[1]), tileWidth = Number(ref[5]), tileHeight = Number(ref[6]);
        int margin = Number(ref[7]), spacing = Number(ref[8]), columns = Number(ref[9]), count = Number(ref[10]);
        EXPECT_EQ(tileset.FirstGlobalID, firstGid);
        // lexically_normal folds ".." away, so "Maps/" + "../Tilesets/a.png" compares as
        // "Tilesets/a.png".
        EXPECT_EQ(tileset.Filename, std::filesystem::path(folder + ref[2]).lexically_normal().generic_string());
        EXPECT_EQ(tileset.NumCols, columns);
        EXPECT_EQ(tileset.TileCount, count + 1);
        // Infos are indexed by global id, so the list must reach firstGid + count.
        ASSERT_GE(Scene::TileSpriteInfos.size(), (size_t)(firstGid + count));
        for (int id = 0; id < count; id++) {
            const TileSpriteInfo& info = Scene::TileSpriteInfos[(size_t)(firstGid + id)];
            ASSERT_EQ(info.Sprite, tileset.Sprite);
            ASSERT_EQ(info.TilesetID, (int)t);
            // Animated tiles point at their own animation, which ExpectAnimations checks.
            if (tileset.AnimatorMap.count(firstGid + id))
                continue;
            const AnimFrame& frame = FrameOf(info);
            // With margin 1, spacing 1, 32-pixel tiles and 8 columns, id 10 sits at x = 1 + 33 * 2
            // = 67 and y = 1 + 33 * 1 = 34.
            ASSERT_EQ(frame.X, margin + (tileWidth + spacing) * (id % columns)) << id;
            ASSERT_EQ(frame.Y, margin + (tileHeight + spacing) * (id / columns)) << id;
            ASSERT_EQ(frame.Width, tileWidth);
            ASSERT_EQ(frame.Height, tileHeight);
        }
    }
}

// An animated tile shows the sprite animation named after its global id:
// one frame per Tiled frame, at that tile's place, for its milliseconds in
// 60 Hz updates rounded up.
void TiledMapReaderTest::ExpectAnimations(Reference& reference) {
    for (const auto& ref : reference.Of("ANIM")) {
        // ANIM fields: 1 first gid, 2 local tile id, 3 frame ids and 4 durations, both
        // comma-separated.
        int firstGid = Number(ref[1]), global = firstGid + Number(ref[2]);
        const Tileset* tileset = TileTable::GetTileset(global);
        ASSERT_NE(tileset, nullptr);
        ASSERT_EQ(tileset->AnimatorMap.count(global), 1u) << global;
        const TileSpriteInfo& info = Scene::TileSpriteInfos[(size_t)global];
        const Animation& animation = info.Sprite->Animations[(size_t)info.AnimationIndex];
        EXPECT_STREQ(animation.Name, std::to_string(global).c_str());
        EXPECT_EQ(info.FrameIndex, 0);
        std::vector<std::string> frames = Split(ref[3], ','), durations = Split(ref[4], ',');
        ASSERT_EQ(animation.Frames.size(), frames.size());
        for (size_t f = 0; f < frames.size(); f++) {
            int id = Number(frames[f]), ms = Number(durations[f]);
            int stepX = tileset->TileWidth + tileset->Spacing, stepY = tileset->TileHeight + tileset->Spacing;
            EXPECT_EQ(animation.Frames[f].X, tileset->Margin + stepX * (id % tileset->NumCols));
            EXPECT_EQ(animation.Frames[f].Y, tileset->Margin + stepY * (id / tileset->NumCols));
            // The milliseconds times 6 over 100 are rounded up: 16 ms gives (96 + 99) / 100 = 1,
            // 17 ms gives 2, and 100 ms gives 6.
            EXPECT_EQ(animation.Frames[f].Duration, (ms * 6 + 99) / 100);
        }
    }
}

void TiledMapReaderTest::ExpectLayers(Reference& reference) {
    const auto& layers = reference.Of("LAYER");
    ASSERT_EQ(Scene::Layers.size(), layers.size());
    for (size_t l = 0; l < layers.size(); l++) {
        const std::vector<std::string>& ref = layers[l];
        const SceneLayer& layer = Scene::Layers[l];
        // LAYER fields: 1 name, 2 and 3 size, 4 visibility, 5 opacity ("-" when absent), 6
        // comma-separated cells.
        int width = Number(ref[2]), height = Number(ref[3]);
        EXPECT_STREQ(layer.Name, ref[1].c_str());
        ASSERT_EQ(layer.Width, width);
        ASSERT_EQ(layer.Height, height);
        EXPECT_EQ(layer.Visible, ref[4] != "0");
        // Blending is expected only when the reference gives an opacity.
        EXPECT_EQ(layer.Blending, ref[5] != "-");
        if (ref[5] != "-") {
            EXPECT_FLOAT_EQ(layer.Opacity, std::stof(ref[5]));
        }
        EXPECT_EQ(layer.Flags, 1);
        ASSERT_EQ(layer.ScrollInfoCount, 1);
        EXPECT_EQ(layer.ScrollInfos[0].Relative, 256);
        std::vector<std::string> cells = Split(ref[6], ',');
        ASSERT_EQ(cells.size(), (size_t)(width * height));
        // The whole padded area is walked, and every cell past the map's width or height must stay
        // 0. Rows lie 1 << WidthShift cells apart, and the backup copy must match.
        for (int y = 0; y < layer.PaddedHeight; y++) {
            for (int x = 0; x < layer.PaddedWidth; x++) {
                uint32_t expected =
                    x < width && y < height ? EngineCell((uint32_t)std::stoul(cells[(size_t)(x + y * width)])) : 0;
                ASSERT_EQ(layer.Tiles[x + (y << layer.WidthShift)], expected) << ref[1] << " " << x << "," << y;
                ASSERT_EQ(layer.TilesBackup[x + (y << layer.WidthShift)], expected);
            }
        }
    }
}

// Objects named after a script class are its entities, with the object's
// id, position and size, and its own properties.
void TiledMapReaderTest::ExpectObjects(Reference& reference, const std::set<std::string>& classes) {
    std::map<int, ScriptEntity*> bySlot;
    for (ScriptEntity* entity : StaticEntities())
        bySlot[entity->SlotID] = entity;
    size_t spawned = 0;
    for (const auto& ref : reference.Of("OBJECT")) {
        // Objects whose name is not a compiled class spawn nothing and are not counted.
        if (!classes.count(ref[2]))
            continue;
        spawned++;
        // operator[] yields null for an id without an entity, and the assert below catches it.
        ScriptEntity* entity = bySlot[Number(ref[1])];
        ASSERT_NE(entity, nullptr) << ref[2];
        EXPECT_STREQ(entity->List->ObjectName, ref[2].c_str());
        EXPECT_FLOAT_EQ(entity->X, std::stof(ref[3]));
        EXPECT_FLOAT_EQ(entity->InitialY, std::stof(ref[4]));
        // Width and Height are expected only when the object gives both sizes, "-" marking a
        // missing one.
        if (ref[5] != "-" && ref[6] != "-") {
            EXPECT_EQ(ValueText(Property(entity, "Width")), std::to_string(Number(ref[5])));
            EXPECT_EQ(ValueText(Property(entity, "Height")), std::to_string(Number(ref[6])));
        }
        for (const auto& property : reference.Of("PROP")) {
            // Only the properties of this object, matched by its id, are checked.
            if (property[1] == ref[1]) {
                EXPECT_EQ(ValueText(Property(entity, property[2].c_str())),
                          ExpectedValue(property[3], property[4]));
            }
        }
    }
    // No entity may exist beyond those the class objects account for.
    EXPECT_EQ(StaticEntities().size(), spawned);
}

// The island with a script class for its "Exit" object; the map sits in a
// folder of its own and names its tileset from there, and the tileset's
// image is relative to the tileset file. The reference is made from the
// loose files.
Reference TiledMapReaderTest::PrepareIsland() {
    CompileClasses({{"Exit", "class Exit { }\n"}});
    Copy("rpg/island.tmx", "Resources/Maps/island.tmx");
    Copy("rpg/beach_tileset.tsx", "Resources/Tilesets/beach_tileset.tsx");
    Copy("rpg/beach_tileset.png", "Resources/Tilesets/beach_tileset.png");
    std::string map = dir.File("Resources/Maps/island.tmx");
    std::string text = ReadWholeFile(map);
    // 26 is the length of the searched text. A miss is reported, but the map is still written and
    // read.
    size_t at = text.find("source=\"beach_tileset.tsx\"");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, 26, "source=\"../Tilesets/beach_tileset.tsx\"");
    WriteWholeFile(map, text);
    // The reference is read from the loose files before any test packs them.
    return ReadReference(map);
}

TEST_F(TiledMapReaderTest, IslandWithItsTilesetInAnotherFolder) {
    Reference reference = PrepareIsland();
    // The island must have its two animated tiles, or the animation checks would test nothing.
    ASSERT_EQ(reference.Of("ANIM").size(), 2u);
    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("Maps/island.tmx", "Maps/"));
    ExpectMap(reference, "Maps/", {"Exit"});
    EXPECT_EQ(Scene::PriorityPerLayer, Scene::BasePriorityPerLayer);
    ASSERT_EQ(StaticEntities().size(), 1u);
    EXPECT_EQ(ValueText(Property(StaticEntities()[0], "Width")), "48");
}

TEST_F(TiledMapReaderTest, IslandFromADataPack) {
    Reference reference = PrepareIsland();
    PackResources();
    // The Resources folder is gone after packing, so every file must come from the pack.
    ASSERT_FALSE(std::filesystem::exists(dir.File("Resources")));
    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("Maps/island.tmx", "Maps/"));
    ExpectMap(reference, "Maps/", {"Exit"});
}

// Flipped cells, typed properties of the map and of objects, polygons and
// polylines.
TEST_F(TiledMapReaderTest, OrthogonalOutsideWithFlipsPropertiesAndShapes) {
    std::set<std::string> classes = {"maggots", "guard", "unreachable"};
    std::vector<std::pair<std::string, std::string>> sources;
    for (const std::string& name : classes)
        sources.push_back({name, "class " + name + " { }\n"});
    CompileClasses(sources);
    Copy("orthogonal-outside.tmx", "Resources/orthogonal-outside.tmx");
    Copy("buch-outdoor.png", "Resources/buch-outdoor.png");
    Reference reference = ReadReference(dir.File("Resources/orthogonal-outside.tmx"));
    int flipped = 0;
    for (const auto& layer : reference.Of("LAYER"))
        for (const std::string& cell : Split(layer[6], ','))
            flipped += (std::stoul(cell) >> 30) != 0;
    ASSERT_GT(flipped, 0) << "the example has flipped cells";
    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("orthogonal-outside.tmx", ""));
    ExpectMap(reference, "", classes);

    // 0xFFA33636 cast to int32_t is the negative value the engine prints.
    EXPECT_EQ(ValueText(Scene::Properties->Get("enemyTint")), std::to_string((int32_t)0xFFA33636));
    std::map<int, ScriptEntity*> bySlot;
    for (ScriptEntity* entity : StaticEntities())
        bySlot[entity->SlotID] = entity;
    // Four of the example's objects are named after a compiled class. The checks below use slots
    // 1, 3 and 5.
    ASSERT_EQ(bySlot.size(), 4u);
    EXPECT_EQ(ValueText(Property(bySlot[1], "spawncount")), "5");
    EXPECT_EQ(ValueText(Property(bySlot[3], "static")), "1");
    VMValue polygon = Property(bySlot[3], "PolygonPoints");
    ASSERT_TRUE(IsArray(polygon));
    EXPECT_EQ(AsArray(polygon)->Values->size(), 16u);
    EXPECT_EQ(ValueText((*AsArray(polygon)->Values)[1]), "[55.000000,-23.000000]");
    VMValue line = Property(bySlot[5], "LinePoints");
    ASSERT_TRUE(IsArray(line));
    EXPECT_EQ(ValueText((*AsArray(line)->Values)[0]), "[-3.000000,120.000000]");
    // Object 5 has no size, so Width is never set.
    EXPECT_FALSE(bySlot[5]->Properties->Exists("Width")) << "no size, no Width";
}

TEST_F(TiledMapReaderTest, DesertIsCutWithinItsMarginAndSpacing) {
    Copy("desert.tmx", "Resources/Desert/desert.tmx");
    Copy("desert.tsx", "Resources/Desert/desert.tsx");
    Copy("tmw_desert_spacing.png", "Resources/Desert/tmw_desert_spacing.png");
    Reference reference = ReadReference(dir.File("Resources/Desert/desert.tmx"));
    // The desert's tileset must really have margin 1 and spacing 1, or the cutting checks would
    // not cover them.
    ASSERT_EQ(reference.Of("TILESET").at(0)[7], "1") << "margin";
    ASSERT_EQ(reference.Of("TILESET").at(0)[8], "1") << "spacing";
    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("Desert/desert.tmx", "Desert/"));
    ExpectMap(reference, "Desert/", {});
    EXPECT_EQ(Scene::Tilesets[0].Margin, 1);
    EXPECT_EQ(Scene::Tilesets[0].Spacing, 1);
}

// The sewers' tileset names magenta as its transparent colour: exactly the
// pixels ImageMagick reads as magenta become transparent.
TEST_F(TiledMapReaderTest, TheTransparentColourOfATilesetImageIsCleared) {
    Copy("sewers.tmx", "Resources/sewers.tmx");
    Copy("sewer_tileset.png", "Resources/sewer_tileset.png");
    Reference reference = ReadReference(dir.File("Resources/sewers.tmx"));
    // Field 11 is the tileset image's transparent colour as hex.
    ASSERT_EQ(reference.Of("TILESET").at(0)[11], "ff00ff");
    std::vector<uint32_t> pixels = MagickPixels(dir.File("Resources/sewer_tileset.png"));
    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("sewers.tmx", ""));
    ExpectMap(reference, "", {});
    const Texture* sheet = Scene::Tilesets[0].Sprite->Spritesheets[0];
    ASSERT_EQ(pixels.size(), (size_t)sheet->Width * sheet->Height);
    int cleared = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        // Only the low 24 bits are compared, so a magenta pixel counts whatever its alpha, and it
        // must come out as 0.
        bool magenta = (pixels[i] & 0xFFFFFF) == 0xFF00FF;
        cleared += magenta;
        ASSERT_EQ(sheet->Pixels[i], magenta ? 0u : pixels[i]) << i;
    }
    // Requiring over a thousand cleared pixels keeps the test from passing on an image with no
    // magenta.
    EXPECT_GT(cleared, 1000);
}

// ---- small maps ----------------------------------------------------------------------------------

// A map of tile size 16 with one embedded 32 by 16 tileset (tiles 1, 2) and
// the given layers and other elements.
std::string SmallMap(const std::string& body,
                     const std::string& mapAttributes = "tilewidth=\"16\" tileheight=\"16\"") {
    // The embedded tileset gives no tile size, and its image is the 32 by 16 tiles.png that the
    // fixture makes.
    return "<?xml version=\"1.0\"?>\n<map " + mapAttributes +
           ">\n <tileset firstgid=\"1\"><image source=\"tiles.png\"/></tileset>\n" + body + "</map>\n";
}

// Python's base64 of the cells as little-endian words, zlib-compressed
// when asked.
std::string Encode(const std::vector<uint32_t>& cells, bool zlib, int extraBytes = 0) {
    std::string list;
    for (uint32_t cell : cells)
        list += std::to_string(cell) + ",";
    // The cells are packed as little-endian unsigned 32-bit words. extraBytes bytes of value 1 are
    // appended after them, so the data need not be a whole number of words.
    return RunPython("import base64, struct, sys, zlib\nraw = struct.pack('<%dI' % " +
                     std::to_string(cells.size()) + ", *[" + list + "]) + b'\\1' * " + std::to_string(extraBytes) +
                     "\nsys.stdout.write(base64.b64encode(" + (zlib ? "zlib.compress(raw)" : "raw") +
                     ").decode())\n");
}

std::string Layer(const std::string& name, int width, int height, const std::string& data,
                  const std::string& extra = "") {
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"" + extra + ">" + data + "</layer>\n";
}

// By default the data is base64 without compression.
std::string Data(const std::string& text, const std::string& attributes = "encoding=\"base64\"") {
    return "<data " + attributes + ">\n   " + text + "\n  </data>";
}

class TiledSmallMapTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        // A 32 by 16 image makes two 16-pixel tiles, ids 1 and 2.
        Magick("-size 32x16 xc:blue Resources/tiles.png");
    }
    bool ReadMap(const std::string& text) {
        // Each read rewrites Resources/map.tmx and names it relative to Resources, with an empty
        // folder.
        WriteWholeFile(dir.File("Resources/map.tmx"), text);
        return TiledMapReader::Read("map.tmx", "");
    }
    // Only the unpadded cells are read, row by row.
    std::vector<uint32_t> Cells(size_t layer) {
        const SceneLayer& found = Scene::Layers.at(layer);
        std::vector<uint32_t> cells;
        for (int y = 0; y < found.Height; y++)
            for (int x = 0; x < found.Width; x++)
                cells.push_back(found.Tiles[x + (y << found.WidthShift)]);
        return cells;
    }
};

TEST_F(TiledSmallMapTest, CellsKeepTheirFlipsAndIdsWithoutATileAreEmpty) {
    OpenData();
    std::vector<uint32_t> cells = {0, 1, 2, 3, 0x80000002, 0x40000001, 0x20000002, 0x10000001, 0x01000001};
    ASSERT_TRUE(
        ReadMap(SmallMap(Layer("L", 3, 3, Data(Encode(cells, true), "encoding=\"base64\" compression=\"zlib\"")))));
    // 3 and 0x01000001 have no tile and become empty. 0x80000002 and 0x40000001 keep their top
    // bit, while bits 29 and 28 are dropped.
    EXPECT_EQ(Cells(0), (std::vector<uint32_t>{0x3C000000, 0x3C000001, 0x3C000002, 0x3C000000, 0xBC000002,
                                               0x7C000001, 0x3C000002, 0x3C000001, 0x3C000000}));
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 3u) << "the placeholder and two tiles";
}

TEST_F(TiledSmallMapTest, DataThatEndsEarlyLeavesEmptyCellsAndLongerDataIsCut) {
    OpenData();
    std::string body =
        Layer("Short", 2, 2, Data(Encode({1, 2}, true), "encoding=\"base64\" compression=\"zlib\"")) +
        Layer("Long", 2, 1, Data(Encode({2, 1, 2, 2}, false, 3))) + Layer("Plain", 2, 2, Data(Encode({1}, false)));
    ASSERT_TRUE(ReadMap(SmallMap(body)));
    EXPECT_EQ(Cells(0), (std::vector<uint32_t>{0x3C000001, 0x3C000002, 0x3C000000, 0x3C000000}));
    EXPECT_EQ(Cells(1), (std::vector<uint32_t>{0x3C000002, 0x3C000001}));
    EXPECT_EQ(Cells(2), (std::vector<uint32_t>{0x3C000001, 0x3C000000, 0x3C000000, 0x3C000000}));
}

// A refused layer stops the read; what came before it stays.
TEST_F(TiledSmallMapTest, LayersThatCannotBeReadStopTheRead) {
    OpenData();
    std::string good = Layer("Good", 1, 1, Data(Encode({1}, false)));
    struct Case {
        const char* what;
        std::string layer;
        const char* message;
    } cases[] = {
        {"no data", Layer("Bad", 1, 1, ""), "Tile layer \"Bad\" has no data!"},
        {"empty data", Layer("Bad", 1, 1, "<data encoding=\"base64\"></data>"), "Tile layer \"Bad\" has no data!"},
        {"XML", Layer("Bad", 1, 1, "<data><tile gid=\"1\"/></data>"), "Unsupported tile layer format \"XML\"!"},
        {"CSV", Layer("Bad", 1, 1, Data("1", "encoding=\"csv\"")), "Unsupported tile layer format \"CSV\"!"},
        {"other", Layer("Bad", 1, 1, Data("1", "encoding=\"hex\"")), "Unsupported tile layer format!"},
        {"gzip", Layer("Bad", 1, 1, Data("H4sI", "encoding=\"base64\" compression=\"gzip\"")),
         "Unsupported tile layer compression format!"},
        {"damaged zlib", Layer("Bad", 1, 1, Data("bm90IHpsaWI=", "encoding=\"base64\" compression=\"zlib\"")),
         "Tile layer \"Bad\" holds damaged zlib data!"},
        {"too large", Layer("Bad", 100000, 100000, Data("")),
         "Layer \"Bad\" of 100000 by 100000 tiles is too large!"},
        {"negative", Layer("Bad", -1, 4, Data("")), "Layer \"Bad\" has a negative size!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewLog();
        // The bad layer sits between two good ones, and only the first good one is kept.
        EXPECT_FALSE(ReadMap(SmallMap(good + c.layer + good)));
        EXPECT_NE(NewLog().find(c.message), std::string::npos);
        ASSERT_EQ(Scene::Layers.size(), 1u);
        EXPECT_STREQ(Scene::Layers[0].Name, "Good");
        // The scene is cleared so each case starts from no layers.
        ClearScene();
    }
}

// Tiles of 1 to 4096 pixels a side are taken; a map naming any other size
// is refused whole, named in the log.
TEST_F(TiledSmallMapTest, MapsWithoutASaneTileSizeOrInfiniteOnesAreRefused) {
    OpenData();
    std::string body = Layer("L", 1, 1, Data(Encode({1}, false)));
    struct Case {
        const char* attributes;
        const char* message;
    } cases[] = {
        {"tilewidth=\"0\" tileheight=\"16\"", "Map tile size of 0 by 16 in \"map.tmx\" is not valid!"},
        {"tilewidth=\"16\"", "Map tile size of 16 by 0 in \"map.tmx\" is not valid!"},
        {"tilewidth=\"16\" tileheight=\"2147483647\"",
         "Map tile size of 16 by 2147483647 in \"map.tmx\" is not valid! (1 to 4096 pixels a side)"},
        {"tilewidth=\"4097\" tileheight=\"16\"", "Map tile size of 4097 by 16 in \"map.tmx\" is not valid!"},
        {"tilewidth=\"1e30\" tileheight=\"-16\"",
         "Map tile size of 2147483647 by -16 in \"map.tmx\" is not valid!"},
        {"tilewidth=\"16\" tileheight=\"16\" infinite=\"1\"", "Not compatible with infinite maps!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        NewLog();
        EXPECT_FALSE(ReadMap(SmallMap(body, c.attributes)));
        EXPECT_NE(NewLog().find(c.message), std::string::npos);
        EXPECT_TRUE(Scene::Layers.empty());
        EXPECT_TRUE(Scene::Tilesets.empty());
    }
    // A file that does not exist fails to parse and is named in the log.
    EXPECT_FALSE(TiledMapReader::Read("missing.tmx", ""));
    EXPECT_NE(NewLog().find("Could not parse from resource \"missing.tmx\""), std::string::npos);

    // 1 and 4096, the ends of the range, are taken.
    ASSERT_TRUE(ReadMap(SmallMap(body, "tilewidth=\"1\" tileheight=\"4096\"")));
    EXPECT_EQ(Scene::TileWidth, 1);
    EXPECT_EQ(Scene::TileHeight, 4096);
    EXPECT_EQ(Scene::Layers.size(), 1u);
}

// A damaged map fails its load and a damaged tileset file is skipped, each
// named in the log; neither ends the game.
TEST_F(TiledSmallMapTest, DamagedMapsAndTilesetFilesFailOnlyTheirOwnLoad) {
    OpenData();
    std::string layer = Layer("L", 2, 1, Data(Encode({1, 3}, false)));
    WriteWholeFile(dir.File("Resources/broken.tsx"), "<tileset>\n <image source=tiles.png/>\n</tileset>\n");
    EXPECT_FALSE(ReadMap(SmallMap(layer, "tilewidth=16 tileheight=\"16\"")));
    std::string log = NewLog();
    EXPECT_NE(log.find("Syntax error in \"map.tmx\" on line 2, column 16: Invalid token for attribute value."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Could not parse from resource \"map.tmx\""), std::string::npos);
    EXPECT_TRUE(Scene::Layers.empty());

    // The map now reads, but the tileset at gid 3 is skipped, leaving one tileset and an empty
    // cell for gid 3.
    ASSERT_TRUE(ReadMap(SmallMap(" <tileset firstgid=\"3\" source=\"broken.tsx\"/>\n" + layer)));
    EXPECT_NE(NewLog().find("Syntax error in \"broken.tsx\" on line 2, column 16"), std::string::npos);
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_EQ(Cells(0), (std::vector<uint32_t>{0x3C000001, 0x3C000000}));
}

TEST_F(TiledSmallMapTest, AMapHoldsAtMost1024Layers) {
    OpenData();
    std::string layer = Layer("L", 1, 1, Data(Encode({1}, false))), body;
    for (int i = 0; i < 1025; i++)
        body += layer;
    EXPECT_FALSE(ReadMap(SmallMap(body)));
    EXPECT_NE(NewLog().find("is one more than the 1024 layers a scene may have!"), std::string::npos);
    // The first 1024 layers are kept even though the read fails.
    EXPECT_EQ(Scene::Layers.size(), 1024u);
}

TEST_F(TiledSmallMapTest, ATilesetWithANegativeFirstIdIsSkipped) {
    OpenData();
    // The tileset is skipped in spite of its animation, and the map as a whole still reads.
    std::string map = R"(<map tilewidth="16" tileheight="16">
 <tileset firstgid="-5"><image source="tiles.png"/>
  <tile id="1"><animation><frame tileid="0" duration="16"/></animation></tile></tileset>
</map>
)";
    ASSERT_TRUE(ReadMap(map));
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_NE(NewLog().find("Tileset with the first tile id -5 is skipped!"), std::string::npos);
}

// Groups nest as deep as a file likes without the reader recursing.
TEST_F(TiledSmallMapTest, DeeplyNestedGroupsAreWalkedInOrder) {
    OpenData();
    // 50000 levels of nesting, wrapped around the middle layer B.
    const int depth = 50000;
    std::string open, close;
    for (int i = 0; i < depth; i++) {
        open += "<group>";
        close += "</group>";
    }
    std::string body = Layer("A", 1, 1, Data(Encode({1}, false))) + open +
                       Layer("B", 1, 1, Data(Encode({2}, false))) + close +
                       Layer("C", 1, 1, Data(Encode({1}, false)));
    ASSERT_TRUE(ReadMap(SmallMap(body)));
    ASSERT_EQ(Scene::Layers.size(), 3u);
    EXPECT_STREQ(Scene::Layers[1].Name, "B");
    EXPECT_STREQ(Scene::Layers[2].Name, "C");
}

TEST_F(TiledSmallMapTest, PropertiesByType) {
    OpenData();
    struct Case {
        const char* property;
        const char* printed;
    } cases[] = {
        {"type=\"int\" value=\"5.7\"", "5"},
        {"type=\"int\" value=\"-99999999999\"", "-2147483648"},
        {"type=\"float\" value=\"2.5\"", "2.500000"},
        {"type=\"bool\" value=\"true\"", "1"},
        {"type=\"bool\" value=\"false\"", "0"},
        {"type=\"bool\" value=\"False\"", "1"},
        {"type=\"color\" value=\"#ff00ff00\"", "-16711936"},
        {"type=\"color\" value=\"\"", "0"},
        {"type=\"color\" value=\"#zz\"", "0"},
        {"type=\"file\" value=\"vec2 1,2\"", "\"vec2 1,2\""},
        {"type=\"object\" value=\"12\"", "12"},
        {"value=\"vec2 3.5,4\"", "[3.500000,4.000000]"},
        {"value=\"vec2 3.5\"", "\"vec2 3.5\""},
        {"type=\"string\" value=\"plain\"", "\"plain\""},
        {"", "null"},
    };
    std::string properties;
    // Every case is named p followed by its index, and the same list goes to the map and to the
    // layer.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        properties += "<property name=\"p" + std::to_string(i) + "\" " + cases[i].property + "/>";
    // Text content gives a property its value, and a property without a name is skipped.
    properties += "<property name=\"text\">two\nlines</property><property value=\"nameless\"/>";
    std::string body = " <properties>" + properties + "</properties>\n" +
                       Layer("L", 1, 1, Data(Encode({1}, false)) + "<properties>" + properties + "</properties>");
    ASSERT_TRUE(ReadMap(SmallMap(body)));
    ASSERT_NE(Scene::Properties, nullptr);
    HashMap<VMValue>* layerProperties = Scene::Layers[0].Properties;
    ASSERT_NE(layerProperties, nullptr);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(cases[i].property);
        std::string name = "p" + std::to_string(i);
        EXPECT_EQ(ValueText(Scene::Properties->Get(name.c_str())), cases[i].printed);
        EXPECT_EQ(ValueText(layerProperties->Get(name.c_str())), cases[i].printed);
    }
    EXPECT_EQ(ValueText(Scene::Properties->Get("text")), "\"two\nlines\"");
    // All the cases plus "text", with the nameless one not counted.
    EXPECT_EQ(Scene::Properties->Count, (int)(sizeof cases / sizeof cases[0]) + 1) << "the nameless one is skipped";
}

TEST_F(TiledSmallMapTest, ObjectsBecomeEntitiesOfTheirClass) {
    CompileClasses({{"Coin", "class Coin { }\n"}});
    OpenData();
    std::string body = R"( <objectgroup name="Things">
  <object id="7" name="Coin" x="10.5" y="20" width="16" height="8" rotation="45.9" gid="2147483650">
   <properties><property name="Width" type="int" value="99"/><property name="value" type="int" value="3"/></properties>
  </object>
  <object id="8" name="Coin" x="1" y="2" width="16"><polyline points="0,0  4,5 bad 6,7"/></object>
  <object id="9" name="Nobody" x="1" y="2"/>
  <object id="10" x="1" y="2"/>
 </objectgroup>
)";
    ASSERT_TRUE(ReadMap(SmallMap(body)));
    std::vector<ScriptEntity*> entities = StaticEntities();
    ASSERT_EQ(entities.size(), 2u);
    ScriptEntity* coin = entities[0];
    EXPECT_EQ(coin->SlotID, 7);
    EXPECT_EQ(coin->X, 10.5f);
    EXPECT_EQ(coin->InitialY, 20.0f);
    EXPECT_EQ(ValueText(Property(coin, "Width")), "99") << "the object's own property wins";
    EXPECT_EQ(ValueText(Property(coin, "Height")), "8");
    EXPECT_EQ(ValueText(Property(coin, "Rotation")), "45");
    EXPECT_EQ(ValueText(Property(coin, "FlipX")), "1");
    EXPECT_EQ(ValueText(Property(coin, "FlipY")), "0");
    EXPECT_EQ(ValueText(Property(coin, "value")), "3");
    ScriptEntity* other = entities[1];
    EXPECT_EQ(other->SlotID, 8);
    EXPECT_FALSE(other->Properties->Exists("Width")) << "width without height";
    EXPECT_FALSE(other->Properties->Exists("FlipX"));
    EXPECT_EQ(ValueText(Property(other, "LinePoints")), "[[0.000000,0.000000],[4.000000,5.000000]]");
    EXPECT_FALSE(Scene::StaticObjectLists->Exists("")) << "an object without a name asks for no class";
}

TEST_F(TiledSmallMapTest, TileAnimationsUseTheirOwnTilesetsTiles) {
    OpenData();
    Magick("-size 32x32 xc:green Resources/second.png");
    // tiles.png makes gids 1 and 2. second.png is 32 by 32, so its four tiles are gids 5 to 8, and
    // gids 3 and 4 get placeholders.
    std::string map = R"(<map tilewidth="16" tileheight="16">
 <tileset firstgid="1"><image source="tiles.png"/>
  <tile id="1"><animation><frame tileid="0" duration="16"/><frame tileid="1" duration="17"/>
   <frame tileid="9" duration="100"/></animation></tile>
 </tileset>
 <tileset firstgid="5"><image source="second.png"/>
  <tile id="3"><animation><frame tileid="2" duration="1"/><frame tileid="3" duration="100"/></animation></tile>
 </tileset>
</map>
)";
    ASSERT_TRUE(ReadMap(map));
    ASSERT_EQ(Scene::Tilesets.size(), 2u);
    EXPECT_EQ(Scene::Tilesets[1].StartTile, 5);
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 9u) << "placeholders for gids 3 and 4";
    EXPECT_EQ(Scene::TileSpriteInfos[3].TilesetID, 1);
    // The placeholder for gid 3 belongs to tileset 1 and has a frame 1 pixel wide.
    EXPECT_EQ(FrameOf(Scene::TileSpriteInfos[3]).Width, 1);

    const TileSpriteInfo& first = Scene::TileSpriteInfos[2];
    const Animation& one = first.Sprite->Animations[(size_t)first.AnimationIndex];
    // Frame tileid 9 is past the first tileset's two tiles. 16 ms and 17 ms give 1 and 2 updates.
    ASSERT_EQ(one.Frames.size(), 2u) << "a frame past the tileset's tiles is dropped";
    EXPECT_EQ(one.Frames[0].X, 0);
    EXPECT_EQ(one.Frames[1].X, 16);
    EXPECT_EQ(one.Frames[0].Duration, 1);
    EXPECT_EQ(one.Frames[1].Duration, 2);

    const TileSpriteInfo& second = Scene::TileSpriteInfos[8];
    ASSERT_EQ(second.Sprite, Scene::Tilesets[1].Sprite);
    const Animation& two = second.Sprite->Animations[(size_t)second.AnimationIndex];
    EXPECT_STREQ(two.Name, "8");
    ASSERT_EQ(two.Frames.size(), 2u);
    // Local tile 2 in a two-column sheet is at x 0, y 16. Local tile 3 → gid 5 + 3 = 8 names the
    // animation, and 100 ms gives 6 updates.
    EXPECT_EQ(two.Frames[0].X, 0);
    EXPECT_EQ(two.Frames[0].Y, 16);
    EXPECT_EQ(two.Frames[1].X, 16);
    EXPECT_EQ(two.Frames[1].Duration, 6);
}

TEST_F(TiledSmallMapTest, ATilesetImageThatDoesNotLoadLeavesItsCellsEmpty) {
    OpenData();
    std::string map = R"(<map tilewidth="16" tileheight="16">
 <tileset firstgid="1"><image source="missing.png"/></tileset>
 <tileset firstgid="3" source="missing.tsx"/>
)" + Layer("L", 2, 1, Data(Encode({1, 3}, false))) +
                      "</map>\n";
    ASSERT_TRUE(ReadMap(map));
    // Neither image loads, so no tileset is kept and both cells are empty.
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_EQ(Cells(0), (std::vector<uint32_t>{0x3C000000, 0x3C000000}));
}

TEST_F(TiledSmallMapTest, ReadsFromAStream) {
    OpenData();
    std::string text = SmallMap(Layer("L", 1, 1, Data(Encode({2}, false))));
    // The reader takes the map from memory through a MemoryStream, with an empty folder.
    ASSERT_TRUE(TiledMapReader::Read(MemoryStream::New((void*)text.data(), text.size()), ""));
    EXPECT_EQ(Cells(0), (std::vector<uint32_t>{0x3C000002}));
}

}  // namespace
