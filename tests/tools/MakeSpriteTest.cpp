// tools/assets/make-sprite.py: sprite files made from a sheet drawn by
// ImageMagick and a description, loaded back by the engine's sprite loader;
// descriptions the engine could not use are refused with their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/io/ResourceManager.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "support/AssetTool.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"

namespace {

// Each test gets a recording renderer and a 128 x 80 sheet of eight coloured 32 x 40 cells in
// Resources/Sprites/Hero. Resource lookup starts only after that folder is filled.
class MakeSpriteTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // Graphics::Internal is filled with the recording renderer before Init, so Init starts
        // with it.
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        std::filesystem::create_directories("Assets");
        std::filesystem::create_directories("Resources/Sprites/Hero");
        // Four 32 x 40 cells across, two down, each its own colour.
        Magick(
            "-size 32x40 xc:red xc:lime xc:blue xc:yellow +append \\( -size 32x40 xc:cyan xc:magenta "
            "xc:white xc:black +append \\) -append PNG32:Resources/Sprites/Hero/Hero.png");
        // Whatever ResourceManager::Init logs is captured and dropped.
        CaptureOutput();
        ResourceManager::Init(nullptr);
        CapturedOutput();
    }
    void TearDown() override {
        Graphics::Dispose();
        ResourceManager::Dispose();
        LogFixture::TearDown();
    }
    // Each call overwrites Assets/Hero.txt and runs the tool from the test folder. The default
    // output is the file the loader reads as Sprites/Hero/Hero.bin.
    ToolResult Make(const std::string& description, const std::string& out = "Resources/Sprites/Hero/Hero.bin") {
        WriteWholeFile("Assets/Hero.txt", description);
        return RunAssetTool(dir.Path(), "make-sprite.py", {"Assets/Hero.txt", out});
    }
};

// Boxes holds four numbers per hitbox, in description order.
struct FrameCase {
    int X, Y, Width, Height, OffsetX, OffsetY, Duration, ID;
    std::vector<int32_t> Boxes;
};

// The frame count is asserted first, so the loop never indexes past either vector. SheetNumber
// must be 0 because there is one sheet.
void ExpectFrames(const Animation& animation, const std::vector<FrameCase>& frames) {
    ASSERT_EQ(animation.Frames.size(), frames.size()) << animation.Name;
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(std::string(animation.Name) + " frame " + std::to_string(i));
        const AnimFrame& got = animation.Frames[i];
        const FrameCase& want = frames[i];
        EXPECT_EQ(got.SheetNumber, 0);
        EXPECT_EQ(got.X, want.X);
        EXPECT_EQ(got.Y, want.Y);
        EXPECT_EQ(got.Width, want.Width);
        EXPECT_EQ(got.Height, want.Height);
        EXPECT_EQ(got.OffsetX, want.OffsetX);
        EXPECT_EQ(got.OffsetY, want.OffsetY);
        EXPECT_EQ(got.Duration, want.Duration);
        EXPECT_EQ(got.ID, want.ID);
        // The boxes are copied out BoxCount * 4 values long, so a wrong box count shows up as a
        // length mismatch.
        EXPECT_EQ(std::vector<int32_t>(got.Boxes, got.Boxes + got.BoxCount * 4), want.Boxes);
    }
}

}  // namespace

TEST_F(MakeSpriteTest, TheEngineLoadsTheAnimationsFramesAndHitboxesDescribed) {
    ToolResult made = Make(
        "# The hero, 32 x 40 cells.\n"
        "sheet ../Resources/Sprites/Hero/Hero.png\n"
        "grid 32 40\n"
        "hitbox -10 -20 10 20   # the body\n"
        "hitbox -4 -20 4 -12\n"
        "\n"
        "animation Idle duration 30\n"
        "frames 0 1\n"
        "animation Walk loop 1 speed 2\n"
        "frames 2-4 7-6\n"
        "animation Jump duration 60\n"
        "origin 0 40\n"
        "hitbox 1 2 3 4\n"
        "hitbox 5 6 7 8\n"
        "frame 64 40 16 20 id 3\n"
        "frame 5 duration -1\n");
    ASSERT_EQ(made.Status, 0) << made.Stderr;
    // 9 frames: 2 in Idle, 5 in Walk and 2 in Jump, where 2-4 gives cells 2, 3, 4 and 7-6 gives 7,
    // 6.
    EXPECT_EQ(made.Stdout, "Wrote Resources/Sprites/Hero/Hero.bin: 3 animations, 9 frames, sheet ./Hero.png\n");

    CaptureOutput();
    ISprite sprite("Sprites/Hero/Hero.bin");
    std::string log = CapturedOutput();
    ASSERT_FALSE(sprite.LoadFailed) << log;
    EXPECT_EQ(sprite.SpritesheetFilenames, std::vector<std::string>{"Sprites/Hero/Hero.png"});
    ASSERT_EQ(sprite.Spritesheets.size(), 1u);
    // Four 32-pixel cells across make the sheet 128 wide.
    EXPECT_EQ(sprite.Spritesheets[0]->Width, 128u);
    EXPECT_EQ(sprite.CollisionBoxCount, 2);
    EXPECT_EQ(sprite.FrameCount, 9);
    ASSERT_EQ(sprite.Animations.size(), 3u);

    // The two top-level hitboxes apply to Idle and Walk, which name none of their own.
    const std::vector<int32_t> body = {-10, -20, 10, 20, -4, -20, 4, -12};
    const Animation& idle = sprite.Animations[0];
    EXPECT_STREQ(idle.Name, "Idle");
    // Idle's line gives no speed or loop, so the loader reports speed 1 and loop frame 0.
    EXPECT_EQ(idle.AnimationSpeed, 1);
    EXPECT_EQ(idle.FrameToLoop, 0);
    // Cells are numbered across, then down, so cell 1 is at (32, 0). The offset is minus half the
    // cell, (-16, -20), and duration 30 comes from the animation line.
    ExpectFrames(idle, {{0, 0, 32, 40, -16, -20, 30, 0, body}, {32, 0, 32, 40, -16, -20, 30, 0, body}});
    const Animation& walk = sprite.Animations[1];
    EXPECT_STREQ(walk.Name, "Walk");
    EXPECT_EQ(walk.AnimationSpeed, 2);
    EXPECT_EQ(walk.FrameToLoop, 1);
    // Cell 4 starts the second row at (0, 40), and cell 7 is at (96, 40). With no duration on
    // Walk's line, each frame gets 8.
    ExpectFrames(walk, {{64, 0, 32, 40, -16, -20, 8, 0, body},
                        {96, 0, 32, 40, -16, -20, 8, 0, body},
                        {0, 40, 32, 40, -16, -20, 8, 0, body},
                        {96, 40, 32, 40, -16, -20, 8, 0, body},
                        {64, 40, 32, 40, -16, -20, 8, 0, body}});
    // Its own origin and hitboxes, for its frames only.
    const std::vector<int32_t> own = {1, 2, 3, 4, 5, 6, 7, 8};
    // origin 0 40 gives offsets 0 and -40. The explicit rectangle keeps its id 3, and cell 5 at
    // (32, 40) keeps duration -1 instead of the animation's 60.
    ExpectFrames(sprite.Animations[2],
                 {{64, 40, 16, 20, 0, -40, 60, 3, own}, {32, 40, 32, 40, 0, -40, -1, 0, own}});
    EXPECT_EQ(sprite.FindAnimation("Jump"), 2);
}

