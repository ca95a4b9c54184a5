/*
 * Checks how the image loader turns PNG, GIF and other files into textures, and what it logs when
 * it cannot. Each test writes its pictures with ImageMagick or a Python script into the fixture's
 * directory and loads them by a file URL through Load, which keeps the loader's log for
 * comparison. The fixture puts the recording renderer behind the graphics layer and caps texture
 * size at 64 x 64. Palette mode, the settings object and the pixel limit are global, so the tests
 * that change them set them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "core/text/INI.h"
#include "media/Image.h"
#include "media/ImageFormat.h"
#include "render/Graphics.h"
#include "render/ImageTexture.h"
#include "render/Texture.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/PythonTool.h"
#include "support/RecordingRenderer.h"

namespace {

class ImageTextureTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // Renderer calls are recorded rather than sent to a driver, so tests can check whether a
        // texture reached the renderer and which texture was disposed.
        RecordingRenderer::Fill(&Graphics::Internal);
        // Small enough that the 100 x 2 picture in the oversize test exceeds it.
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 64;
    }
    void TearDown() override {
        // The palette test turns palettes on; it is reset here so later tests get plain textures.
        Graphics::UsePalettes = false;
        LogFixture::TearDown();
    }
    std::string Make(const std::string& name, const std::string& args) {
        // Arguments ending in a format prefix such as "PNG32:" are joined to the path without a
        // space, so ImageMagick writes that format whatever the file's extension is.
        Magick(args + (args.back() == ':' ? "" : " ") + dir.File(name));
        return "file://" + dir.File(name);
    }
    // Loads through the image loader, keeping what it logged.
    Texture* Load(const std::string& name, std::string* log) {
        CaptureOutput();
        Texture* texture = ImageTexture::LoadFromResource(name.c_str());
        *log = CapturedOutput();
        return texture;
    }
};

std::vector<uint32_t> PixelsOf(const Texture* texture) {
    // Copies Width * Height pixels, so a 6 x 4 texture gives 24 values in row order.
    return std::vector<uint32_t>(texture->Pixels, texture->Pixels + texture->Width * texture->Height);
}

// A JPEG in a ".dat" file is named as JPEG, and garbage in "bad.GIF" is taken for a GIF from its
// upper-case extension. A GIF in a ".img" file is reported as an unsupported format, with its
// name.
TEST_F(ImageTextureTest, RecognisesFilesByContentThenByName) {
    std::string png = Make("picture.png", "-seed 3 -size 7x5 plasma:fractal -alpha set -channel A -fx 'j/h' PNG32:");
    std::string gif = Make("picture.gif", "-size 6x4 xc:red -fill blue -draw 'point 1,1'");
    std::string jpeg = Make("photo.dat", "-size 6x4 xc:red JPEG:");
    std::string noGifName = Make("picture.img", "-size 6x4 xc:red GIF:");
    std::string badGif = "file://" + dir.File("bad.GIF");
    WriteWholeFile(dir.File("bad.GIF"), "hello");
    struct Case {
        std::string name;
        bool loads;
        std::string message;
    } cases[] = {
        {png, true, "PNG load took "},
        {gif, true, "GIF load took "},
        {jpeg, false, "JPEG could not be loaded!"},
        {noGifName, false, "Unsupported image format! " + noGifName},
        {badGif, false, "GIF could not be loaded!"},
        {"file://" + dir.File("missing.png"), false, "Could not open file 'file://" + dir.File("missing.png") + "'!"},
    };
    for (auto& c : cases) {
        std::string log;
        Texture* texture = Load(c.name, &log);
        EXPECT_EQ(texture != nullptr, c.loads) << c.name;
        // An empty message requires an empty log; otherwise the message only has to appear
        // somewhere in the log.
        if (c.message.empty())
            EXPECT_EQ(log, "") << c.name;
        else
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        if (texture) {
            // Palette mode is off here, so every texture that loads holds colours, not indices.
            EXPECT_FALSE(texture->Paletted);
            Graphics::DisposeTexture(texture);
        }
    }

    // The texture holds the decoded colours; a GIF's transparent index (its
    // background colour here) becomes 0.
    std::string log;
    Texture* texture = Load(png, &log);
    ASSERT_NE(texture, nullptr);
    // The PNG's decoded pixels must match ImageMagick's own reading of the file exactly, alpha
    // ramp included.
    EXPECT_EQ(PixelsOf(texture), MagickPixels(dir.File("picture.png")));
    Graphics::DisposeTexture(texture);
    texture = Load(gif, &log);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Pixels[0], 0u);
    // Pixel 7 of a 6-wide picture is x 1, y 1, where the blue point was drawn.
    EXPECT_EQ(texture->Pixels[7], 0xFF0000FFu);
    Graphics::DisposeTexture(texture);
}

// A picture that does not decode is named with the decoder's reason, so
// that the log says which of a game's files to look at.
TEST_F(ImageTextureTest, PicturesThatDoNotDecodeAreNamedWithTheReason) {
    Make("good.png", "-seed 3 -size 6x4 plasma:fractal PNG24:");
    std::string good = ReadWholeFile(dir.File("good.png"));
    std::string badHeader = good;
    // The 8-byte signature is followed by IHDR's 4-byte big-endian length, so byte 11 is its low
    // byte.
    badHeader[11] = 14;  // the IHDR chunk's length, 13 in every PNG
    WriteWholeFile(dir.File("header.png"), badHeader);
    // Half the file keeps a valid header but leaves the image data cut short.
    WriteWholeFile(dir.File("cut.png"), good.substr(0, good.size() / 2));
    // A width of 20 is not a power of two.
    Make("interlaced.gif", "-size 20x8 xc:red -interlace GIF");
    struct Case {
        const char* file;
        const char* reason;
        const char* format;
    } cases[] = {
        {"header.png", "spng_ctx_new() failed! invalid IHDR chunk size", "PNG"},
        {"cut.png", "spng_decode_image() failed! end of stream", "PNG"},
        {"interlaced.gif", "Interlaced GIF width must be power of two!", "GIF"},
    };
    for (auto& c : cases) {
        std::string name = "file://" + dir.File(c.file), log;
        EXPECT_EQ(Load(name, &log), nullptr) << c.file;
        // The whole log is exactly two lines: the decoder's reason, then the format's failure,
        // each followed by the file's name.
        EXPECT_EQ(log, std::string("    ERROR: ") + c.reason + " (" + name + ")\n    ERROR: " + c.format +
                           " could not be loaded! (" + name + ")\n");
    }
}

TEST_F(ImageTextureTest, PaletteModeMakesPalettedTextures) {
    // Five 1 x 1 pixels appended side by side make a 5 x 1 picture of five colours.
    const std::string five = "-size 1x1 xc:red xc:lime xc:blue xc:yellow xc:white +append ";
    std::string gif = Make("indexed.gif", five);
    std::string png = Make("indexed.png", five + "PNG8:");
    Graphics::UsePalettes = true;
    struct Case {
        std::string name;
        uint32_t colors;
    } cases[] = {{gif, 256}, {png, 5}};
    for (auto& c : cases) {
        std::string log;
        Texture* texture = Load(c.name, &log);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_TRUE(texture->Paletted) << c.name;
        EXPECT_EQ(texture->NumPaletteColors, c.colors) << c.name;
        for (uint32_t pixel : PixelsOf(texture))
            EXPECT_LT(pixel, 5u) << c.name;
        Graphics::DisposeTexture(texture);
    }
}

// A picture larger than the renderer holds never reaches it; a texture kept
// in memory has no such bound.
TEST_F(ImageTextureTest, OversizedImagesAreRefusedUnlessTexturesAreSoftware) {
    std::string png = Make("wide.png", "-size 100x2 xc:green PNG24:");
    Application::Settings = INI::New("config.ini");
    for (bool software : {false, true}) {
        // The setting is read at each load, so the same file is loaded once under each value.
        Application::Settings->SetString("display", "forceSoftwareTextures", software ? "true" : "false");
        // Clears earlier calls, so the later Take sees only calls made by this load.
        RecordingRenderer::Take();
        std::string log;
        Texture* texture = Load(png, &log);
        std::string error =
            "    ERROR: Image file \"" + png + "\" of size 100 x 2 is larger than maximum size of 64 x 64!\n";
        EXPECT_EQ(log.find(error) != std::string::npos, !software) << log;
        EXPECT_FALSE(Graphics::NoInternalTextures);
        if (!software) {
            EXPECT_EQ(texture, nullptr);
            // A refused picture never reaches the renderer.
            EXPECT_TRUE(RecordingRenderer::Take().empty());
            continue;
        }
        // A software texture never reaches the renderer.
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->DriverData == nullptr && RecordingRenderer::Take().empty());
        // Pixel 199 is the last pixel of 100 x 2, which is still ImageMagick's green.
        EXPECT_EQ(texture->Pixels[199], 0xFF008000u);
        Graphics::DisposeTexture(texture);
    }
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

// A header alone must not decide how much memory a load takes: images over
// the pixel limit are refused from their header, before their pixels.
TEST_F(ImageTextureTest, ImagesOverThePixelLimitAreRefusedFromTheirHeader) {
    // A 33 KB PNG of 16384 x 16384 one-bit pixels, as zlib packs rows of
    // zeros, and a GIF by ImageMagick whose header claims 65535 x 65535.
    RunPython(R"(import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
side = 16384
rows = (b'\0' + b'\0' * (side // 8)) * side
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 1, 0, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
open('huge.png', 'wb').write(png)
)");
    Make("claims.gif", "-size 20x20 xc:red");
    // A GIF's width and height are the two 16-bit values at bytes 6 to 9, so four 0xFF bytes make
    // the header claim 65535 x 65535.
    RunPython("data = bytearray(open('claims.gif', 'rb').read())\ndata[6:10] = b'\\xff\\xff\\xff\\xff'\n"
              "open('claims.gif', 'wb').write(data)\n");
    struct Case {
        std::string name;
        const char* size;
    } huge[] = {{"file://" + dir.File("huge.png"), "16384 x 16384"}, {"file://" + dir.File("claims.gif"), "65535 x 65535"}};
    for (const Case& c : huge) {
        std::string log;
        EXPECT_EQ(Load(c.name, &log), nullptr) << c.name;
        EXPECT_NE(log.find("Image file \"" + c.name + "\" of size " + c.size +
                           " is larger than the limit of 67108864 pixels!"),
                  std::string::npos)
            << log;
    }

    // The limit holds exactly, for both decoders, wherever a game sets it.
    const uint32_t limit = ImageFormat::MaxPixels;
    // With a limit of 100, 10 x 10 and 25 x 4 fit exactly, while 11 x 10 (110) and 101 x 1 (101)
    // go over.
    ImageFormat::MaxPixels = 100;
    std::string fits[] = {Make("fits.png", "-size 10x10 xc:red PNG24:"), Make("fits.gif", "-size 25x4 xc:red")};
    std::string over[] = {Make("over.png", "-size 11x10 xc:red PNG24:"), Make("over.gif", "-size 101x1 xc:red")};
    for (const std::string& name : fits) {
        std::string log;
        Texture* texture = Load(name, &log);
        EXPECT_NE(texture, nullptr) << name << ": " << log;
        Graphics::DisposeTexture(texture);
    }
    for (const std::string& name : over) {
        std::string log;
        EXPECT_EQ(Load(name, &log), nullptr) << name;
        EXPECT_NE(log.find("is larger than the limit of 100 pixels!"), std::string::npos) << log;
    }
    // Restored after each check; EXPECT does not leave the test early, so this line is always
    // reached.
    ImageFormat::MaxPixels = limit;
}

TEST_F(ImageTextureTest, ImagesCountReferencesAndReleaseTheirTexture) {
    std::string gif = Make("counted.gif", "-size 2x2 xc:red");
    Image* image = new Image(gif.c_str());
    ImageTexture::Load(*image);
    // A loaded image starts with an ID of -1 and a single reference.
    EXPECT_EQ(image->ID, -1);
    EXPECT_EQ(image->References, 1);
    EXPECT_STREQ(image->Filename, gif.c_str());
    ASSERT_NE(image->LoadedTexture, nullptr);
    uint32_t id = image->LoadedTexture->ID;
    image->AddRef();
    EXPECT_FALSE(image->TakeRef());
    // TakeRef returns false while references remain and true when it drops the last one: 2 becomes
    // 1, then 0.
    EXPECT_TRUE(image->TakeRef());
    RecordingRenderer::Take();
    delete image;
    // Deleting the image disposes its texture, the only renderer call recorded after the Take
    // above.
    EXPECT_EQ(RecordingRenderer::Take(), std::vector<std::string>{"DisposeTexture " + std::to_string(id)});

    Image missing(("file://" + dir.File("none.gif")).c_str());
    ImageTexture::Load(missing);
    // A failed load leaves no texture and leaves the reference count at 1.
    EXPECT_EQ(missing.LoadedTexture, nullptr);
    EXPECT_EQ(missing.References, 1);
}

}  // namespace
