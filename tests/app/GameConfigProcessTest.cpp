// The engine executable started on game folders: configuration from the
// Resources folder, a data pack and a modpack, and the fatal syntax errors
// of configuration files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/PackMaker.h"
#include "support/TempDir.h"

namespace {

// A scene list of one category holding two scenes, which is why every layout expects "1
// categories, 2 scenes" in the log.
const char* const SceneList = R"(<?xml version="1.0"?>
<scenes>
  <category name="Main">
    <scene name="Title" folder="Menu" fileExtension="tmx"/>
    <scene name="Level" folder="Forest"/>
  </category>
</scenes>
)";

// The long title gets " Game" added and the short title is the word itself; for
// GameConfig("Packed") the test expects the window's first title to be "Packed", not "Packed
// Game".
std::string GameConfig(const std::string& title) {
    return "<?xml version=\"1.0\"?>\n<game><gameTitle>" + title + " Game</gameTitle><shortTitle>" + title +
           "</shortTitle><startscene>Level</startscene></game>\n";
}

// Runs the engine in the folder until it shows its window, then quits it;
// returns its standard output, and the window titles it set in *titles.
std::string RunUntilShown(const std::string& folder, std::string* titles) {
    std::string titleFile = folder + "/titles.txt";
    // Set only around the engine's start so the child inherits it and later processes started from
    // this one do not trace titles.
    setenv("QUERN_TITLETRACE", titleFile.c_str(), 1);
    EngineProcess engine(folder, {}, true);
    unsetenv("QUERN_TITLETRACE");
    // Quitting only after "show" appears in frametrace.txt means the window and its title were set
    // up before SIGTERM, which must still give exit status 0.
    EXPECT_TRUE(engine.WaitForText("frametrace.txt", "show"));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);
    *titles = engine.FileText("titles.txt");
    return engine.Stdout();
}

TEST(GameConfigProcess, GameDataComesFromTheFolderThePackOrTheModpack) {
    // loose writes the Resources folder, pack writes Data.quern, modpack writes mod.quern and
    // names it in config.ini; using_ is the log line that shows which source was chosen.
    struct Layout {
        const char* name;
        bool loose, pack, modpack;
        const char* title;
        const char* using_;
    } layouts[] = {
        {"Resources folder", true, false, false, "Loose", "  WARNING: Cannot find \"Data.quern\".\n"},
        {"data pack", true, true, false, "Packed", "     INFO: Using \"Data.quern\"\n"},
        {"modpack", false, true, true, "Modded", "IMPORTANT: Using \"mod.quern\"\n"},
    };
    for (auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir(false);
        std::string ini = "[dev]\nlogLevel=-1\n";
        if (layout.loose) {
            std::filesystem::create_directories(dir.File("Resources/Game"));
            WriteWholeFile(dir.File("Resources/GameConfig.xml"), GameConfig("Loose"));
            WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"), SceneList);
        }
        // The data-pack layout also keeps the loose folder, yet expects the title "Packed", so the
        // pack's GameConfig.xml wins over the folder's.
        if (layout.pack) {
            PackEntry config{"GameConfig.xml", GameConfig("Packed"), true, true};
            PackEntry list{"Game/SceneConfig.xml", SceneList, true};
            MakePack(dir.File("Data.quern"), {config, list});
        }
        // The modpack holds only GameConfig.xml and there is no loose folder: the title "Modded"
        // must come from it while the scene list still loads from Data.quern.
        if (layout.modpack) {
            MakePack(dir.File("mod.quern"), {{"GameConfig.xml", GameConfig("Modded"), false, true}});
            ini += "[game]\nmodpacks=mod.quern\n";
        }
        WriteWholeFile(dir.File("config.ini"), ini);

        std::string titles;
        std::string out = RunUntilShown(dir.Path(), &titles);
        EXPECT_NE(out.find(layout.using_), std::string::npos) << out;
        // The same scene list loads in every layout, whichever file supplied the configuration.
        EXPECT_NE(out.find("  VERBOSE: Loaded scene list (1 categories, 2 scenes)\n"), std::string::npos) << out;
        // Only the first title the engine set is compared, up to its newline.
        EXPECT_EQ(titles.substr(0, titles.find('\n')), layout.title) << titles;
    }
}

// An empty folder: no scene list is loaded, and the window keeps the engine's own title.
TEST(GameConfigProcess, WithoutGameDataTheTitleIsTheEngines) {
    TempDir dir(false);
    std::string titles;
    std::string out = RunUntilShown(dir.Path(), &titles);
    EXPECT_EQ(out.find("Loaded scene list"), std::string::npos) << out;
    EXPECT_EQ(titles.substr(0, titles.find('\n')), "Quern Game Engine");
}

// The message names the file and the place, and nothing of the file's
// bytes follows it.
TEST(GameConfigProcess, ASyntaxErrorInAConfigurationFileEndsTheProcess) {
    // file is the path inside Resources or inside the pack; packed chooses which of the two holds
    // it.
    struct Case {
        const char* file;
        const char* text;
        bool packed;
        const char* message;
    } cases[] = {
        {"GameConfig.xml", "<game><name>X</name", false,
         "    ERROR: Syntax error in \"GameConfig.xml\" on line 1, column 20: Missing '>' after end.\n"},
        {"GameConfig.xml", "<game x=1/>", true,
         "    ERROR: Syntax error in \"GameConfig.xml\" on line 1, column 9: Invalid token for attribute value.\n"},
        {"SceneConfig.xml", "<scenes><category name=\"A\"></scenes", false,
         "    ERROR: Syntax error in \"SceneConfig.xml\" on line 1, column 36: Missing '>' after end.\n"},
        {"Game/SceneConfig.xml", "scenes", true,
         "    ERROR: Syntax error in \"Game/SceneConfig.xml\" on line 1, column 1: SXML_ERROR_XMLINVALID\n"},
        {"GameConfig.xml", "<game><!-- unterminated", false,
         "    ERROR: Syntax error in \"GameConfig.xml\" on line 1, column 24: Unterminated comment.\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TempDir dir(false);
        if (c.packed) {
            MakePack(dir.File("Data.quern"), {{c.file, c.text, true}});
        }
        else {
            std::filesystem::create_directories(dir.File("Resources/Game"));
            WriteWholeFile(dir.File("Resources/") + c.file, c.text);
        }
        EngineProcess engine(dir.Path());
        // A configuration syntax error is fatal and must give exit status 255, with no SIGTERM
        // needed.
        EXPECT_EQ(engine.Wait(), 255);
        std::string out = engine.Stdout();
        size_t at = out.find(c.message);
        ASSERT_NE(at, std::string::npos) << out;
        // Everything after the message must be empty, so the error is the last output before the
        // process ends.
        EXPECT_EQ(out.substr(at + strlen(c.message)), "") << out;
        // "Current Platform" must not appear, which shows the error stops the process before that
        // text is logged.
        EXPECT_EQ(out.find("Current Platform"), std::string::npos) << out;
    }
}

}  // namespace