TEST_F(MakeSpriteTest, DescriptionsTheEngineCouldNotUseAreRefused) {
    struct Refusal {
        std::string Description;
        std::string Out;
        std::string Error;
    };
    const std::string sheet = "sheet ../Resources/Sprites/Hero/Hero.png\n";
    // Cases append their lines after body's three lines, so the faulty line they report is 4 or 5.
    const std::string body = sheet + "grid 32 40\nanimation Idle\n";
    // Each case gives a description, an output path (empty for the default) and part of the
    // expected error. The cell case has 8 cells, numbered 0 to 7, so cell 8 is off the sheet.
    const Refusal refusals[] = {
        {"animation Idle\n", "", "Assets/Hero.txt: no sheet line names the sprite sheet"},
        {"grid 32 40\nanimation Idle\nframes 0\n", "", "Assets/Hero.txt:3: the sheet line comes before the frames"},
        {sheet + "grid 32 40\n", "", "Assets/Hero.txt: no animation is described"},
        {body + "frames 8\n", "", "Assets/Hero.txt:4: cell 8 is not on the sheet (8 cells of 32 by 40)"},
        {sheet + "animation Idle\nframes 0\n", "",
         "Assets/Hero.txt:3: frames by cell number need a grid line first"},
        {sheet + "grid 32 40\nframes 0\n", "", "Assets/Hero.txt:3: frames comes after an animation line"},
        {body + "frame 100 0 32 40\n", "",
         "Assets/Hero.txt:4: the rectangle 100 0 32 40 is not on the 128 by 80 sheet"},
        {body + "frames 0\nanimation Walk\nhitbox 0 0 1 1\nframes 1\n", "",
         "Assets/Hero.txt: every frame must have the same number of hitboxes (found 0, 1)"},
        {sheet + "grid 32 40\nanimation Idle loop 2\nframes 0 1\n", "",
         "Assets/Hero.txt: animation \"Idle\" loops to frame 2 of its 2"},
        {sheet + "grid 32 40\nanimation Idle\nanimation Walk\nframes 0\n", "",
         "Assets/Hero.txt: animation \"Idle\" has no frames"},
        {body + "frame 0 duration 40000\n", "",
         "frame duration 40000 does not fit the sprite file (-32768 to 32767)"},
        {body + "frames 0\nscale 2\n", "", "Assets/Hero.txt:5: unknown line \"scale\""},
        {body + "frames 0\n", "Resources/Sprites/Hero/Big/Hero.bin",
         "the sheet Assets/../Resources/Sprites/Hero/Hero.png must lie in the sprite file's folder "
         "Resources/Sprites/Hero/Big or below it"},
        {"sheet Hero.txt\n", "", "the sheet Assets/Hero.txt is not a PNG or GIF image"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.Description);
        // The default output is removed before each case, so the last check shows the refused run
        // wrote nothing.
        std::filesystem::remove("Resources/Sprites/Hero/Hero.bin");
        ToolResult made = refusal.Out.empty() ? Make(refusal.Description) : Make(refusal.Description, refusal.Out);
        EXPECT_EQ(made.Status, 1);
        // Every error starts with "make-sprite: ", and the case's text may appear anywhere after
        // it.
        EXPECT_EQ(made.Stderr.rfind("make-sprite: ", 0), 0u) << made.Stderr;
        EXPECT_NE(made.Stderr.find(refusal.Error), std::string::npos) << made.Stderr;
        EXPECT_FALSE(std::filesystem::exists("Resources/Sprites/Hero/Hero.bin"));
    }
}
