// The tileset and tile animation natives over Tiled's island example
// (Debian's tiled package): its tile animations read back as global tile
// indexes, as the tileset file (decoded here by Python) names them, and
// sequences set from scripts in the same indexes read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/File.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/TiledMapReader.h"
#include "stdlib/TilesetNatives.h"
#include "support/ImageMagick.h"
#include "support/NativeLookup.h"
#include "support/PythonTool.h"

namespace {

// QUERN_BINARY_DIR is a compile-time string literal joined with the path, so fixtures are read
// from the build tree.
const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";

VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// Each value is assigned into the new array's Values in order, and the array comes back as an
// object value.
VMValue Array(std::vector<VMValue> values) {
    ObjArray* array = NewArray();
    array->Values->assign(values.begin(), values.end());
    return ObjectVal((Obj*)array);
}

VMValue Text(const char* text) {
    return ObjectVal((Obj*)CopyString(text));
}

class TilesetNativesTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        // The .complete marker shows the fetch script finished, so a partial download stops the
        // test here instead of failing later in the reader.
        ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
            << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
        // The map, its tileset file and the sheet are copied into the temporary Resources folder
        // that OpenData then reads.
        for (const char* file : {"island.tmx", "beach_tileset.tsx", "beach_tileset.png"})
            std::filesystem::copy_file(Fixtures + "/rpg/" + file, dir.File(std::string("Resources/") + file));
        // Per animated tile: its global index, then the global indexes of
        // its frames, then their durations in 60 Hz updates rounded up.
        Animations = RunPython(R"(
import math, xml.etree.ElementTree as ET
first = int(ET.parse(')" + dir.File("Resources/island.tmx") +
                               R"(').getroot().find('tileset').get('firstgid'))
for tile in ET.parse(')" + dir.File("Resources/beach_tileset.tsx") +
                               R"(').getroot().findall('tile'):
    frames = tile.find('animation').findall('frame')
    print(first + int(tile.get('id')), [first + int(f.get('tileid')) for f in frames],
          [math.ceil(int(f.get('duration')) * 60 / 1000) for f in frames])
)");
        OpenData();
        // The empty second argument is passed as given.
        ASSERT_TRUE(TiledMapReader::Read("island.tmx", ""));
    }

    // Python output, one line per animated tile: "gid [frame gids] [durations]". Durations are
    // ceil(ms * 60 / 1000), so 100 ms gives 6 updates and 250 ms gives 15.
    std::string Animations;
};

TEST_F(TilesetNativesTest, TilesetsAreListedAndTheirPaletteSet) {
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetCount, {})), 1);
    // Name lookup is case-sensitive: "Beach_tileset.png" is not found and gives -1.
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetIndex, {Text("beach_tileset.png")})), 0);
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetIndex, {Text("Beach_tileset.png")})), -1);
    EXPECT_EQ(ValueText(Call(Scene_GetTilesetName, {IntegerVal(0)})), "\"beach_tileset.png\"");
    // The 936 tiles of the sheet after the empty tile 0.
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetFirstTileID, {IntegerVal(0)})), 0);
    // 936 sheet tiles plus the empty tile 0 make 937.
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetTileCount, {IntegerVal(0)})), 937);

    Call(Scene_SetTilesetPaletteIndex, {IntegerVal(0), IntegerVal(255)});
    // 256 is refused with a log line, so the 255 set before stays in place.
    Call(Scene_SetTilesetPaletteIndex, {IntegerVal(0), IntegerVal(256)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTilesetPaletteIndex, {IntegerVal(0)})), 255);
    EXPECT_TRUE(IsNull(Call(Scene_GetTilesetName, {IntegerVal(1)})));
    std::string log = NewLog();
    EXPECT_NE(log.find("Palette index 256 out of range. (0 - 255)"), std::string::npos);
    EXPECT_NE(log.find("Tileset index 1 out of range. (0 - 0)"), std::string::npos);

    // The getter returns 2 unchanged, not clamped to 1.
    Call(Scene_SetTileAnimationEnabled, {IntegerVal(2)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTileAnimationEnabled, {})), 2);
}

