// Palette files loaded into the global palettes: colour tables written by a
// small generator here, GIF and PNG palettes made by ImageMagick and read
// back from the files by Python, and the engine's own palette files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL_pixels.h>

#include "core/io/ResourceManager.h"
#include "media/Image.h"
#include "render/Graphics.h"
#include "render/ImageTexture.h"
#include "render/Texture.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/PaletteNatives.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/RecordingRenderer.h"
#include "support/SceneResources.h"
#include "support/TempDir.h"

namespace {

// Colour i of the generated tables: red i, green 255 - i, blue 3i.
uint32_t TableColor(int i) {
    // The blue term wraps mod 256 just as the Python writer's does; for i = 100 it gives red 0x64,
    // green 0x9B, blue 300 % 256 = 0x2C, so 0xFF649B2C with full alpha.
    return 0xFF000000u | (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | (uint32_t)(i * 3 % 256);
}

// Writes HEADER and then 256 RGB triples, 768 bytes, to standard output; WriteTable puts the
// HEADER assignment in front, so the table starts in the file at the header's length.
const char* TableWriter = R"(
import sys
table = b''.join(bytes([i, 255 - i, i * 3 % 256]) for i in range(256))
sys.stdout.buffer.write(HEADER + table)
)";

// The colour table of a GIF (the global one) or a PNG (PLTE), as the file
// holds it, one 0xRRGGBB per line.
const char* TableReader = R"(
import struct, sys
data = open(PATH, 'rb').read()
colors = []
if data[:3] == b'GIF':
    flags = data[10]
    if flags & 0x80:
        count = 2 << (flags & 7)
        colors = [data[13 + 3 * i: 16 + 3 * i] for i in range(count)]
else:
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        if kind == b'PLTE':
            body = data[at + 8: at + 8 + length]
            colors = [body[3 * i: 3 * i + 3] for i in range(length // 3)]
        at += 12 + length
for c in colors:
    print('%d' % (c[0] << 16 | c[1] << 8 | c[2]))
)";

// Every test starts from palettes filled with 0x11111111, whose alpha differs from the 0xFF of
// every expected colour here, so an entry a load skipped or never reached can be told from one it
// wrote.
class PaletteNativesTest : public ScriptTest {
protected:
    // The recording renderer goes in before Graphics::Init, and ARGB8888 is set afterwards so
    // expected colours read as 0xAARRGGBB; the palette directory exists before
    // ResourceManager::Init, and what Init prints is captured and dropped.
    void SetUp() override {
        ScriptTest::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
        std::filesystem::create_directories("Resources/Palettes");
        CaptureOutput();
        ResourceManager::Init(nullptr);
        CapturedOutput();
        Fill(0x11111111u);
    }
    // Runs in the reverse order of SetUp, with scene resources freed first.
    void TearDown() override {
        FreeSceneResources();
        ResourceManager::Dispose();
        Graphics::Dispose();
        ScriptTest::TearDown();
    }

    // Overwrites every entry of every palette, not only the one a test loads, so a write into a
    // neighbouring palette also shows.
    static void Fill(uint32_t color) {
        for (auto& palette : Graphics::PaletteColors)
            for (uint32_t& entry : palette)
                entry = color;
    }
    // Calls the native as a script would, with three arguments: palette index, path relative to
    // Resources as a script string, and the row mask, whose default 0 skips no rows.
    static void Load(int palette, const std::string& path, int mask = 0) {
        std::vector<VMValue> args = {IntegerVal(palette), ObjectVal(CopyString(path.c_str())), IntegerVal(mask)};
        Palette_LoadFromResource(3, args.data(), 0);
    }
    // header is Python source for a bytes literal, so b'' gives a bare 768-byte table and b'8
    // bytes!' an eight-byte header in front of it; the file lands under Resources/.
    static void WriteTable(const std::string& path, const std::string& header) {
        std::string script = "HEADER = " + header + "\n" + TableWriter;
        WriteWholeFile("Resources/" + path, RunPython(script));
    }
    // The colours of a GIF or PNG palette as the file holds them.
    static std::vector<uint32_t> FileTable(const std::string& path) {
        // The path is pasted into a single-quoted Python literal, so it is given relative to the
        // working directory, where SetUp made Resources.
        std::string out = RunPython("PATH = '" + path + "'\n" + TableReader);
        std::vector<uint32_t> colors;
        size_t start = 0;
        // Every line the reader prints ends in a newline, so each value is parsed; text after the
        // last newline would be dropped.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            colors.push_back(0xFF000000u | (uint32_t)std::stoul(out.substr(start, end - start)));
        return colors;
    }
};

// Mask 0x8001 sets bits 0 and 15, and bit n covers entries 16n to 16n+15, so rows 0 and 15 keep
// the fill and entries 16 to 239 come from the table.
TEST_F(PaletteNativesTest, ColourTablesSkipTheRowsTheMaskSets) {
    WriteTable("Palettes/Sky.act", "b''");
    Load(3, "Palettes/Sky.act", 0x8001);
    for (int i = 0; i < 256; i++) {
        bool kept = i < 16 || i >= 240;
        ASSERT_EQ(Graphics::PaletteColors[3][i], kept ? 0x11111111u : TableColor(i)) << i;
    }
    EXPECT_TRUE(Graphics::PaletteUpdated);

    // The same table after an 8-byte header, in native ABGR order.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    // The upper-case .COL extension still selects a colour table, and the 8-byte header is passed
    // over before the 768 table bytes.
    WriteTable("Palettes/Sea.COL", "b'8 bytes!'");
    Load(4, "Palettes/Sea.COL");
    uint32_t color = TableColor(100);
    // ABGR order swaps red and blue and keeps alpha and green, so 0xFF649B2C becomes 0xFF2C9B64.
    uint32_t native = (color & 0xFF00FF00u) | (color >> 16 & 0xFF) | (color & 0xFF) << 16;
    EXPECT_EQ(Graphics::PaletteColors[4][100], native);
    std::vector<VMValue> args = {IntegerVal(4), IntegerVal(100)};
    // Palette_GetColor reports 0xRRGGBB without alpha whatever the native order, here 0x649B2C.
    EXPECT_EQ(AsInteger(Palette_GetColor(2, args.data(), 0)), (int)(color & 0xFFFFFF));
}

// The format goes by the extension: a name that only holds ".col" is not a
// colour table.
TEST_F(PaletteNativesTest, ImagePalettesComeFromTheFilesTables) {
    // Three one-pixel colours are appended into a 3x1 image and written as an 8-bit palette PNG;
    // the name contains .col but ends in .png.
    Magick("-size 3x1 xc:#102030 xc:#405060 xc:#708090 +append -colors 3 PNG8:Resources/Palettes/Sky.col.png");
    std::vector<uint32_t> png = FileTable("Resources/Palettes/Sky.col.png");
    // ImageMagick may write more entries than the three colours, so only a lower bound is
    // asserted, and the loop compares every entry the PLTE chunk holds.
    ASSERT_GE(png.size(), 3u);
    Load(5, "Palettes/Sky.col.png");
    for (size_t i = 0; i < png.size(); i++)
        EXPECT_EQ(Graphics::PaletteColors[5][i], png[i]) << i;
    // The entry just past the file's table keeps the fill: the load writes no more entries than
    // the file holds.
    EXPECT_EQ(Graphics::PaletteColors[5][png.size()], 0x11111111u);

    // A GIF's table, row by row, keeping the rows the mask sets.
    Magick("-size 256x1 gradient:red-blue +dither -colors 64 Resources/Palettes/Fire.gif");
    std::vector<uint32_t> gif = FileTable("Resources/Palettes/Fire.gif");
    // A GIF global table has a power-of-two count; 32 or more entries make sure rows past the
    // masked first row are compared.
    ASSERT_GE(gif.size(), 32u);
    // Mask 0x0001 keeps row 0, entries 0 to 15.
    Load(6, "Palettes/Fire.gif", 0x0001);
    for (size_t i = 0; i < gif.size(); i++)
        EXPECT_EQ(Graphics::PaletteColors[6][i], i < 16 ? 0x11111111u : gif[i]) << i;
}

// Each record of this format starts with a 16-bit mask naming the rows it holds, followed by 16
// RGB triples for each set bit in bit order, and records fill the given palette and the ones after
// it: 0x0003 brings rows 0 and 1 to palette 254, 0x8000 brings row 15 to palette 255, and the
// third record would need palette 256.
TEST_F(PaletteNativesTest, OwnFilesFillConsecutivePalettes) {
    // Three records at palette 254: only two fit.
    std::string script = R"(
import struct, sys
def row(r):
    return b''.join(bytes([r, i, 255 - i]) for i in range(16))
out = b'QPAL' + struct.pack('<i', 3)
out += struct.pack('<H', 0x0003) + row(1) + row(2)
out += struct.pack('<H', 0x8000) + row(3)
out += struct.pack('<H', 0xFFFF) + b''.join(row(9) for r in range(16))
sys.stdout.buffer.write(out)
)";
    WriteWholeFile("Resources/Palettes/Set.qpal", RunPython(script));
    Load(254, "Palettes/Set.qpal");
    // Row 1's first triple is (1, 0, 255), which gives 0xFF0100FF.
    EXPECT_EQ(Graphics::PaletteColors[254][0], 0xFF0100FFu);
    // Entry 31 is row 2's last triple, (2, 15, 240).
    EXPECT_EQ(Graphics::PaletteColors[254][31], 0xFF020FF0u);
    // Row 2 of palette 254 is not in mask 0x0003 and keeps the fill.
    EXPECT_EQ(Graphics::PaletteColors[254][32], 0x11111111u);
    EXPECT_EQ(Graphics::PaletteColors[255][239], 0x11111111u);
    // The second record's mask 0x8000 places its one row at entries 240 to 255 of palette 255.
    EXPECT_EQ(Graphics::PaletteColors[255][240], 0xFF0300FFu);

    // Another magic, a missing file: nothing changes and nothing is said.
    WriteWholeFile("Resources/Palettes/Bad.qpal", "QPAX\x01\0\0\0");
    // A wrong magic and a missing file are both passed over without a message.
    Load(0, "Palettes/Bad.qpal");
    Load(0, "Palettes/Missing.act");
    EXPECT_EQ(Graphics::PaletteColors[0][0], 0x11111111u);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);

