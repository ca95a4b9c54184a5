/*
 * Checks the GIF decoder and GIF::Save against ImageMagick. Decoding tests build files with
 * ImageMagick, load each one in both palette and colour mode, and compare every pixel with
 * ImageMagick's own decoding. Other decoding tests edit header bytes to damage files and check the
 * logged reason, or cut a file short. Encoding tests save paletted frames and read them back
 * through ImageMagick and the decoder. GIFTest puts Graphics::PreferredPixelFormat back after each
 * test, because some tests change it and the decoded colour order depends on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/Memory.h"
#include "media/GIF.h"
#include "render/Graphics.h"
#include "support/DecodedImage.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

using Decoded = DecodedImage;

// Every GIF decodes to a full 256-entry palette.
bool LoadGif(const std::string& path, bool paletted, Decoded* out, std::string* log = nullptr) {
    // On failure it returns before the palette check, so a refused file adds no extra expectation
    // failure.
    if (!LoadDecodedImage<GIF>(path, paletted, out, log))
        return false;
    EXPECT_EQ(out->NumPaletteColors, 256);
    return true;
}

// The index the decoder treats as transparent: the background colour, or
// the first graphic control extension's index.
int TransparentIndexOf(const std::string& file) {
    // A graphic control extension starts 0x21 0xF9 with block size 4; after the label, size,
    // packed byte and two delay bytes, its transparent index sits at offset 6. Without one, byte
    // 11 of the screen descriptor, the background index, is used.
    size_t at = file.find(std::string("\x21\xF9\x04", 3));
    return (uint8_t)(at == std::string::npos ? file[11] : file[at + 6]);
}

size_t GlobalTableSize(const std::string& file) {
    // The low three bits N of the packed byte give 2^(N+1) entries, e.g. N = 4 gives 2 << 4 = 32.
    return (size_t)2 << (file[10] & 7);
}

// Palette mode gives the indices, colour mode their colours (0 for the
// transparent index), and the colours agree with ImageMagick's decoding.
void ExpectDecodedLikeImageMagick(const std::string& path, const std::vector<uint32_t>& reference) {
    Decoded indices, colors;
    ASSERT_TRUE(LoadGif(path, true, &indices)) << path;
    ASSERT_TRUE(LoadGif(path, false, &colors)) << path;
    EXPECT_TRUE(indices.Paletted);
    EXPECT_FALSE(colors.Paletted);
    std::string file = ReadWholeFile(path);
    int transparent = TransparentIndexOf(file);
    ASSERT_EQ(indices.Words.size(), reference.size()) << path;
    for (size_t i = 0; i < reference.size(); i++) {
        uint32_t index = indices.Words[i];
        ASSERT_LT(index, 256u);
        // Only the low 24 bits are compared, leaving alpha out of the comparison with ImageMagick.
        ASSERT_EQ(indices.Colors[index] & 0xFFFFFF, reference[i] & 0xFFFFFF) << path << " pixel " << i;
        ASSERT_EQ(colors.Words[i], (int)index == transparent ? 0 : indices.Colors[index]) << path << " pixel " << i;
    }
    // Palette entries past the file's global table must come out zero.
    for (size_t i = GlobalTableSize(file); i < 256; i++)
        EXPECT_EQ(indices.Colors[i], 0u) << path;
}

// A GIF89a file of a 4 x 2 screen with a two-colour table and one image
// whose LZW data (minimum code size 2) are the given bytes.
std::string TinyGif(const std::string& lzw, int codeSize = 2) {
    // Logical screen descriptor: width 4 and height 2, little-endian; packed 0x80 means a global
    // table of 2 entries (N = 0); background index 0.
    std::string file("GIF89a\x04\x00\x02\x00\x80\x00\x00", 13);
    file += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    // An image descriptor at (0, 0) of 4 x 2 with packed byte 0, meaning no local table and no
    // interlacing.
    file += std::string("\x2C\x00\x00\x00\x00\x04\x00\x02\x00\x00", 10);
    file += (char)codeSize;
    // One data sub-block, so lzw must be at most 255 bytes to fit its length byte.
    file += (char)lzw.size();
    file += lzw;
    // A zero-length block ends the image data; 0x3B is the trailer.
    file += std::string("\x00\x3B", 2);
    return file;
}

class GIFTest : public LogFixture {
protected:
    void TearDown() override {
        LogFixture::TearDown();
        Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    }
    std::string Make(const std::string& name, const std::string& args) {
        Magick(args + " " + dir.File(name));
        return dir.File(name);
    }
};

// ---- decoding ---------------------------------------------------------------------

struct MagickCase {
    const char* name;
    const char* args;
};

void ExpectCasesDecodedLikeImageMagick(const TempDir& dir, const std::vector<MagickCase>& cases) {
    for (auto& c : cases) {
        std::string path = dir.File(c.name);
        // The "GIF87:" prefix must join the path with no space so ImageMagick writes the old
        // version.
        Magick(std::string(c.args) + (strstr(c.args, "GIF87:") ? "" : " ") + path);
        ExpectDecodedLikeImageMagick(path, MagickPixels(path));
    }
}

TEST_F(GIFTest, DecodesImageMagickFilesLikeImageMagick) {
    // A fixed seed keeps the noise image the same on every run.
    std::mt19937 random(5);
    std::string noise(300 * 200, '\0');
    for (char& level : noise)
        level = (char)random();
    WriteWholeFile(dir.File("noise.raw"), noise);
    ExpectCasesDecodedLikeImageMagick(dir, {
        {"plasma.gif", "-seed 3 -size 37x23 plasma:fractal -colors 200"},
        // Random grey levels fill the code table many times over.
        {"noise.gif", "-size 300x200 -depth 8 gray:noise.raw"},
        {"four.gif", "-seed 7 -size 9x5 plasma:fractal -colors 4"},
    });
}

TEST_F(GIFTest, DecodesInterlacedTransparentAndOldFiles) {
    ExpectCasesDecodedLikeImageMagick(dir, {
        {"interlaced.gif", "-seed 3 -size 16x8 plasma:fractal -colors 20 -interlace GIF"},
        {"transparent.gif", "-size 20x8 xc:red -fill blue -draw 'point 3,3' -transparent blue"},
        // No graphic control extension: the background index is transparent.
        {"old.gif", "-seed 3 -size 12x6 plasma:fractal -colors 30 GIF87:"},
    });
    // Confirms the file really is the older version, so the no-extension path is exercised.
    EXPECT_EQ(ReadWholeFile(dir.File("old.gif")).substr(0, 6), "GIF87a");
}

TEST_F(GIFTest, ColoursFollowTheRenderersOrder) {
    std::string path = Make("red.gif", "-size 3x2 xc:'#123456' -fill '#FF8000' -draw 'point 0,0'");
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Decoded indices;
    ASSERT_TRUE(LoadGif(path, true, &indices));
    // In ABGR8888, #FF8000 packs as alpha FF, blue 00, green 80, red FF, giving 0xFF0080FF;
    // likewise #123456 gives 0xFF563412.
    EXPECT_EQ(indices.Colors[indices.Words[0]], 0xFF0080FFu);
    EXPECT_EQ(indices.Colors[indices.Words[1]], 0xFF563412u);
}

TEST_F(GIFTest, ReadsOnlyTheFirstImageAndSkipsLocalTables) {
    std::string first = Make("first.gif", "-seed 3 -size 10x6 plasma:fractal -colors 16");
    std::string second = Make("second.gif", "-seed 9 -size 10x6 plasma:fractal -colors 16");
    std::string two = Make("two.gif", "'" + first + "' '" + second + "'");
    // A second frame listed as two.gif[1] shows the file holds two images, of which the decoder
    // must return the first.
    ASSERT_NE(MagickIdentify("'" + two + "'").find("two.gif[1]"), std::string::npos);
    ExpectDecodedLikeImageMagick(two, MagickPixels(first));

    // A local table of black entries on the first image changes nothing: the
    // global table stays in use.
    std::string file = ReadWholeFile(first);
    // The first image descriptor is searched for past the 13-byte header and the global table's 3
    // bytes per entry.
    size_t image = file.find('\x2C', 13 + 3 * GlobalTableSize(file));
    ASSERT_EQ(file[image + 9], 0);
    std::string local = file;
    // Sets the local-table flag with the global table's size bits, then inserts that many zeroed
    // entries after the 10-byte descriptor.
    local[image + 9] = (char)(0x80 | (file[10] & 7));
    local.insert(image + 10, std::string(3 * GlobalTableSize(file), '\0'));
    WriteWholeFile(dir.File("local.gif"), local);
    ExpectDecodedLikeImageMagick(dir.File("local.gif"), MagickPixels(first));
}

TEST_F(GIFTest, RefusesDamagedFilesWithTheReason) {
    std::string good = ReadWholeFile(Make("good.gif", "-seed 3 -size 16x8 plasma:fractal -colors 20"));
    std::string interlaced = ReadWholeFile(Make("wide.gif", "-seed 3 -size 20x8 plasma:fractal -colors 20 -interlace GIF"));
    std::string noTable = good;
    // Clears bit 7 of the packed byte, the global-table flag.
    noTable[10] = (char)(noTable[10] & 0x7F);
    std::string badVersion = good;
    badVersion[4] = '8';
    std::string badExtension = TinyGif(std::string("\x44\x01", 2));
    // Offset 19 is just after TinyGif's 13-byte header and 6-byte table, so the unknown extension
    // comes before the image.
    badExtension.insert(19, std::string("\x21\x99\x00", 3));
    std::string noWidth = good;
    // Zeroing bytes 6 and 7 makes the width 0 while the height stays 8.
    noWidth[6] = noWidth[7] = 0;
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"notgif", "PNG89a" + good.substr(6), "Invalid GIF file! Found \"PNG\", expected \"GIF\"!"},
        {"empty", "", "Invalid GIF file! Found \"\", expected \"GIF\"!"},
        {"version", badVersion, "Invalid GIF version! Found \"88a\", expected \"89a\"!"},
        {"header", good.substr(0, 10), "GIF file is truncated!"},
        {"table", good.substr(0, 20), "GIF file is truncated!"},
        {"notable", noTable, "GIF missing palette table!"},
        {"extension", badExtension, "Unsupported GIF control extension '99'!"},
        {"interlaced", interlaced, "Interlaced GIF width must be power of two!"},
        {"size", noWidth, "Invalid GIF size 0 x 8!"},
        // Codes 3 bits wide: clear (4), then 7, past the next free entry (6).
        {"code", TinyGif(std::string("\x3C", 1)), "Invalid GIF LZW code 7!"},
        // Clear, then 6: the entry being added, with no previous string.
        {"first", TinyGif(std::string("\x34", 1)), "Invalid GIF LZW code 6!"},
        {"codesize", TinyGif(std::string("\x00", 1), 12), "Invalid GIF LZW code size 12!"},
    };
    for (auto& c : cases) {
        std::string path = dir.File(c.name);
        WriteWholeFile(path, c.file);
        Decoded out;
        std::string log;
        EXPECT_FALSE(LoadGif(path, false, &out, &log)) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(GIFTest, TruncatedDataKeepsWhatWasDecodedAndClearsTheRest) {
    std::string path = Make("whole.gif", "-seed 3 -size 37x23 plasma:fractal -colors 200");
    std::string file = ReadWholeFile(path);
    std::vector<uint32_t> reference = MagickPixels(path);
    WriteWholeFile(dir.File("cut.gif"), file.substr(0, file.size() / 2));
    Decoded whole, cut;
    ASSERT_TRUE(LoadGif(path, true, &whole));
    ASSERT_TRUE(LoadGif(dir.File("cut.gif"), true, &cut));
    size_t same = 0;
    while (same < cut.Words.size() && cut.Words[same] == whole.Words[same])
        same++;
    EXPECT_GT(same, 0u);
    EXPECT_LT(same, whole.Words.size());
    // The pixel at the first mismatch is left unchecked; every pixel after it must be cleared to
    // 0.
    for (size_t i = same + 1; i < cut.Words.size(); i++)
        ASSERT_EQ(cut.Words[i], 0u) << i;
}

// ---- encoding ---------------------------------------------------------------------

std::vector<uint32_t> Indices(size_t count, unsigned seed, int spread) {
    // A fixed seed per call makes each pixel set reproducible.
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (auto& p : pixels)
        p = (uint32_t)(random() % spread) | 0xAB000000u;
    return pixels;
}

TEST_F(GIFTest, WrittenFilesReadBackInImageMagickAndTheDecoder) {
    struct Case {
        uint32_t width, height;
        std::vector<uint32_t> pixels;
        uint32_t format;
    } cases[] = {
        {300, 200, Indices(300 * 200, 1, 256), SDL_PIXELFORMAT_ARGB8888},
        // Long runs of one value make deep strings.
        {300, 200, std::vector<uint32_t>(300 * 200, 7), SDL_PIXELFORMAT_ARGB8888},
        {17, 3, Indices(17 * 3, 2, 3), SDL_PIXELFORMAT_ABGR8888},
        {1, 1, {200}, SDL_PIXELFORMAT_ARGB8888},
    };
    int n = 0;
    for (auto& c : cases) {
        Graphics::PreferredPixelFormat = c.format;
        std::vector<uint32_t> argb(256);
        for (uint32_t i = 0; i < 256; i++)
            argb[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFF);
        GIF gif;
        gif.Width = c.width;
        gif.Height = c.height;
        gif.Data = c.pixels.data();
        gif.Colors = (uint32_t*)Memory::Malloc(256 * 4);
        memcpy(gif.Colors, argb.data(), 256 * 4);
        // The palette is stored in the renderer's order, as the decoder would give it, while
        // ImageMagick must still see argb.
        Graphics::ConvertFromARGBtoNative(gif.Colors, 256);
        gif.NumPaletteColors = 256;
        gif.PixelFormat = c.format;
        std::string path = dir.File("out" + std::to_string(n++) + ".gif");
        ASSERT_TRUE(GIF::Save(&gif, path.c_str()));
        gif.Data = nullptr;

        std::vector<uint32_t> expected;
        for (uint32_t p : c.pixels)
            expected.push_back(argb[p & 0xFF]);
        EXPECT_EQ(MagickPixels(path), expected) << path;
        Decoded back;
        ASSERT_TRUE(LoadGif(path, true, &back));
        for (size_t i = 0; i < c.pixels.size(); i++)
            ASSERT_EQ(back.Words[i], c.pixels[i] & 0xFF) << path << " pixel " << i;
    }
}

TEST_F(GIFTest, FramesMakeALoopingAnimation) {
    std::vector<uint32_t> frames[3] = {Indices(40, 3, 256), Indices(40, 4, 256), Indices(40, 5, 2)};
    GIF gif;
    gif.Width = 8;
    gif.Height = 5;
    for (auto& f : frames)
        gif.Frames.push_back(f.data());
    gif.Colors = (uint32_t*)Memory::Malloc(256 * 4);
    // A grey ramp, so a read-back colour shows its index directly in each channel.
    for (uint32_t i = 0; i < 256; i++)
        gif.Colors[i] = 0xFF000000u | i * 0x010101u;
    gif.NumPaletteColors = 256;
    std::string path = dir.File("anim.gif");
    ASSERT_TRUE(gif.Save(path.c_str()));
    // The NETSCAPE2.0 application block with sub-block size 3, id 1 and a loop count of 0, which
    // means loop forever.
    EXPECT_NE(ReadWholeFile(path).find(std::string("NETSCAPE2.0\x03\x01\x00\x00\x00", 16)), std::string::npos);
    // All three frames are present, each at the full 8 x 5 size.
    EXPECT_EQ(MagickIdentify("-format '%w %h;' '" + path + "'"), "8 5;8 5;8 5;");
    std::vector<uint32_t> second = MagickPixels(path + "[1]");
    ASSERT_EQ(second.size(), 40u);
    for (size_t i = 0; i < 40; i++)
        EXPECT_EQ(second[i], 0xFF000000u | (frames[1][i] & 0xFF) * 0x010101u) << i;
    // Saving into a folder that does not exist makes Save return false.
    EXPECT_FALSE(GIF::Save(&gif, dir.File("missing/anim.gif").c_str()));
}

}  // namespace
