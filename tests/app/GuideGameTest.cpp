// The guide's example game (docs/example), built from its files the way
// docs/guide.md builds it (the sprite, the sprite font, the scripts) and
// played in this process as the engine runs it: its first frame shows the
// map as Tiled's tmxrasterizer draws it, the hero's sprite and the text as
// Pillow draws the font's glyphs; the arrow keys move the hero and Space
// plays the sound, counts it and leaves an echo that removes itself. And
// the guide quotes the example's files as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "media/AudioManager.h"
#include "media/ISound.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/AssetTool.h"
#include "support/GameRun.h"
#include "support/Picture.h"
#include "support/QslcProcess.h"
#include "support/SyntheticInput.h"
#include "support/TempDir.h"
#include "support/TmxRasterizer.h"

namespace {

const std::string Example = QUERN_SOURCE_DIR "/docs/example";
const std::string FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int WindowWidth = 640, WindowHeight = 480;
// Where the map places the hero, and its speed.
const int HeroX = 328, HeroY = 200, HeroSpeed = 2;
// The score panel Hero.qsl draws, and where its text starts.
const int PanelX = 8, PanelY = 8, PanelWidth = 120, PanelHeight = 28;
const uint32_t PanelColour = 0x1E2A38;
const int TextX = 16, TextY = 12;

// Pillow's drawing of a line of text on the panel: the font file at the size
// the guide makes its sprite font, one character at a time at the pen
// positions of a sprite font (rounded advances; the line begins where the
// first glyph's ink does).
Picture PanelReference(const std::string& text) {
    std::ostringstream statements;
    statements << "from PIL import ImageFont\n"
               << "font = ImageFont.truetype('" << FontFile << "', 16)\n"
               << "text = '" << text << "'\n"
               << "pen = " << TextX - PanelX << " - font.getbbox(text[0], anchor='la')[0]\n"
               << "for char in text:\n"
               << "    draw.text((pen, " << TextY - PanelY
               << "), char, font=font, fill=(255, 255, 255), anchor='la')\n"
               << "    pen += int(round(font.getlength(char)))\n";
    return PillowPicture(PanelWidth, PanelHeight, PanelColour, statements.str());
}

Entity* TheHero() {
    ObjectList* heroes = Scene::GetObjectList("Hero", false);
    return heroes->Count() == 1 ? heroes->GetNth(0) : nullptr;
}

ISound* TheBeep() {
    for (ResourceType* entry : Scene::SoundList)
        if (entry && entry->Filename == "Sounds/Beep.wav")
            return entry->AsSound;
    return nullptr;
}

class GuideGameTest : public testing::Test {
protected:
    TempDir dir;

    // The example's files, without what a local build compiled into them.
    void CopyExample() {
        std::filesystem::copy(Example, dir.Path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(dir.File("Resources/Objects"));
        std::filesystem::remove(dir.File("PelioMorrow.log"));
    }

    // The guide's build steps, in its order.
    void Build() {
        std::string committed = ReadWholeFile(dir.File("Resources/Sprites/Hero.bin"));
        ToolResult sprite =
            RunAssetTool(dir.Path(), "make-sprite.py", {"Assets/Hero.txt", "Resources/Sprites/Hero.bin"});
        ASSERT_EQ(sprite.Status, 0) << sprite.Stderr;
        EXPECT_EQ(ReadWholeFile(dir.File("Resources/Sprites/Hero.bin")), committed)
            << "docs/example's Hero.bin is not what make-sprite.py makes of Assets/Hero.txt";
        ToolResult font = RunAssetTool(dir.Path(), "make-font.py", {FontFile, "16", "Resources/Sprites/Font.bin"});
        ASSERT_EQ(font.Status, 0) << font.Stderr;
        QslcResult scripts = RunQslc(dir.Path(), {"build", "Scripts", "Resources"});
        ASSERT_EQ(scripts.Status, 0) << scripts.Stderr;
    }

    Picture Expected(const std::string& text, int heroX) {
        Picture picture = TmxRasterized(dir.File("Resources/Scenes/Field/Field.tmx"), {"Ground"}, dir.Path(), 0, 0,
                                        WindowWidth, WindowHeight);
        Picture idle = FilePicture(dir.File("Resources/Sprites/Hero.png")).Crop(0, 0, 32, 32);
        picture.Paste(idle, heroX - 16, HeroY - 16);
        picture.Paste(PanelReference(text), PanelX, PanelY);
        return picture;
    }
};

}  // namespace

TEST_F(GuideGameTest, BuildsFromTheGuidesFilesAndPlays) {
    CopyExample();
    Build();
    if (HasFatalFailure())
        return;
    {
        GameRun run;
        Picture first = run.Frame();
        EXPECT_TRUE(PicturesMatch(first, Expected("Beeps: 0", HeroX), 1));

        // Right held for 30 updates walks the hero 60 pixels; let go, it
        // stands again.
        SyntheticKeyboard::SetScancode(SDL_SCANCODE_RIGHT, true);
        for (int frame = 0; frame < 30; frame++)
            run.Frame();
        SyntheticKeyboard::SetScancode(SDL_SCANCODE_RIGHT, false);
        run.Frame();
        ASSERT_NE(TheHero(), nullptr);
        EXPECT_EQ(TheHero()->X, HeroX + 30 * HeroSpeed);

        SyntheticKeyboard::SetScancode(SDL_SCANCODE_SPACE, true);
        run.Frame();
        SyntheticKeyboard::SetScancode(SDL_SCANCODE_SPACE, false);
        ASSERT_NE(TheBeep(), nullptr);
        EXPECT_TRUE(AudioManager::AudioIsPlaying(TheBeep()));
        Picture played = run.Frame();
        EXPECT_TRUE(PicturesMatch(played, Expected("Beeps: 1", HeroX + 30 * HeroSpeed), 1));
        SyntheticKeyboard::Clear();

        // The beep leaves an echo, which plays it again in its 20th update
        // and removes itself.
        ObjectList* echoes = Scene::GetObjectList("Echo", false);
        for (int frame = 0; frame < 17; frame++)
            run.Step();
        EXPECT_EQ(echoes->Count(), 1);
        run.Step();
        EXPECT_EQ(echoes->Count(), 0);
        EXPECT_TRUE(AudioManager::AudioIsPlaying(TheBeep()));
    }
    std::string log = ReadWholeFile(dir.File("PelioMorrow.log"));
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// Every file the guide shows whole is the example's file: a fenced block
// whose preceding line names it ("`Scripts/Objects/Hero.qsl`:").
TEST(GuideText, QuotesTheExampleFilesAsTheyAre) {
    std::string guide = ReadWholeFile(QUERN_SOURCE_DIR "/docs/guide.md");
    ASSERT_FALSE(guide.empty());
    std::regex quoted("`([A-Za-z0-9_./-]+)`:\\n\\n```[a-z]*\\n([\\s\\S]*?)```\\n");
    int files = 0;
    for (std::sregex_iterator it(guide.begin(), guide.end(), quoted), end; it != end; ++it) {
        std::string path = Example + "/" + (*it)[1].str();
        SCOPED_TRACE((*it)[1].str());
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ((*it)[2].str(), ReadWholeFile(path));
        files++;
    }
    EXPECT_GT(files, 0);
}
