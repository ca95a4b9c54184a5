// The layer and tile natives over layers made here, and over Tiled's own
// example maps read into the scene: every cell read back through the
// natives holds the Tiled global id and flips that the map file holds,
// decoded independently by Python (tests/scene/support/TiledReference.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/File.h"
#include "scene/Scene.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/TiledMapReader.h"
#include "stdlib/SceneLayerNatives.h"
#include "support/NativeLookup.h"
#include "support/PythonTool.h"

namespace {

// This is where the fetched Tiled examples sit in the build. QUERN_BINARY_DIR is a string literal
// joined to the rest at compile time.
const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";

// Passes thread 0, the main thread, so no script-thread refusal applies.
VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// The natives made from a family's table have no function of their own.
VMValue Call(const char* name, std::vector<VMValue> args) {
    // Finds the native by name in the layer natives' table.
    return Call(FindNative(SceneLayerNativeList(), name), args);
}

// A VM string holding a copy of text, the form in which scripts pass layer names.
VMValue Text(const char* text) {
    return ObjectVal((Obj*)CopyString(text));
}

// The natives read Scene::Layers, so the layers pushed here are exactly what they see.
class SceneLayerNativesTest : public SceneReaderTest {
protected:
    // Layers of the given names, 20 by 5 tiles each, with the tile index
    // x + 20 y in every cell.
    static void MakeLayers(const std::vector<const char*>& names) {
        // A 20 by 5 layer gets larger storage, 32 by 8 as the size refusal below reports. Rows
        // therefore sit 1 << WidthShift words apart, not 20.
        for (const char* name : names) {
            Scene::Layers.push_back(SceneLayer(20, 5));
            SceneLayer& layer = Scene::Layers.back();
            layer.SetName(name);
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 20; x++)
                    layer.Tiles[x + (y << layer.WidthShift)] = (uint32_t)(x + 20 * y);
        }
    }
    // Reads the raw word at (x, y) without the natives or their bounds checks, so writes can be
    // checked bit for bit, padding cells included.
    static uint32_t Cell(int layer, int x, int y) {
        const SceneLayer& l = Scene::Layers[(size_t)layer];
        return l.Tiles[x + (y << l.WidthShift)];
    }
};

TEST_F(SceneLayerNativesTest, LayersAreFoundByIndexAndName) {
    EXPECT_EQ(AsInteger(Call(Scene_GetWidth, {})), 0) << "no layers";
    MakeLayers({"Background", "FG Low", "FG High"});
    // Layer 0 is made 7 wide so the width read shows which layer it came from. Before any layer
    // exists, the width is 0.
    Scene::Layers[0].Width = 7;
    EXPECT_EQ(AsInteger(Call(Scene_GetLayerCount, {})), 3);
    EXPECT_EQ(AsInteger(Call(Scene_GetLayerIndex, {Text("FG High")})), 2);
    // Layer names match case-sensitively.
    EXPECT_EQ(AsInteger(Call(Scene_GetLayerIndex, {Text("fg high")})), -1);
    // Scene_GetWidth reads the layer named FG Low when one exists, and layer 0 otherwise.
    EXPECT_EQ(AsInteger(Call(Scene_GetWidth, {})), 20) << "FG Low, not layer 0";
    EXPECT_EQ(AsInteger(Call(Scene_GetHeight, {})), 5);
    Scene::Layers[1].SetName("Middle");
    EXPECT_EQ(AsInteger(Call(Scene_GetWidth, {})), 7) << "layer 0 without FG Low";

    // GetLayerExists gives 1 for an existing layer, or null with a range error naming 0 - 2 for
    // three layers. GetLayerWidth is guarded by the same check.
    EXPECT_EQ(AsInteger(Call(Scene_GetLayerExists, {IntegerVal(2)})), 1);
    EXPECT_TRUE(IsNull(Call(Scene_GetLayerExists, {IntegerVal(3)})));
    EXPECT_TRUE(IsNull(Call("GetLayerWidth", {IntegerVal(-1)})));
    std::string log = NewLog();
    EXPECT_NE(log.find("Layer index 3 out of range. (0 - 2)"), std::string::npos);
    EXPECT_NE(log.find("Layer index -1 out of range. (0 - 2)"), std::string::npos);
}

