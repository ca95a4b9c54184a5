#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "support/LogFixture.h"

namespace {

class LogTest : public LogFixture {};

TEST_F(LogTest, LinesCarryTheirLevelPrefixOnConsoleAndFile) {
    CaptureOutput();
    Log::Print(LOG_VERBOSE, "v%d", 1);
    Log::Print(LOG_INFO, "i");
    Log::Print(LOG_WARN, "w");
    Log::Print(LOG_ERROR, "e");
    Log::Print(LOG_IMPORTANT, "x");
    std::string console = CapturedOutput();
    const char* expected =
        "  VERBOSE: v1\n"
        "     INFO: i\n"
        "  WARNING: w\n"
        "    ERROR: e\n"
        "IMPORTANT: x\n";
    EXPECT_EQ(console, expected);
    EXPECT_EQ(LogFileText(), expected);
}

// Warning, error and important lines reach the file as they are written,
// the others once the file is flushed (the main loop does so every frame).
TEST_F(LogTest, WarningsAndErrorsReachTheFileAtOnce) {
    const std::string path = dir.File(Log::LogFilename);
    const struct {
        int Level;
        const char* Line;
    } lines[] = {
        {LOG_WARN, "  WARNING: w\n"},
        {LOG_ERROR, "    ERROR: e\n"},
        {LOG_IMPORTANT, "IMPORTANT: x\n"},
    };
    std::string expected;
    for (const auto& line : lines) {
        Log::Print(line.Level, "%c", line.Line[11]);
        expected += line.Line;
        EXPECT_EQ(ReadWholeFile(path), expected);
    }
    Log::Print(LOG_INFO, "i");
    Log::Flush();
    EXPECT_EQ(ReadWholeFile(path), expected + "     INFO: i\n");
}

TEST_F(LogTest, LevelFiltersLowerLinesAndEmptyMessagesPrintNothing) {
    Log::SetLogLevel(2);
    CaptureOutput();
    Log::Print(LOG_VERBOSE, "dropped");
    Log::Print(LOG_WARN, "dropped");
    Log::Print(LOG_ERROR, "%s", "");
    Log::Print(LOG_ERROR, "kept");
    Log::Print(LOG_IMPORTANT, "kept too");
    EXPECT_EQ(CapturedOutput(), "    ERROR: kept\nIMPORTANT: kept too\n");
}

TEST_F(LogTest, LongMessagesArePrintedWhole) {
    std::string message(5000, 'q');
    Log::Print(LOG_INFO, "%s", message.c_str());
    EXPECT_EQ(LogFileText(), "     INFO: " + message + "\n");
}

TEST_F(LogTest, InitRewritesTheFileAndPrintSimpleAddsNothing) {
    Log::Print(LOG_INFO, "first run");
    Log::Close();
    Log::Initialized = false;
    Log::Init();
    CaptureOutput();
    Log::PrintSimple("abc");
    EXPECT_EQ(CapturedOutput(), "abc");
    EXPECT_EQ(LogFileText(), "abc");
}

TEST(LogBeforeInit, PrintIsSilentButPrintSimpleWorks) {
    Log::Close();
    Log::Initialized = false;
    OutputCapture console;
    Log::Print(LOG_IMPORTANT, "too early");
    Log::PrintSimple("simple");
    EXPECT_EQ(console.Take(), "simple");
}

}  // namespace