    // An extension that matches no palette format is reported once, by name.
    Load(0, "Palettes/Notes.txt");
    EXPECT_EQ(Count(NewLog(), "Cannot read palette \"Palettes/Notes.txt\"!"), 1);
}

// The native takes a palette, a start line and an end line; each line in [start, end) gets the
// palette, with decimals cut to integers and the range held inside the table.
TEST_F(PaletteNativesTest, IndexLinesStayInsideTheTable) {
    auto lines = [](int palette, float first, float end) {
        std::vector<VMValue> args = {IntegerVal(palette), DecimalVal(first), DecimalVal(end)};
        Palette_SetPaletteIndexLines(3, args.data(), 0);
    };
    lines(3, 10.7f, 20.2f);
    EXPECT_EQ(Graphics::PaletteIndexLines[9], 0);
    EXPECT_EQ(Graphics::PaletteIndexLines[10], 3);
    EXPECT_EQ(Graphics::PaletteIndexLines[19], 3);
    EXPECT_EQ(Graphics::PaletteIndexLines[20], 0);
    // A negative start is raised to 0.
    lines(7, -100.0f, 2.0f);
    EXPECT_EQ(Graphics::PaletteIndexLines[0], 7);
    EXPECT_EQ(Graphics::PaletteIndexLines[1], 7);
    EXPECT_EQ(Graphics::PaletteIndexLines[2], 0);
    // An end past the table is capped, so 4094 is the last line written and 4095 keeps 0.
    lines(8, 4000.0f, 5000.0f);
    EXPECT_EQ(Graphics::PaletteIndexLines[4094], 8);
    EXPECT_EQ(Graphics::PaletteIndexLines[4095], 0);
    lines(9, 1e10f, -1e10f);
    EXPECT_EQ(Graphics::PaletteIndexLines[4094], 8);
}

// Pixel i of the texture holds i, so entries 0 and 255 show that the colours come from pixels 0
// and 255 of the first row, with full alpha added.
TEST_F(PaletteNativesTest, ImagesFillAPaletteRowByRow) {
    Image* image = new Image("none.png");
    ImageTexture::Load(*image);
    // A 300x2 ARGB8888 texture replaces the loaded one, which gives known pixel values.
    image->LoadedTexture = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 0, 300, 2);
    for (uint32_t i = 0; i < 600; i++)
        image->LoadedTexture->Pixels[i] = i;
    ResourceType* entry = new ResourceType;
    entry->AsImage = image;
    // The native finds images through Scene::ImageList.
    Scene::ImageList.push_back(entry);
    std::vector<VMValue> args = {IntegerVal(2), IntegerVal(0)};
    Palette_LoadFromImage(2, args.data(), 0);
    EXPECT_EQ(Graphics::PaletteColors[2][0], 0xFF000000u);
    EXPECT_EQ(Graphics::PaletteColors[2][255], 0xFF0000FFu);
}

}  // namespace