TEST_F(TilesetNativesTest, AnimationsReadBackAsTheTilesetFileNamesThem) {
    std::istringstream lines(Animations);
    int animated = 0;
    // After ">>" takes the gid, each getline stops at ']' and drops it: " [5, 6, 7" becomes the
    // frames and " [6, 6, 6" the durations. The next ">>" skips the newline.
    for (std::string tile, frames, durations;
         lines >> tile && std::getline(lines, frames, ']') && std::getline(lines, durations, ']'); animated++) {
        VMValue args[] = {IntegerVal(std::stoi(tile))};
        // Strips the spaces and puts back the ']' that getline dropped: " [5, 6" becomes "[5,6]",
        // the form ValueText prints.
        auto compact = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            return text + "]";
        };
        EXPECT_EQ(ValueText(FindNative(TilesetNativeList(), "GetTileAnimSequence")(1, args, 0)), compact(frames))
            << tile;
        EXPECT_EQ(ValueText(FindNative(TilesetNativeList(), "GetTileAnimSequenceDurations")(1, args, 0)),
                  compact(durations))
            << tile;
    }
    // The island tileset has two animated tiles, so zero here would mean the Python output was
    // never parsed.
    EXPECT_EQ(animated, 2);
    EXPECT_TRUE(IsNull(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(2)})))
        << "not animated";
    EXPECT_TRUE(IsNull(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(-1)})));
}

// Sequences name global tile indexes, as the layers hold them.
TEST_F(TilesetNativesTest, SequencesSetFromScriptsReadBack) {
    // Missing durations default to 30: no array gives [30,30,30], and [5] gives [5,30,30]. Extra
    // durations past the tile count are dropped. A non-Integer tile reads back as 10 and a Decimal
    // duration as 30, each with a type report naming its array index.
    const struct {
        std::vector<VMValue> Args;
        const char* Tiles;
        const char* Durations;
    } sequences[] = {
        {{Array({IntegerVal(10), IntegerVal(11), IntegerVal(12)})}, "[10,11,12]", "[30,30,30]"},
        {{Array({IntegerVal(10), IntegerVal(11), IntegerVal(12)}), Array({IntegerVal(5)})},
         "[10,11,12]",
         "[5,30,30]"},
        {{Array({IntegerVal(1), IntegerVal(936)}),
          Array({IntegerVal(5), IntegerVal(6), IntegerVal(7), IntegerVal(8)})},
         "[1,936]",
         "[5,6]"},
        {{Array({IntegerVal(10), Text("x"), IntegerVal(12)}), Array({IntegerVal(5), DecimalVal(1.0f)})},
         "[10,10,12]",
         "[5,30,30]"},
    };
    for (const auto& sequence : sequences) {
        // Every case sets tile 38 again, so each set replaces the sequence before it.
        std::vector<VMValue> args = {IntegerVal(38)};
        args.insert(args.end(), sequence.Args.begin(), sequence.Args.end());
        Call(Scene_SetTileAnimSequence, args);
        EXPECT_EQ(ValueText(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(38)})),
                  sequence.Tiles);
        EXPECT_EQ(
            ValueText(Call(FindNative(TilesetNativeList(), "GetTileAnimSequenceDurations"), {IntegerVal(38)})),
            sequence.Durations);
    }
    std::string log = NewLog();
    EXPECT_NE(log.find("Expected array index 1 (argument 2) to be of type Integer instead of String."),
              std::string::npos);
    EXPECT_NE(log.find("Expected array index 1 (argument 3) to be of type Integer instead of Decimal."),
              std::string::npos);

    // Null clears the sequence, so the tile then reads as not animated.
    Call(Scene_SetTileAnimSequence, {IntegerVal(38), NullVal()});
    EXPECT_TRUE(IsNull(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(38)})));
    // An empty array leaves no frame to report, so the frame getter gives null.
    Call(Scene_SetTileAnimSequence, {IntegerVal(38), Array({})});
    EXPECT_TRUE(IsNull(Call(Scene_GetTileAnimSequenceFrame, {IntegerVal(38)})));
}

