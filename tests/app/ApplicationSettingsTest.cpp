// The settings file and GameConfig.xml as start-up applies them, with the
// game data in Resources/ or in a data pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Application.h"
#include "core/input/InputManager.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "media/AudioManager.h"
#include "media/ImageFormat.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "script/ScriptManager.h"
#include "support/LogFixture.h"
#include "support/PackMaker.h"
#include "support/PythonTool.h"

namespace {

class ApplicationSettingsTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        std::filesystem::create_directories("Resources/Game");
        InputManager::InitStringLookup();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);  // SDL's key map
    }
    void TearDown() override {
        SceneInfo::Dispose();
        ResourceManager::Dispose();
        if (Application::Settings)
            Application::Settings->Dispose();
        Application::Settings = nullptr;
        LogFixture::TearDown();
        SDL_Quit();
    }

    void GameConfig(const std::string& body) {
        WriteWholeFile("Resources/GameConfig.xml", "<?xml version=\"1.0\"?>\n<game>" + body + "</game>\n");
    }

    // The configuration steps of start-up, in their order; returns the log.
    std::string StartUp() {
        CaptureOutput();
        Application::InitSettings("config.ini");
        ResourceManager::Init(nullptr);
        Application::TargetFPS = 60;
        Application::FrameTimeDesired = 1000.0 / 60.0;
        Application::StartingScene[0] = '\0';
        Application::GameConfig = nullptr;
        if (ResourceManager::ResourceExists("GameConfig.xml"))
            Application::LoadGameConfig();
        Application::LoadGameInfo();
        Application::LoadSceneInfo();
        Application::LoadAudioSettings();
        Application::LoadKeyBinds();
        Application::DisposeGameConfig();
        return CapturedOutput();
    }
};

TEST_F(ApplicationSettingsTest, WithoutAnyConfigurationTheDefaultsHold) {
    std::string log = StartUp();
    EXPECT_STREQ(Application::GameTitle, "Quern Game Engine");
    EXPECT_STREQ(Application::GameTitleShort, "Quern Game Engine");
    EXPECT_STREQ(Application::GameVersion, "1.0");
    EXPECT_STREQ(Application::GameDescription, "Grist for the mill");
    EXPECT_EQ(Application::TargetFPS, 60);
    EXPECT_FALSE(Graphics::VsyncEnabled);
    EXPECT_EQ(Application::MasterVolume, 100);
    EXPECT_EQ(Application::StartingScene[0], '\0');
    EXPECT_EQ(log.find("Loaded scene list"), std::string::npos);

    const int defaults[NUM_KEYBINDS] = {Key_F4, Key_F1, Key_F6, Key_F5, Key_F3, Key_F2,
                                        Key_BACKSPACE, Key_F9, Key_F10, Key_F7, Key_F8, Key_ESCAPE};
    for (int slot = 0; slot < NUM_KEYBINDS; slot++)
        EXPECT_EQ(Application::GetKeyBind(slot), defaults[slot]) << "slot " << slot;
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_DevQuit), SDLK_ESCAPE);
}

TEST_F(ApplicationSettingsTest, FrameRatesAreClampedAndBadNumbersIgnored) {
    struct Case {
        const char* element;
        int fps;
        double frameTime;
    } cases[] = {
        {"<framerate>30</framerate>", 30, 1000.0 / 30},
        {"<framerate>0</framerate>", 1, 1000.0},
        {"<framerate>-5</framerate>", 1, 1000.0},
        {"<framerate>500</framerate>", 240, 4.166666666666667},
        {"<framerate>60fps</framerate>", 60, 1000.0 / 60},
        {"<framerate>99999999999</framerate>", 60, 1000.0 / 60},
        // An empty element reads as the empty text, whose number is 0.
        {"<framerate/>", 1, 1000.0},
        {"", 60, 1000.0 / 60},
    };
    for (auto& c : cases) {
        GameConfig(std::string("<engine>") + c.element + "</engine>");
        StartUp();
        EXPECT_EQ(Application::TargetFPS, c.fps) << c.element;
        EXPECT_DOUBLE_EQ(Application::FrameTimeDesired, c.frameTime) << c.element;
    }
}

