// tools/assets/make-font.py: a sprite font made from a font file and loaded
// by the engine's sprite loader: one frame per character code in animation
// 0, advances in the frames' ids, the line's metrics in the animation. (The
// guide's game test draws text with one and compares it with Pillow.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/io/ResourceManager.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "support/AssetTool.h"
#include "support/LogFixture.h"
#include "support/Picture.h"
#include "support/RecordingRenderer.h"

namespace {

// DejaVu Sans Mono at 20 pixels: every character advances 12 (12.05), the
// line is 19 above the baseline and 5 below.
const char* const MonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class MakeFontTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        std::filesystem::create_directories("Resources/Sprites");
        CaptureOutput();
        ResourceManager::Init(nullptr);
        CapturedOutput();
    }
    void TearDown() override {
        Graphics::Dispose();
        ResourceManager::Dispose();
        LogFixture::TearDown();
    }
};

}  // namespace

TEST_F(MakeFontTest, TheEngineLoadsAGlyphForEveryCharacterCode) {
    ToolResult made = RunAssetTool(dir.Path(), "make-font.py",
                                   {MonoFont, "20", "Resources/Sprites/Mono.bin", "--colour", "FF8000"});
    ASSERT_EQ(made.Status, 0) << made.Stderr;
    EXPECT_EQ(made.Stdout,
              "Wrote Resources/Sprites/Mono.bin and Resources/Sprites/Mono.png: line height 24, baseline 19\n");

    CaptureOutput();
    ISprite font("Sprites/Mono.bin");
    std::string log = CapturedOutput();
    ASSERT_FALSE(font.LoadFailed) << log;
    EXPECT_EQ(font.SpritesheetFilenames, std::vector<std::string>{"Sprites/Mono.png"});
    ASSERT_EQ(font.Animations.size(), 1u);
    const Animation& glyphs = font.Animations[0];
    EXPECT_EQ(glyphs.AnimationSpeed, 19) << "the baseline";
    EXPECT_EQ(glyphs.FrameToLoop, 24) << "the line height";
    ASSERT_EQ(glyphs.Frames.size(), 128u);
    for (int code = 0; code < 128; code++) {
        SCOPED_TRACE(code);
        const AnimFrame& glyph = glyphs.Frames[(size_t)code];
        bool printable = code >= 32 && code <= 126;
        EXPECT_EQ(glyph.ID, printable ? 12 : 0);
        // Glyphs hang from the top of the line: none reaches above it.
        EXPECT_GE(glyph.OffsetY, 0);
        EXPECT_LE(glyph.OffsetY + glyph.Height, 24);
    }
    // 'g' reaches below the baseline; '_' lies on it; ' ' has no ink.
    EXPECT_GT(glyphs.Frames['g'].OffsetY + glyphs.Frames['g'].Height, 19);
    EXPECT_EQ(glyphs.Frames[' '].Width, 1);

    // The ink is the colour asked for; only its coverage varies.
    Picture sheet = FilePicture("Resources/Sprites/Mono.png");
    int inked = 0;
    for (uint32_t pixel : sheet.Pixels) {
        if (pixel >> 24 == 0)
            continue;
        EXPECT_EQ(pixel & 0xFFFFFF, 0xFF8000u);
        inked++;
    }
    EXPECT_GT(inked, 0);
}

TEST_F(MakeFontTest, FontsAndColoursItCannotUseAreRefused) {
    WriteWholeFile("notes.txt", "not a font");
    const struct {
        std::vector<std::string> Args;
        int Status;
        const char* Error;
    } refusals[] = {
        {{"notes.txt", "16", "Font.bin"}, 1, "make-font: cannot read the font notes.txt"},
        {{MonoFont, "16", "Font.bin", "--colour", "orange"}, 1, "make-font: --colour takes six hexadecimal digits"},
        {{MonoFont, "0", "Font.bin"}, 2, "usage: make-font.py FONT SIZE OUT.bin"},
        {{MonoFont, "300", "Font.bin"}, 1, "make-font: a line of 350 pixels is taller than a sprite font's 255"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.Error);
        ToolResult made = RunAssetTool(dir.Path(), "make-font.py", refusal.Args);
        EXPECT_EQ(made.Status, refusal.Status);
        EXPECT_EQ(made.Stderr.rfind(refusal.Error, 0), 0u) << made.Stderr;
        EXPECT_FALSE(std::filesystem::exists("Font.bin"));
    }
}
