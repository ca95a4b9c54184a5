#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "support/TempDir.h"

namespace {

class LogTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        Log::Close();
        Log::Initialized = false;
        Log::LogLevel = -1;
        Log::Init();
    }
    void TearDown() override { Log::Close(); }

    std::string FileText() {
        Log::Close();
        return ReadWholeFile(dir.File("PelioMorrow.log"));
    }
};

TEST_F(LogTest, LinesCarryTheirLevelPrefixOnConsoleAndFile) {
    testing::internal::CaptureStdout();
    Log::Print(LOG_VERBOSE, "v%d", 1);
    Log::Print(LOG_INFO, "i");
    Log::Print(LOG_WARN, "w");
    Log::Print(LOG_ERROR, "e");
    Log::Print(LOG_IMPORTANT, "x");
    std::string console = testing::internal::GetCapturedStdout();
    const char* expected =
        "  VERBOSE: v1\n"
        "     INFO: i\n"
        "  WARNING: w\n"
        "    ERROR: e\n"
        "IMPORTANT: x\n";
    EXPECT_EQ(console, expected);
    EXPECT_EQ(FileText(), expected);
}

TEST_F(LogTest, LevelFiltersLowerLinesAndEmptyMessagesPrintNothing) {
    Log::SetLogLevel(2);
    testing::internal::CaptureStdout();
    Log::Print(LOG_VERBOSE, "dropped");
    Log::Print(LOG_WARN, "dropped");
    Log::Print(LOG_ERROR, "%s", "");
    Log::Print(LOG_ERROR, "kept");
    Log::Print(LOG_IMPORTANT, "kept too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    ERROR: kept\nIMPORTANT: kept too\n");
}

TEST_F(LogTest, LongMessagesArePrintedWhole) {
    std::string message(5000, 'q');
    Log::Print(LOG_INFO, "%s", message.c_str());
    EXPECT_EQ(FileText(), "     INFO: " + message + "\n");
}

TEST_F(LogTest, InitRewritesTheFileAndPrintSimpleAddsNothing) {
    Log::Print(LOG_INFO, "first run");
    Log::Close();
    Log::Initialized = false;
    Log::Init();
    testing::internal::CaptureStdout();
    Log::PrintSimple("abc");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc");
    EXPECT_EQ(FileText(), "abc");
}

TEST(LogBeforeInit, PrintIsSilentButPrintSimpleWorks) {
    Log::Close();
    Log::Initialized = false;
    testing::internal::CaptureStdout();
    Log::Print(LOG_IMPORTANT, "too early");
    Log::PrintSimple("simple");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "simple");
}

}  // namespace
