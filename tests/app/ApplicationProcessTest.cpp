// The engine executable as a whole process: start-up, window, loop and
// shutdown, run headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineProcess.h"
#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

struct TraceLine {
    unsigned long long time;
    std::string what;
    std::string rest;
};

std::vector<TraceLine> ReadTrace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TraceLine entry;
        fields >> entry.time >> entry.what;
        std::getline(fields, entry.rest);
        lines.push_back(entry);
    }
    return lines;
}

TEST(ApplicationProcess, StartsWithoutGameDataRunsAndQuitsCleanly) {
    TempDir dir(false);
    EngineProcess engine(dir.Path(), {}, true);
    ASSERT_TRUE(engine.WaitForText("frametrace.txt", "show"));
    // Let the loop run a little: at 60 updates a second, a few frames.
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "Current Platform: Linux"));
    std::string trace;
    for (int i = 0; i < 500 && ReadTrace(engine.FileText("frametrace.txt")).size() < 8; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);

    std::string out = engine.Stdout();
    EXPECT_EQ(out.rfind("     INFO: Quern Game Engine 1.3.0-indev\n", 0), 0u) << out;
    // The memory pools report on standard output alone; the rest is the log.
    const std::string poolLine = "Successfully allocated 22 MiB for memory pools.\n";
    size_t pools = out.find(poolLine);
    ASSERT_NE(pools, std::string::npos) << out;
    EXPECT_EQ(engine.FileText("PelioMorrow.log"), out.substr(0, pools) + out.substr(pools + poolLine.size()));

    // Hidden 848x480 window, one clear and present, then shown.
    std::vector<TraceLine> events = ReadTrace(engine.FileText("frametrace.txt"));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].what, "create");
    unsigned width = 0, height = 0, flags = 0;
    sscanf(events[0].rest.c_str(), "%u %u %u", &width, &height, &flags);
    EXPECT_EQ(width, 848u);
    EXPECT_EQ(height, 480u);
    EXPECT_TRUE(flags & 0x8) << "window not created hidden";
    EXPECT_EQ(events[1].what, "swap");
    EXPECT_EQ(events[2].what, "show");
    EXPECT_EQ(events[3].what, "swap");
}

TEST(ApplicationProcess, TheLogFileIsRewrittenAtEveryStart) {
    TempDir dir(false);
    WriteWholeFile(dir.File("PelioMorrow.log"), "stale line from an earlier run\n");
    EngineProcess engine(dir.Path());
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "Current Platform"));
    engine.Signal(SIGINT);
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(engine.FileText("PelioMorrow.log").find("stale"), std::string::npos);
}

TEST(ApplicationProcess, TrackedMemoryIsReportedAtShutdownWhenTheSettingsAskForIt) {
    TempDir dir(false);
    WriteWholeFile(dir.File("config.ini"), "; developer settings\r\n[dev]\r\ntrackMemory=true\r\nlogLevel=-1\r\n");
    EngineProcess engine(dir.Path());
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "Current Platform"));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);

    std::string out = engine.Stdout();
    size_t report = out.find("  VERBOSE: Printing unfreed memory... (");
    ASSERT_NE(report, std::string::npos) << out;
    EXPECT_NE(out.find("  VERBOSE: Total: ", report), std::string::npos) << out;
}

// A game that is killed keeps in its log what it wrote up to its last
// frame, and every warning and error line at once.
TEST(ApplicationProcess, TheLogKeepsWhatWasWrittenBeforeAKill) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.File("src"));
    WriteWholeFile(dir.File("src/init.qsl"), "print \"started\";\nvar x = -\"text\";\n");
    ASSERT_EQ(RunQslc(dir.Path(), {"build", "src", "Resources"}).Status, 0);
    EngineProcess engine(dir.Path(), {}, true);
    ASSERT_TRUE(engine.WaitForText("frametrace.txt", "show"));
    // The first frame of the loop is presented after the window is shown.
    for (int i = 0; i < 500 && ReadTrace(engine.FileText("frametrace.txt")).size() < 4; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(ReadTrace(engine.FileText("frametrace.txt")).size(), 4u);
    engine.Signal(SIGKILL);
    EXPECT_EQ(engine.Wait(), -1000 - SIGKILL);

    std::string log = engine.FileText("PelioMorrow.log");
    EXPECT_EQ(log.rfind("     INFO: Quern Game Engine 1.3.0-indev\n", 0), 0u) << log;
    EXPECT_NE(log.find("     INFO: \"started\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("Current Platform: Linux"), std::string::npos) << log;
}

// A start-up script that never returns keeps the loop from its events, so a
// quit request reaches it from inside the script: SIGTERM, SIGINT (and the
// window's close, the same quit event) end the engine as usual. The second
// script fails on every pass of its loop: its report is written three times,
// then counted, and the log stays small. The third sleeps for some 24 days.
TEST(ApplicationProcess, AQuitRequestEndsAScriptThatNeverReturns) {
    const char* const scripts[] = {
        "var n = 0;\nprint \"looping\";\nwhile (true) { n = n + 1; }\n",
        "var text = \"a\";\nprint \"looping\";\nwhile (true) { var x = -text; }\n",
        "print \"looping\";\nThread.Sleep(2147483647);\n",
    };
    for (const char* script : scripts) {
        for (int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(script) + " signal " + std::to_string(signal));
            TempDir dir(false);
            std::filesystem::create_directories(dir.File("src"));
            WriteWholeFile(dir.File("src/init.qsl"), script);
            ASSERT_EQ(RunQslc(dir.Path(), {"build", "src", "Resources"}).Status, 0);
            EngineProcess engine(dir.Path());
            ASSERT_TRUE(engine.WaitForText("stdout.txt", "looping"));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            engine.Signal(signal);
            EXPECT_EQ(engine.Wait(), 0);
            std::string log = engine.FileText("PelioMorrow.log");
            EXPECT_LT(log.size(), 20000u);
            EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 200);
        }
    }
}

// A model that assimp never finishes importing holds the start-up script
// while its import is tried, for up to the trial's processor time (10 s
// for this file); a quit request ends the trial, and with it the engine.
TEST(ApplicationProcess, AQuitRequestEndsAModelsImportTrial) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.File("src"));
    std::filesystem::create_directories(dir.File("Resources/Models"));
    std::string cube = ReadWholeFile("/usr/share/assimp/models/PLY/cube.ply");
    WriteWholeFile(dir.File("Resources/Models/cut.ply"), cube.substr(0, 16));
    WriteWholeFile(dir.File("src/init.qsl"),
                   "print \"loading\";\nvar model = Resources.LoadModel(\"Models/cut.ply\", SCOPE_GAME);\n");
    ASSERT_EQ(RunQslc(dir.Path(), {"build", "src", "Resources"}).Status, 0);
    EngineProcess engine(dir.Path());
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "loading"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(5), 0);
    EXPECT_NE(engine.FileText("PelioMorrow.log").find("Couldn't import Models/cut.ply: the game is quitting"),
              std::string::npos)
        << engine.FileText("PelioMorrow.log");
}

}  // namespace