TEST_F(ApplicationSettingsTest, EngineSwitchesDisplayAndAudio) {
    GameConfig(R"(
        <engine><allowCmdLineSceneLoad>truex</allowCmdLineSceneLoad><loadAllClasses>True</loadAllClasses>
          <useSoftwareRenderer>true</useSoftwareRenderer><enablePaletteUsage/></engine>
        <display><width>1280</width><height>-3</height></display>
        <audio volume="150"><music volume="40"/><sound volume="loud"/></audio>)");
    WriteWholeFile("config.ini", "[audio]\nsoundVolume=-20\n");
    StartUp();
    EXPECT_TRUE(Application::AllowCmdLineSceneLoad);
    EXPECT_FALSE(ScriptManager::LoadAllClasses);
    EXPECT_TRUE(Graphics::UseSoftwareRenderer);
    EXPECT_FALSE(Graphics::UsePalettes);
    EXPECT_EQ(Application::WindowWidth, 1280);
    EXPECT_EQ(Application::WindowHeight, -3);
    // A config.ini with no vsync key leaves vsync on.
    EXPECT_TRUE(Graphics::VsyncEnabled);

    EXPECT_EQ(Application::MasterVolume, 100);
    EXPECT_EQ(Application::MusicVolume, 40);
    EXPECT_EQ(Application::SoundVolume, 0);
    EXPECT_FLOAT_EQ(AudioManager::MusicVolume, 0.4f);

    // Keys the settings lacked now hold the values in force, and saving
    // writes them.
    int volume = -1;
    EXPECT_TRUE(Application::Settings->GetInteger("audio", "masterVolume", &volume));
    EXPECT_EQ(volume, 100);
    EXPECT_TRUE(Application::Settings->GetInteger("audio", "musicVolume", &volume));
    EXPECT_EQ(volume, 40);
    Application::SaveSettings();
    std::string saved = ReadWholeFile("config.ini");
    EXPECT_NE(saved.find("masterVolume = 100"), std::string::npos) << saved;
    EXPECT_NE(saved.find("soundVolume = -20"), std::string::npos) << saved;
}

// The limits on what a game's data may ask of memory: a game raises them;
// what is not a positive number leaves them.
TEST_F(ApplicationSettingsTest, AGameSetsTheLimitsOfItsData) {
    const uint32_t pixels = ImageFormat::MaxPixels, entities = Scene::MaxFileEntities;
    struct Case {
        const char* elements;
        uint32_t pixels, entities;
    } cases[] = {
        {"<maxImagePixels>300000000</maxImagePixels><maxSceneEntities>100000</maxSceneEntities>", 300000000u,
         100000u},
        {"<maxImagePixels>0</maxImagePixels><maxSceneEntities>-1</maxSceneEntities>", pixels, entities},
        {"<maxImagePixels>lots</maxImagePixels><maxSceneEntities>99999999999</maxSceneEntities>", pixels, entities},
        {"<maxSceneEntities>10</maxSceneEntities>", pixels, 10u},
        {"", pixels, entities},
    };
    for (const Case& c : cases) {
        ImageFormat::MaxPixels = pixels;
        Scene::MaxFileEntities = entities;
        GameConfig(std::string("<engine>") + c.elements + "</engine>");
        StartUp();
        EXPECT_EQ(ImageFormat::MaxPixels, c.pixels) << c.elements;
        EXPECT_EQ(Scene::MaxFileEntities, c.entities) << c.elements;
    }
    ImageFormat::MaxPixels = pixels;
    Scene::MaxFileEntities = entities;
}

