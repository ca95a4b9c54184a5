#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "support/EngineProcess.h"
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

// A message logged over and over, as an error in every frame or in every
// entity is, is written out a hundred times and then only counted: a line
// at every power of two says how many were left out since the last, and
// closing the log gives the total. Messages that alternate are each
// counted, and those that differ only in a number are one message. Info
// lines (a script's print among them) are all written.
TEST_F(LogTest, RepeatedMessagesAreCountedNotWrittenWithoutEnd) {
    const int frames = 10000;
    const std::string target = "Render target of 16 x 60000 pixels is taller than 4096 rows!";
    const std::string property = "Could not find property \"speed\" on the entity.";
    for (int frame = 0; frame < frames; frame++) {
        Log::Print(LOG_ERROR, "%s", target.c_str());
        Log::Print(LOG_ERROR, "%s", property.c_str());
        Log::Print(LOG_WARN, "Index %d is out of range (0x%X).", frame, frame * 7);
        if (frame < 300)
            Log::Print(LOG_INFO, "x = 1.5");
    }
    Log::Close();
    std::string log = LogFileText();
    EXPECT_LT(log.size(), 40000u);

    const std::string notice =
        "The message above has been logged 100 times; from now on its repeats are only counted.\n";
    struct Message {
        std::string prefix, head, hundredth;
    } messages[] = {
        {"    ERROR: ", "Render target ", target},
        {"    ERROR: ", "Could not find ", property},
        {"  WARNING: ", "Index ", "Index 99 is out of range (0x2B5)."},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.head);
        EXPECT_EQ(CountText(log, m.prefix + m.head), 100);
        EXPECT_EQ(CountText(log, m.prefix + m.hundredth + "\n" + m.prefix + notice), 1);
        // Left out at 128, 256, ... 8192: 28, then as many as before.
        EXPECT_EQ(CountText(log, m.prefix + "Left out 28 more of this message: " + m.head), 1);
        for (int count = 256; count <= 8192; count *= 2)
            EXPECT_EQ(CountText(log, m.prefix + "Left out " + std::to_string(count / 2) +
                                         " more of this message: " + m.head),
                      1)
                << count;
    }
    EXPECT_EQ(
        CountText(log, "  WARNING: Left out 4096 more of this message: Index 8191 is out of range (0xDFF9).\n"), 1);
    EXPECT_EQ(CountText(log, "     INFO: x = 1.5\n"), 300);
    EXPECT_EQ(CountText(log, "    ERROR: Left out 29700 repeated lines in all, of 3 messages.\n"), 1);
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