TEST_F(TilesetNativesTest, AnimatorsArePausedSpedAndRestarted) {
    // Frames are gids 5, 6 and 7 with durations of 4, 5 and 6 updates, so frame 2 lasts 6.
    Call(Scene_SetTileAnimSequence, {IntegerVal(5), Array({IntegerVal(5), IntegerVal(6), IntegerVal(7)}),
                                     Array({IntegerVal(4), IntegerVal(5), IntegerVal(6)})});
    // A negative speed is stored as 0, and a paused value of 3 reads back as 1.
    Call(Scene_SetTileAnimSequenceSpeed, {IntegerVal(5), DecimalVal(-2.0f)});
    EXPECT_EQ(AsDecimal(Call(Scene_GetTileAnimSequenceSpeed, {IntegerVal(5)})), 0.0f);
    Call(Scene_SetTileAnimSequencePaused, {IntegerVal(5), IntegerVal(3)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTileAnimSequencePaused, {IntegerVal(5)})), 1);

    // Frame 3 is past the three frames, so the frame stays 0 and the speed stays 0.
    Call(Scene_SetTileAnimSequenceFrame, {IntegerVal(5), IntegerVal(3)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTileAnimSequenceFrame, {IntegerVal(5)})), 0) << "no frame 3";
    EXPECT_EQ(AsDecimal(Call(Scene_GetTileAnimSequenceSpeed, {IntegerVal(5)})), 0.0f);
    // A valid frame takes that frame's duration, 6, and sets the speed back to 1.
    Call(Scene_SetTileAnimSequenceFrame, {IntegerVal(5), IntegerVal(2)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTileAnimSequenceFrame, {IntegerVal(5)})), 2);
    TileAnimator* animator = Scene::GetTileAnimator(5);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->FrameDuration, 6.0f);
    EXPECT_EQ(animator->Speed, 1.0f) << "the animation's own speed again";
    // The sprite entry is updated only when the animator runs, not when the frame is set.
    EXPECT_EQ(Scene::TileSpriteInfos[5].FrameIndex, 0) << "shown once the animator moves on";

    // A list of no tile that exists: a tile animated before keeps its
    // animator over the emptied animation; a new one names no animation.
    Call(Scene_SetTileAnimSequence, {IntegerVal(5), Array({IntegerVal(5000)})});
    EXPECT_EQ(ValueText(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(5)})), "[]");
    // Tile 6 had no animator before: the set creates one with AnimationIndex -1, so both getters
    // give null and the frame reads -1.
    Call(Scene_SetTileAnimSequence, {IntegerVal(6), Array({IntegerVal(5000)})});
    ASSERT_NE(Scene::GetTileAnimator(6), nullptr);
    EXPECT_EQ(Scene::GetTileAnimator(6)->AnimationIndex, -1);
    EXPECT_TRUE(IsNull(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(6)})));
    EXPECT_TRUE(IsNull(Call(FindNative(TilesetNativeList(), "GetTileAnimSequenceDurations"), {IntegerVal(6)})));
    Call(Scene_SetTileAnimSequenceFrame, {IntegerVal(6), IntegerVal(0)});
    EXPECT_EQ(AsInteger(Call(Scene_GetTileAnimSequenceFrame, {IntegerVal(6)})), -1);
    // After a null sprite the frame getter gives null instead of -1.
    Call(Scene_SetTileAnimSequenceFromSprite, {IntegerVal(6), NullVal(), IntegerVal(0)});
    EXPECT_TRUE(IsNull(Call(Scene_GetTileAnimSequenceFrame, {IntegerVal(6)})));
}

}  // namespace