TEST_F(ApplicationSettingsTest, KeyBindsComeFromGameConfigThenTheSettings) {
    GameConfig("<keys><fullscreen>F11</fullscreen><devQuit>Q</devQuit><devStepFrame/></keys>");
    WriteWholeFile("config.ini", "[keys]\ndevQuit=F12\ndevRecompile=NOPE\n");
    StartUp();
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), SDLK_F11);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_DevQuit), Key_F12);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_DevRecompile), -1);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_DevRecompile), 0);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_DevStepFrame), Key_F10);
}

TEST_F(ApplicationSettingsTest, TitlesVersionAndDescription) {
    std::string longText(300, 'v');
    struct Case {
        std::string body;
        const char* title;
        const char* shortTitle;
        std::string version;
        const char* description;
    } cases[] = {
        {"<name>Named</name><shortTitle>N</shortTitle><description>About</description>", "Named", "N", "1.0",
         "About"},
        {"<gameTitle>Titled</gameTitle><name>Named</name><version>0.9</version>", "Titled", "Titled", "0.9",
         "Grist for the mill"},
        {"<version><major>2</major><minor>1</minor><prerelease>beta</prerelease></version>", "Quern Game Engine",
         "Quern Game Engine", "2.1", "Grist for the mill"},
        {"<version><major>2</major><minor>1</minor><patch>3</patch><prerelease>beta</prerelease></version>",
         "Quern Game Engine", "Quern Game Engine", "2.1.3-beta", "Grist for the mill"},
        {"<version><minor>1</minor><patch>3</patch></version>", "Quern Game Engine", "Quern Game Engine", "1.0",
         "Grist for the mill"},
        {"<version/><gameTitle/>", "", "", "1.0", "Grist for the mill"},
        {"<version>" + longText + "</version>", "Quern Game Engine", "Quern Game Engine", longText.substr(0, 255),
         "Grist for the mill"},
        {"<version><major>" + longText + "</major><minor>" + longText + "</minor></version>", "Quern Game Engine",
         "Quern Game Engine", longText.substr(0, 255), "Grist for the mill"},
    };
    for (auto& c : cases) {
        GameConfig(c.body);
        StartUp();
        EXPECT_STREQ(Application::GameTitle, c.title) << c.body;
        EXPECT_STREQ(Application::GameTitleShort, c.shortTitle) << c.body;
        EXPECT_EQ(Application::GameVersion, c.version) << c.body;
        EXPECT_STREQ(Application::GameDescription, c.description) << c.body;
    }
}

// ---- scene list -------------------------------------------------------------------

const char* const SceneList = R"(<?xml version="1.0"?>
<scenes>
  <category name="Menu"><scene name="Title" folder="Menu" fileExtension="tmx"/></category>
  <category name="Levels">
    <scene name="L1" folder="Forest" type="bin"/>
    <scene name="L2" folder="Forest" type="bin" spriteFolder="ForestSprites"/>
  </category>
</scenes>
)";

TEST_F(ApplicationSettingsTest, TheStartSceneComesFromTheListPosition) {
    WriteWholeFile("Resources/Game/SceneConfig.xml", SceneList);
    WriteWholeFile("Resources/SceneConfig.xml", "<scenes><category name=\"Unused\"/></scenes>");
    WriteWholeFile("config.ini", "[dev]\nlogLevel=-1\n");
    GameConfig("<activeCategory>Levels</activeCategory><startSceneNum>1</startSceneNum>");
    std::string log = StartUp();
    EXPECT_NE(log.find("  VERBOSE: Loaded scene list (2 categories, 3 scenes)\n"), std::string::npos) << log;
    EXPECT_EQ(Scene::ActiveCategory, 1);
    EXPECT_EQ(Scene::CurrentSceneInList, 1);
    EXPECT_STREQ(Application::StartingScene, "Stages/Forest/Scene2.bin");
    EXPECT_STREQ(Scene::CurrentID, "2");
    EXPECT_STREQ(Scene::CurrentCategory, "Levels");
    EXPECT_STREQ(Scene::CurrentResourceFolder, "ForestSprites");
}