// Each setter and the getter that reads its field back, with the values
// that show its rule.
TEST_F(SceneLayerNativesTest, DrawingStateFlagsAndOffsets) {
    MakeLayers({"A", "B"});
    // With 32 priorities per layer, a draw group becomes its remainder by 32 with the sign kept:
    // 33 gives 1, 31 stays 31 and -33 gives -1.
    Scene::PriorityPerLayer = 32;
    SceneLayer& layer = Scene::Layers[1];
    // Opacities of 1.5 and -0.5 each log the error for the bound they cross.
    Call(Scene_SetLayerOpacity, {IntegerVal(1), DecimalVal(1.5f)});
    EXPECT_EQ(AsDecimal(Call(Scene_GetLayerOpacity, {IntegerVal(1)})), 1.5f);
    Call(Scene_SetLayerOpacity, {IntegerVal(1), DecimalVal(-0.5f)});
    std::string log = NewLog();
    EXPECT_NE(log.find("Opacity cannot be higher than 1.0."), std::string::npos);
    EXPECT_NE(log.find("Opacity cannot be lower than 0.0."), std::string::npos);

    const struct {
        int Group;
        int Expected;
    } groups[] = {{33, 1}, {31, 31}, {-33, -1}};
    for (const auto& group : groups) {
        Call(Scene_SetLayerDrawGroup, {IntegerVal(1), IntegerVal(group.Group)});
        EXPECT_EQ(AsInteger(Call("GetLayerDrawGroup", {IntegerVal(1)})), group.Expected) << group.Group;
    }

    // SetLayerRepeat sets both directions; the horizontal setter then changes only the horizontal
    // one.
    Call("SetLayerRepeat", {IntegerVal(1), IntegerVal(1)});
    EXPECT_EQ(AsInteger(Call("GetLayerHorizontalRepeat", {IntegerVal(1)})), 1);
    EXPECT_EQ(AsInteger(Call("GetLayerVerticalRepeat", {IntegerVal(1)})), 1);
    Call("SetLayerHorizontalRepeat", {IntegerVal(1), IntegerVal(0)});
    EXPECT_EQ(AsInteger(Call("GetLayerHorizontalRepeat", {IntegerVal(1)})), 0);
    EXPECT_EQ(AsInteger(Call("GetLayerVerticalRepeat", {IntegerVal(1)})), 1);
    // The collidable value is stored in Flags as given.
    Call("SetLayerCollidable", {IntegerVal(1), IntegerVal(5)});
    EXPECT_EQ(layer.Flags, 5);

    // Blend mode 0x103 is stored as 3, and a call without a mode argument sets it to 0.
    Call(Scene_SetLayerBlend, {IntegerVal(1), IntegerVal(1), IntegerVal(0x103)});
    EXPECT_TRUE(layer.Blending);
    EXPECT_EQ(layer.BlendMode, 3);
    Call(Scene_SetLayerBlend, {IntegerVal(1), IntegerVal(0)});
    EXPECT_EQ(layer.BlendMode, 0);
    Call("SetLayerVisible", {IntegerVal(1), IntegerVal(0)});
    EXPECT_EQ(AsInteger(Call("GetLayerVisible", {IntegerVal(1)})), 0);
    // Offsets truncate toward zero, -2.7 to -2 and 3.9 to 3, and only layer 1 moves.
    Call(Scene_SetLayerOffsetPosition, {IntegerVal(1), DecimalVal(-2.7f), DecimalVal(3.9f)});
    EXPECT_EQ(AsInteger(Call("GetLayerOffsetX", {IntegerVal(1)})), -2);
    EXPECT_EQ(AsInteger(Call("GetLayerOffsetY", {IntegerVal(1)})), 3);
    EXPECT_EQ(Scene::Layers[0].OffsetX, 0);
}

// A size within the stored tiles is taken; one beyond them would let tile
// access run past the storage, and is refused.
TEST_F(SceneLayerNativesTest, InternalSizeStaysWithinTheStoredTiles) {
    MakeLayers({"A"});
    // A size of 0 leaves that dimension unchanged: the width becomes 32 and the height stays 5.
    Call(Scene_SetLayerInternalSize, {IntegerVal(0), IntegerVal(32), IntegerVal(0)});
    EXPECT_EQ(Scene::Layers[0].Width, 32);
    EXPECT_EQ(Scene::Layers[0].Height, 5);
    // Width 33 exceeds the storage width and 100000 its height. Both calls are refused whole, so
    // neither the 2 nor the 4 is taken.
    Call(Scene_SetLayerInternalSize, {IntegerVal(0), IntegerVal(33), IntegerVal(2)});
    Call(Scene_SetLayerInternalSize, {IntegerVal(0), IntegerVal(4), IntegerVal(100000)});
    EXPECT_EQ(Scene::Layers[0].Width, 32);
    EXPECT_EQ(Scene::Layers[0].Height, 5);
    EXPECT_NE(NewLog().find("Layer size 33 x 2 is larger than the layer's storage. (32 x 8)"), std::string::npos);
    // Row 7 lies inside the storage but past height 5, so the read is refused.
    EXPECT_TRUE(IsNull(Call("GetTileID", {IntegerVal(0), IntegerVal(31), IntegerVal(7)})));
}