namespace {

// A one-cell map whose tile 1 is animated over tiles 2, 3 and 4 (red, lime,
// blue, yellow): set from a script for the engine, and written into the
// tileset for Tiled's own renderer, with 100 ms to the engine's update.
class TileAnimationTimingTest : public SceneReaderTest {
protected:
    // Builds a 1x1 map whose one layer cell holds the animated tile; the tile argument is inserted
    // into the tileset, so the two maps differ only in the animation element.
    static std::string Map(const std::string& tile) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<map version=\"1.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"1\" "
               "height=\"1\" tilewidth=\"16\" tileheight=\"16\">\n"
               " <tileset firstgid=\"1\" name=\"anim\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" "
               "columns=\"4\">\n  <image source=\"anim.png\" width=\"64\" height=\"16\"/>\n" +
               tile +
               " </tileset>\n <layer name=\"Ground\" width=\"1\" height=\"1\">\n"
               "  <data encoding=\"base64\">AQAAAA==</data>\n </layer>\n</map>\n";
    }
};

// Both switch frame only once the time shown exceeds the frame's duration.
TEST_F(TileAnimationTimingTest, ScriptSequencesAdvanceAsTiledShowsThem) {
    const int durations[] = {3, 2, 4};
    // Four 16x16 squares side by side make the 64x16 sheet the map names: gid g is colour g - 1.
    Magick("-size 16x16 xc:red xc:lime xc:blue xc:yellow +append PNG32:Resources/anim.png");
    std::string frames;
    // tileid 1 to 3 plus firstgid 1 are gids 2 to 4, and durations become 300, 200 and 400 ms.
    for (int i = 0; i < 3; i++)
        frames += "   <frame tileid=\"" + std::to_string(i + 1) + "\" duration=\"" +
                  std::to_string(durations[i] * 100) + "\"/>\n";
    WriteWholeFile(dir.File("Resources/tiled.tmx"),
                   Map("  <tile id=\"0\">\n  <animation>\n" + frames + "  </animation>\n  </tile>\n"));
    WriteWholeFile(dir.File("Resources/engine.tmx"), Map(""));
    const int updates = 14;
    // Tiled renders the map advanced k * 100 ms for each k, so picture k shows k engine updates.
    // The offscreen platform lets it run without a display.
    RunPython("import os, subprocess\nos.environ['QT_QPA_PLATFORM'] = 'offscreen'\nfor k in range(" +
              std::to_string(updates) +
              "):\n    subprocess.run(['tmxrasterizer', '--advance-animations', str(k * 100), '" +
              dir.File("Resources/tiled.tmx") + "', '" + dir.File("") +
              "tiled%d.png' % k], check=True, "
              "stderr=subprocess.DEVNULL)\n");

    OpenData();
    ASSERT_TRUE(TiledMapReader::Read("engine.tmx", ""));
    Call(Scene_SetTileAnimSequence, {IntegerVal(1), Array({IntegerVal(2), IntegerVal(3), IntegerVal(4)}),
                                     Array({IntegerVal(3), IntegerVal(2), IntegerVal(4)})});
    // ARGB in gid order: red, lime, blue, yellow.
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    ArrayValues sequence =
        *AsArray(Call(FindNative(TilesetNativeList(), "GetTileAnimSequence"), {IntegerVal(1)}))->Values;
    std::vector<int> shown;
    for (int k = 0; k < updates; k++) {
        std::vector<uint32_t> tiled = MagickPixels(dir.File("") + "tiled" + std::to_string(k) + ".png");
        ASSERT_EQ(tiled.size(), 256u);
        // The frame index of tile 1's sprite entry indexes the sequence and gives the gid shown.
        int gid = AsInteger(sequence[(size_t)Scene::TileSpriteInfos[1].FrameIndex]);
        // The pixel at row 8, column 8 of the 16x16 picture, in row-major order.
        EXPECT_EQ(colors[gid - 1], tiled[8 * 16 + 8]) << "after " << k << " updates";
        shown.push_back(gid);
        // Runs after the sample, so sample k reflects k updates, matching Tiled's picture k.
        Scene::RunTileAnimations();
    }
    // Changes come at the first update past each running total of 3, 5, 9 and 12: at updates 4, 6,
    // 10 and 13.
    EXPECT_EQ(shown, (std::vector<int>{2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 2, 2, 2, 3}));
}

}  // namespace