TEST_F(ApplicationSettingsTest, AStartSceneElementNamesTheFileAndSelectsItsEntry) {
    WriteWholeFile("Resources/SceneConfig.xml", SceneList);
    GameConfig("<activeCategory>1</activeCategory><startscene>L2</startscene>");
    StartUp();
    EXPECT_EQ(Scene::ActiveCategory, 1);
    EXPECT_EQ(Scene::CurrentSceneInList, 1);
    EXPECT_STREQ(Application::StartingScene, "L2");
    // The scene's copy of the entry is taken only when the list names the file.
    EXPECT_STREQ(Scene::CurrentID, "");
}

TEST_F(ApplicationSettingsTest, WithoutGameConfigTheFirstEntryStartsAndBadPositionsAreIgnored) {
    WriteWholeFile("Resources/SceneConfig.xml", SceneList);
    StartUp();
    EXPECT_STREQ(Application::StartingScene, "Scenes/Menu/Title.tmx");
    SceneInfo::Dispose();

    GameConfig("<activeCategory>Nowhere</activeCategory><startSceneNum>7</startSceneNum><startscene/>");
    StartUp();
    EXPECT_EQ(Scene::ActiveCategory, 0);
    EXPECT_EQ(Scene::CurrentSceneInList, 0);
    EXPECT_STREQ(Application::StartingScene, "Scenes/Menu/Title.tmx");
}

// A start position that selects nothing falls back to the first category
// or entry, and the log names the file, the line, the setting and its
// value.
TEST_F(ApplicationSettingsTest, StartPositionsThatSelectNothingAreNamedInTheLog) {
    WriteWholeFile("Resources/SceneConfig.xml", SceneList);
    const std::string place = "In \"GameConfig.xml\" on line ";
    struct Case {
        const char* body;
        int category, entry;
        const char* scene;
        std::string warning;
    } cases[] = {
        {"<activeCategory>2</activeCategory>", 0, 0, "Scenes/Menu/Title.tmx",
         place + "2: activeCategory 2 is not a category of the scene list (it has 2); using the first"},
        {"<activeCategory>-1</activeCategory>\n\n<startSceneNum>1</startSceneNum>", 0, 0, "Scenes/Menu/Title.tmx",
         place + "2: activeCategory -1 is not a category of the scene list (it has 2); using the first\n" +
             "  WARNING: " + place +
             "4: startSceneNum 1 is not a scene of category \"Menu\" (it has 1); using the first"},
        {"\n<activeCategory>levels</activeCategory>", 0, 0, "Scenes/Menu/Title.tmx",
         place + "3: activeCategory \"levels\" names no category of the scene list; using the first"},
        {"<activeCategory>Levels</activeCategory>\n<startSceneNum>2</startSceneNum>", 1, 0,
         "Stages/Forest/Scene1.bin",
         place + "3: startSceneNum 2 is not a scene of category \"Levels\" (it has 2); using the first"},
        {"<activeCategory>1</activeCategory><startSceneNum>1</startSceneNum>", 1, 1, "Stages/Forest/Scene2.bin",
         ""},
        {"<activeCategory/><startSceneNum>0</startSceneNum>", 0, 0, "Scenes/Menu/Title.tmx", ""},
    };
    for (auto& c : cases) {
        GameConfig(c.body);
        std::string log = StartUp();
        log.erase(0, log.find('\n') + 1);  // that there is no data pack
        EXPECT_EQ(Scene::ActiveCategory, c.category) << c.body;
        EXPECT_EQ(Scene::CurrentSceneInList, c.entry) << c.body;
        EXPECT_STREQ(Application::StartingScene, c.scene) << c.body;
        EXPECT_EQ(log, c.warning.empty() ? "" : "  WARNING: " + c.warning + "\n") << c.body;
        SceneInfo::Dispose();
    }
}

