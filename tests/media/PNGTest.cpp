/*
 * Checks the PNG loader against ImageMagick. Each test has ImageMagick write a small image into
 * the fixture's directory and compares the decoded 32-bit words with ImageMagick's own pixels or
 * with worked values. When palettes are requested, indexed files decode to indices plus a colour
 * table, and other files decode as they do without palettes. Word order follows
 * Graphics::PreferredPixelFormat, which TearDown resets after each test. Damaged files are refused
 * with a logged message, while a checksum mismatch is not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/ColorUtils.h"
#include "core/Memory.h"
#include "media/PNG.h"
#include "render/Graphics.h"
#include "support/DecodedImage.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"

namespace {

using Decoded = DecodedImage;

// Forwards to the shared decoder helper. When log is given, it receives what the load reports.
bool LoadPng(const std::string& path, bool usePalettes, Decoded* out, std::string* log = nullptr) {
    return LoadDecodedImage<PNG>(path, usePalettes, out, log);
}

// PNG stores chunk lengths and header fields as big-endian numbers in this four-byte order.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    const uint8_t* p = (const uint8_t*)bytes.data() + at;
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Entries of the file's PLTE chunk; 0 without one.
size_t PaletteEntries(const std::string& file) {
    size_t at = file.find("PLTE");
    // A chunk's length sits in the 4 bytes before its type, and each palette entry takes 3 bytes,
    // so a length of 33 gives 11 entries.
    return at == std::string::npos ? 0 : BigEndian32(file, at - 4) / 3;
}

// 16-bit samples are reduced to 8 bits by rounding in ImageMagick and by
// truncation in the decoder.
bool NearlyEqual(uint32_t a, uint32_t b) {
    // Each of the four bytes may differ by at most 1, so 0x80 against 0x7F passes and 0x80 against
    // 0x7E fails.
    for (int shift = 0; shift < 32; shift += 8) {
        int d = (int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF);
        if (d < -1 || d > 1)
            return false;
    }
    return true;
}

class PNGTest : public LogFixture {
protected:
    void TearDown() override {
        LogFixture::TearDown();
        // Restores the format that ColoursFollowTheRenderersOrder changes, so later tests decode
        // in the default order.
        Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    }
};

TEST_F(PNGTest, DecodesEveryColourTypeAndDepthLikeImageMagick) {
    const std::string plasma = "-seed 3 -size 13x7 plasma:fractal ";
    // Sets each pixel's alpha to its column divided by the width, a ramp along every row.
    const std::string alpha = "-alpha set -channel A -fx 'i/w' +channel ";
    const std::string indexed = "-define png:color-type=3 -define png:bit-depth=";
    struct Case {
        const char* name;
        std::string args;
        int colorType, depth;
    } cases[] = {
        {"rgba8.png", plasma + alpha + "PNG32:", 6, 8},
        {"rgb8.png", plasma + "PNG24:", 2, 8},
        {"rgb16.png", plasma + "PNG48:", 2, 16},
        {"rgba16.png", plasma + alpha + "PNG64:", 6, 16},
        {"gray1.png", "-size 13x7 pattern:checkerboard -define png:color-type=0 -define png:bit-depth=1 PNG:", 0, 1},
        {"gray4.png", plasma + "-colorspace gray -define png:color-type=0 -define png:bit-depth=4 PNG:", 0, 4},
        {"gray16.png", plasma + "-colorspace gray -define png:color-type=0 -define png:bit-depth=16 PNG:", 0, 16},
        {"grayalpha.png", plasma + "-colorspace gray " + alpha + "-define png:color-type=4 -define png:bit-depth=8 PNG:", 4, 8},
        {"index1.png", plasma + "-colors 2 " + indexed + "1 PNG8:", 3, 1},
        {"index2.png", plasma + "-colors 4 " + indexed + "2 PNG8:", 3, 2},
        {"index4.png", plasma + "-colors 11 " + indexed + "4 PNG8:", 3, 4},
        {"index8.png", "-seed 3 -size 41x29 plasma:fractal -colors 200 PNG8:", 3, 8},
        {"indextrns.png", plasma + "-colors 9 -transparent \"$(/usr/bin/convert " + "-seed 3 -size 13x7 " +
                              "plasma:fractal -colors 9 -format '%[pixel:p{0,0}]' info:)\" " + indexed + "4 PNG8:", 3, 4},
    };
    for (auto& c : cases) {
        std::string path = dir.File(c.name);
        Magick(c.args + path);
        std::string file = ReadWholeFile(path);
        // After the 8-byte signature and IHDR's length and type come width at 16, height at 20,
        // bit depth at 24 and colour type at 25. These checks confirm ImageMagick wrote the format
        // asked for.
        ASSERT_EQ((int)file[25], c.colorType) << c.name;
        ASSERT_EQ((int)file[24], c.depth) << c.name;
        if (c.name == std::string("indextrns.png")) {
            EXPECT_NE(file.find("tRNS"), std::string::npos);
        }
        std::vector<uint32_t> reference = MagickPixels(path);

        Decoded colors, indices;
        ASSERT_TRUE(LoadPng(path, false, &colors)) << c.name;
        // Without palettes requested, no file comes back paletted, indexed ones included.
        EXPECT_FALSE(colors.Paletted);
        ASSERT_EQ(colors.Words.size(), reference.size()) << c.name;
        for (size_t i = 0; i < reference.size(); i++)
            ASSERT_PRED2(NearlyEqual, colors.Words[i], reference[i]) << c.name << " pixel " << i;

        ASSERT_TRUE(LoadPng(path, true, &indices)) << c.name;
        EXPECT_EQ(indices.Paletted, c.colorType == 3) << c.name;
        if (c.colorType != 3) {
            // Files without a palette decode the same whether palettes are requested or not.
            EXPECT_EQ(indices.Words, colors.Words) << c.name;
            continue;
        }
        // Indices with the file's own table, every entry opaque.
        ASSERT_EQ(indices.Colors.size(), PaletteEntries(file)) << c.name;
        for (size_t i = 0; i < reference.size(); i++) {
            ASSERT_LT(indices.Words[i], indices.Colors.size()) << c.name;
            ASSERT_EQ(indices.Colors[indices.Words[i]], reference[i] | 0xFF000000u) << c.name << " pixel " << i;
        }
    }
}

TEST_F(PNGTest, ColoursFollowTheRenderersOrder) {
    std::string path = dir.File("pair.png");
    // '#12345678' means red 0x12, green 0x34, blue 0x56, alpha 0x78.
    Magick("-size 2x1 xc:'#12345678' -fill '#FF8000' -draw 'point 1,0' PNG32:" + path);
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Decoded colors, indices;
    ASSERT_TRUE(LoadPng(path, false, &colors));
    // ABGR8888 packs alpha, blue, green, red from the high byte down, so the first pixel is
    // 0x78563412 and opaque #FF8000 becomes 0xFF0080FF.
    EXPECT_EQ(colors.Words, (std::vector<uint32_t>{0x78563412u, 0xFF0080FFu}));
    std::string indexed = dir.File("indexed.png");
    Magick("-size 2x1 xc:'#123456' -fill '#FF8000' -draw 'point 1,0' PNG8:" + indexed);
    ASSERT_TRUE(LoadPng(indexed, true, &indices));
    ASSERT_EQ(indices.Words.size(), 2u);
    EXPECT_EQ(indices.Colors[indices.Words[0]], 0xFF563412u);
    EXPECT_EQ(indices.Colors[indices.Words[1]], 0xFF0080FFu);
}

TEST_F(PNGTest, ChecksumErrorsAreIgnoredAndDamageIsRefused) {
    std::string path = dir.File("good.png");
    Magick("-seed 3 -size 13x7 plasma:fractal PNG24:" + path);
    std::string good = ReadWholeFile(path);
    Decoded reference;
    ASSERT_TRUE(LoadPng(path, false, &reference));

    std::string badCrc = good;
    size_t idat = good.find("IDAT");
    // The CRC follows the 4-byte type and the chunk's data, so this flips the last byte of IDAT's
    // checksum. The decoded words must still match.
    badCrc[idat + 4 + BigEndian32(good, idat - 4) + 3] ^= 0x5A;
    WriteWholeFile(dir.File("crc.png"), badCrc);
    Decoded loaded;
    ASSERT_TRUE(LoadPng(dir.File("crc.png"), false, &loaded));
    EXPECT_EQ(loaded.Words, reference.Words);

    std::string noWidth = good;
    // Bytes 16 to 19 are the IHDR width, so this gives a zero-width image.
    noWidth.replace(16, 4, std::string(4, '\0'));
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"zero.png", noWidth, "spng_ctx_new() failed! "},
        {"notpng.png", "GIF89a" + good.substr(6), "spng_ctx_new() failed! "},
        {"empty.png", "", "spng_ctx_new() failed! "},
        {"cut.png", good.substr(0, good.size() / 2), "spng_decode_image() failed! "},
    };
    // A file cut in half gets past the first stage and fails only while decoding; the other three
    // fail at the first stage.
    for (auto& c : cases) {
        WriteWholeFile(dir.File(c.name), c.file);
        std::string log;
        EXPECT_FALSE(LoadPng(dir.File(c.name), false, &loaded, &log)) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
    }
    std::string log;
    EXPECT_FALSE(LoadPng(dir.File("missing.png"), false, &loaded, &log));
    EXPECT_NE(log.find("Could not open file 'file://" + dir.File("missing.png") + "'!"), std::string::npos) << log;
}

}  // namespace