TEST_F(SceneLayerNativesTest, TilesAreReadAndWrittenWord) {
    MakeLayers({"A"});
    // Decimal coordinates truncate, so (2.9, 3.9) is cell (2, 3), which holds 2 + 20 * 3 = 62.
    EXPECT_EQ(AsInteger(Call("GetTileID", {IntegerVal(0), DecimalVal(2.9f), DecimalVal(3.9f)})), 62);
    // Column 20 and row 5 lie just past the layer, inside the padding; the negatives and 1e30 lie
    // outside any storage.
    const float outside[][2] = {{20, 0}, {0, 5}, {-1.0f, 0}, {0, -1}, {1e30f, 0}};
    for (const auto& cell : outside)
        EXPECT_TRUE(IsNull(Call("GetTileID", {IntegerVal(0), DecimalVal(cell[0]), DecimalVal(cell[1])})))
            << cell[0] << "," << cell[1];

    // The collision arguments are or-ed in their places, and kept there.
    const struct {
        std::vector<VMValue> Extra;
        uint32_t Word;
    } writes[] = {
        {{}, 0x3C000000u | 0x80000000u | 0x123},
        {{IntegerVal(0)}, 0x80000000u | 0x123},
        {{IntegerVal(0x10000000)}, 0x90000000u | 0x123},
        {{IntegerVal(0x10000000), IntegerVal(0x08000000)}, 0x98000000u | 0x123},
        {{IntegerVal(1), IntegerVal(2), IntegerVal(3)}, 0xBC000000u | 0x123},
        {{IntegerVal(-1)}, 0xBC000000u | 0x123},
    };
    // Each write puts tile 0x7F000123 at (4, 1) with flip x 2 and flip y 0. Flip x sets bit 31,
    // and the tile keeps only 0x123. With no collision arguments, bits 26 to 29 (0x3C000000) are
    // set. A 0 clears them, 0x10000000 and 0x08000000 land as given, and 1, 2, 3 or a single -1
    // set all four.
    for (const auto& write : writes) {
        // The flag is cleared before each write, so every write must set it again.
        Scene::AnyLayerTileChange = false;
        std::vector<VMValue> args = {IntegerVal(0),          IntegerVal(4), IntegerVal(1),
                                     IntegerVal(0x7F000123), IntegerVal(2), IntegerVal(0)};
        args.insert(args.end(), write.Extra.begin(), write.Extra.end());
        Call(Scene_SetTile, args);
        EXPECT_EQ(Cell(0, 4, 1), write.Word) << write.Extra.size();
        EXPECT_TRUE(Scene::AnyLayerTileChange);
    }
    // Flip x 2 reads back as 1, and flip y 0 as 0.
    EXPECT_EQ(AsInteger(Call("GetTileFlipX", {IntegerVal(0), IntegerVal(4), IntegerVal(1)})), 1);
    EXPECT_EQ(AsInteger(Call("GetTileFlipY", {IntegerVal(0), IntegerVal(4), IntegerVal(1)})), 0);

    Scene::AnyLayerTileChange = false;
    // x 20 is outside the layer though inside its storage, so nothing is written and the change
    // flag stays false.
    Call(Scene_SetTile,
         {IntegerVal(0), IntegerVal(20), IntegerVal(0), IntegerVal(1), IntegerVal(0), IntegerVal(0)});
    EXPECT_FALSE(Scene::AnyLayerTileChange);
    EXPECT_EQ(Cell(0, 20, 0), 0u) << "padding untouched";

    // Plane bits are replaced, the tile and its flips kept; wider values
    // keep to their two bits.
    Scene::Layers[0].Tiles[3] = 0xFC000005u;
    // On 0xFC000005, bits 26 to 29 are cleared, then sides 1 and 2 go in at bits 28 and 26. The
    // flips, 0xC0000000, and tile 5 remain.
    Call(Scene_SetTileCollisionSides, {IntegerVal(0), IntegerVal(3), IntegerVal(0), IntegerVal(1), IntegerVal(2)});
    EXPECT_EQ(Cell(0, 3, 0), 0xC0000005u | 1u << 28 | 2u << 26);
    // -1 and 7 each keep only two bits, 3 and 3, which restores all four plane bits.
    Call(Scene_SetTileCollisionSides, {IntegerVal(0), IntegerVal(3), IntegerVal(0), IntegerVal(-1), IntegerVal(7)});
    EXPECT_EQ(Cell(0, 3, 0), 0xFC000005u);
    // None of the writes or side changes logged an error.
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

// Tiled's examples, one with flipped cells and one with margin and
// spacing: every cell of every layer, read with the natives, holds the id
// and flips of the file.
TEST_F(SceneLayerNativesTest, TiledMapsReadBackAsTheFileHoldsThem) {
    // The .complete marker shows that the fetch of the examples finished.
    ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
        << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    // Each map is listed with the tileset and image files it needs beside it in Resources.
    const struct {
        const char* Map;
        std::vector<const char*> Files;
    } maps[] = {
        {"orthogonal-outside.tmx", {"buch-outdoor.png"}},
        {"desert.tmx", {"desert.tsx", "tmw_desert_spacing.png"}},
    };
    std::vector<std::string> references;
    for (const auto& map : maps) {
        // std::filesystem::copy_file with default options fails when the target already exists.
        std::filesystem::copy_file(Fixtures + "/" + map.Map, dir.File(std::string("Resources/") + map.Map));
        for (const char* file : map.Files)
            std::filesystem::copy_file(Fixtures + "/" + file, dir.File(std::string("Resources/") + file));
        // The Python reference reads the copied map on its own and prints tab-separated lines;
        // only those starting with LAYER are used below.
        references.push_back(RunPython("import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR
                                       "/tests/scene/support')\nimport TiledReference\nTiledReference.dump('" +
                                       dir.File(std::string("Resources/") + map.Map) + "')\n"));
    }
    // Data is opened only after every file is in place, so both maps can be read.
    OpenData();
    for (size_t m = 0; m < references.size(); m++) {
        const auto& map = maps[m];
        SCOPED_TRACE(map.Map);
        // Loads the map into Scene::Layers for the natives to read.
        ASSERT_TRUE(TiledMapReader::Read(map.Map, ""));
        std::istringstream lines(references[m]);
        int layers = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("LAYER\t", 0) != 0)
                continue;
            layers++;
            std::istringstream fields(line);
            std::string kind, name, width, height, cells;
            std::getline(fields, kind, '\t');
            std::getline(fields, name, '\t');
            std::getline(fields, width, '\t');
            std::getline(fields, height, '\t');
            // Reads three more fields into cells, so after the loop it holds only the seventh
            // field, the comma-separated gids.
            for (int skip = 0; skip < 3; skip++)
                std::getline(fields, cells, '\t');
            // Layers are found by the name the reference gives, so the order of layers does not
            // matter.
            VMValue index = Call(Scene_GetLayerIndex, {Text(name.c_str())});
            ASSERT_GE(AsInteger(index), 0) << name;
            ASSERT_EQ(AsInteger(Call("GetLayerWidth", {index})), std::stoi(width));
            ASSERT_EQ(AsInteger(Call("GetLayerHeight", {index})), std::stoi(height));
            std::istringstream gids(cells);
            int at = 0;
            // Gids run row by row; in a layer 20 wide, position 25 is cell (5, 1).
            for (std::string gid; std::getline(gids, gid, ','); at++) {
                uint32_t value = (uint32_t)std::stoul(gid);
                std::vector<VMValue> args = {index, IntegerVal(at % std::stoi(width)),
                                             IntegerVal(at / std::stoi(width))};
                // The id is the gid without its top four bits. Bit 31 is flip x and bit 30 flip y,
                // the Tiled flags these natives report.
                ASSERT_EQ(AsInteger(Call("GetTileID", args)), (int)(value & 0x0FFFFFFF)) << name << " " << at;
                ASSERT_EQ(AsInteger(Call("GetTileFlipX", args)), (int)(value >> 31)) << name << " " << at;
                ASSERT_EQ(AsInteger(Call("GetTileFlipY", args)), (int)(value >> 30 & 1)) << name << " " << at;
            }
        }
        // Every LAYER line must match a scene layer, and the scene may hold no extra layers.
        EXPECT_GT(layers, 0);
        EXPECT_EQ(AsInteger(Call(Scene_GetLayerCount, {})), layers);
        // The scene is cleared so the next map's layers are counted alone.
        ClearScene();
    }
}

}  // namespace