TEST_F(ApplicationSettingsTest, GameDataIsReadFromThePack) {
    MakePack("Data.quern", {{"GameConfig.xml", "<game><gameTitle>Packed</gameTitle></game>", true, true},
                            {"Game/SceneConfig.xml", SceneList, true}});
    StartUp();
    EXPECT_STREQ(Application::GameTitle, "Packed");
    EXPECT_STREQ(Application::StartingScene, "Scenes/Menu/Title.tmx");
}

// ---- damaged configuration files ---------------------------------------------------

// Reads the configuration in a child process whose log goes to standard
// error, where the death test reads it.
void StartUpLoggingToStderr() {
    LogToStderr();
    ResourceManager::Init(nullptr);
    Application::InitSettings("config.ini");
    if (ResourceManager::ResourceExists("GameConfig.xml"))
        Application::LoadGameConfig();
    Application::LoadSceneInfo();
}

// A configuration file the parser cannot read still ends the game, with one
// line naming the file and the place, and nothing of its bytes.
TEST(ApplicationSettingsDeathTest, ADamagedConfigurationFileIsNamedWithThePlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The demo's scene list, saved compressed.
    std::string list = std::string(QUERN_SOURCE_DIR) + "/demo/Resources/Game/SceneConfig.xml";
    std::string gzipped =
        RunPython("import gzip, sys\ndata = open('" + list + "', 'rb').read()\n"
                  "sys.stdout.buffer.write(gzip.compress(data, mtime=0))\n");
    ASSERT_GT(gzipped.size(), 10u);
    struct Case {
        const char* file;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"GameConfig.xml", "", "line 1, column 1: SXML_ERROR_XMLINVALID"},
        {"GameConfig.xml", "<game>\n  <engine>\n    <framerate value=60/>",
         "line 3, column 22: Invalid token for attribute value\\."},
        {"Game/SceneConfig.xml", gzipped, "line 1, column 4: SXML_ERROR_XMLINVALID"},
    };
    for (auto& c : cases) {
        TempDir dir;
        std::filesystem::create_directories("Resources/Game");
        WriteWholeFile(std::string("Resources/") + c.file, c.bytes);
        EXPECT_EXIT(StartUpLoggingToStderr(), testing::ExitedWithCode(255),
                    std::string("(^|\n)    ERROR: Syntax error in \"") + c.file + "\" on " + c.error + "\n$")
            << c.file;
    }
}

// ---- settings files ---------------------------------------------------------------

TEST_F(ApplicationSettingsTest, SettingsFilesLoadReloadAndSave) {
    WriteWholeFile("config.ini", "[audio]\nmasterVolume=50\n");
    WriteWholeFile("other.ini", "[audio]\nmasterVolume=20\n[keys]\nfullscreen=F11\n");
    StartUp();
    EXPECT_EQ(Application::MasterVolume, 50);

    EXPECT_FALSE(Application::LoadSettings("missing.ini"));
    EXPECT_STREQ(Application::SettingsFile, "config.ini");
    Application::ReloadSettings("missing.ini");
    EXPECT_EQ(Application::MasterVolume, 50);

    EXPECT_TRUE(Application::LoadSettings("other.ini"));
    EXPECT_STREQ(Application::SettingsFile, "other.ini");
    EXPECT_EQ(Application::MasterVolume, 50);  // loaded, not applied
    Application::ReloadSettings("config.ini");
    EXPECT_EQ(Application::MasterVolume, 50);
    Application::ReloadSettings("other.ini");
    EXPECT_EQ(Application::MasterVolume, 20);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);

    WriteWholeFile("other.ini", "[audio]\nmasterVolume=30\n");
    Application::ReloadSettings();
    EXPECT_EQ(Application::MasterVolume, 30);

    Application::SaveSettings("copy.ini");
    EXPECT_NE(ReadWholeFile("copy.ini").find("masterVolume = 30"), std::string::npos);
    Application::SetSettingsFilename("renamed.ini");
    Application::SaveSettings();
    EXPECT_NE(ReadWholeFile("renamed.ini").find("masterVolume = 30"), std::string::npos);
    EXPECT_STREQ(Application::SettingsFile, "renamed.ini");
}

}  // namespace
