#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/LogBudget.h"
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
// counted. Info lines (a script's print among them) are all written.
TEST_F(LogTest, RepeatedMessagesAreCountedNotWrittenWithoutEnd) {
    const int frames = 10000;
    const std::string target = "Render target of 16 x 60000 pixels is taller than 4096 rows!";
    const std::string property = "Could not find property \"speed\" on the entity.";
    for (int frame = 0; frame < frames; frame++) {
        Log::Print(LOG_ERROR, "%s", target.c_str());
        Log::Print(LOG_ERROR, "%s", property.c_str());
        Log::Print(LOG_WARN, "Index %d is out of range (0x%X).", 8191, 8191 * 7);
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
        {"  WARNING: ", "Index ", "Index 8191 is out of range (0xDFF9)."},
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
    EXPECT_EQ(CountText(log, "     INFO: x = 1.5\n"), 300);
    EXPECT_EQ(CountText(log, "    ERROR: Left out 29700 repeated lines in all, of 3 messages.\n"), 1);
}

// ---- the budget ---------------------------------------------------------------------

uint64_t s_Now = 0;

uint64_t FakeMilliseconds() {
    return s_Now;
}

// The repeat table picks a message's set by the top 9 bits of the 64-bit
// FNV-1a hash of its level and text.
uint64_t RepeatSetOf(int level, const std::string& text) {
    uint64_t hash = (14695981039346656037ull ^ (uint8_t)level) * 1099511628211ull;
    for (char c : text)
        hash = (hash ^ (uint8_t)c) * 1099511628211ull;
    return hash >> 55;
}

// A name of letters for a number: "b", "c", ... "ba", "bb", ...
std::string Letters(int number) {
    std::string name;
    do {
        name.insert(name.begin(), (char)('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return name;
}

// Nine long errors that share one set of the eight places each set has.
std::vector<std::string> ErrorsSharingASet() {
    std::map<uint64_t, std::vector<std::string>> sets;
    for (int i = 0;; i++) {
        std::string text = "Shader \"" + Letters(i) + "\" failed: " + std::string(1000, 'x');
        std::vector<std::string>& set = sets[RepeatSetOf(LOG_ERROR, text)];
        set.push_back(text);
        if (set.size() == 9)
            return set;
    }
}

// Whatever warnings and errors a game logs, the log writes at most the
// budget's lines and bytes of them, on the console as in the file; while
// the budget allows, every distinct fault is named, a new one first.
// Each mix logs its frames ten a second for 30 seconds of a fake clock.
TEST_F(LogTest, WarningsAndErrorsStayWithinTheBudgetWhateverTheMix) {
    const int frames = 300;
    const uint64_t seconds = frames / 10;
    std::vector<std::string> enemies, properties, colliding = ErrorsSharingASet();
    for (int i = 100; i < 250; i++)
        enemies.push_back("Could not open \"Enemy" + std::to_string(i) + ".bin\"!");
    for (int i = 0; i < frames; i++) {
        char text[64];
        snprintf(text, sizeof text, "Undefined property $[%08X] on instance.", 0x10000000u + (unsigned)i * 7919u);
        properties.push_back(text);
    }
    // Distinct errors in turn, a tenth of them each frame.
    auto rotation = [](int distinct) {
        return [distinct](int frame) {
            int perFrame = distinct / 10;
            for (int i = 0; i < perFrame; i++)
                Log::Print(LOG_ERROR, "Entity \"%s\" has no sprite.",
                           Letters((frame * perFrame + i) % distinct).c_str());
        };
    };
    struct Mix {
        const char* name;
        std::function<void(int)> frame;
        std::vector<std::string> named;  // each of them at least once
        int distinctNamed;               // at least these many of "has no sprite"
    } mixes[] = {
        {"150 missing files",
         [&](int) {
             for (const std::string& text : enemies)
                 Log::Print(LOG_ERROR, "%s", text.c_str());
         },
         enemies, 0},
        // A released game names properties by hash; one more comes up in
        // every frame.
        {"hash-named properties",
         [&](int frame) {
             for (int i = 0; i <= frame; i++)
                 Log::Print(LOG_ERROR, "%s", properties[(size_t)i].c_str());
         },
         properties, 0},
        {"4,096 in rotation", rotation(4096), {}, (int)LogBudget::BurstLines},
        {"6,000 in rotation", rotation(6000), {}, (int)LogBudget::BurstLines},
        // Ten rounds a frame: two of them keep taking each other's place.
        {"nine sharing a set",
         [&](int) {
             for (int round = 0; round < 10; round++)
                 for (const std::string& text : colliding)
                     Log::Print(LOG_ERROR, "%s", text.c_str());
         },
         colliding, 0},
        {"a flood and a rare fault",
         [&](int frame) {
             rotation(6000)(frame);
             if (frame == 150)
                 Log::Print(LOG_WARN, "Sound \"Splash.wav\" has 9 channels!");
         },
         {"Sound \"Splash.wav\" has 9 channels!"},
         0},
        {"one message and a rare fault",
         [&](int frame) {
             for (int i = 0; i < 1000; i++)
                 Log::Print(LOG_ERROR, "Entity has no sprite.");
             if (frame == 150)
                 Log::Print(LOG_WARN, "Sound \"Splash.wav\" has 9 channels!");
         },
         {"Entity has no sprite.", "Sound \"Splash.wav\" has 9 channels!"},
         0},
    };

    // A line the budget lets through may bring a short note along.
    const uint64_t lines = LogBudget::BurstLines + LogBudget::LinesPerSecond * seconds;
    const uint64_t bytes = LogBudget::BurstBytes + LogBudget::BytesPerSecond * seconds + 200 * lines;
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        ResetLog();
        Log::ForgetRepeats();
        s_Now = 1000000;
        Log::SetClock(FakeMilliseconds);
        CaptureOutput();
        for (int frame = 0; frame < frames; frame++) {
            mix.frame(frame);
            Log::Flush();
            s_Now += 100;
        }
        Log::Close();
        std::string console = CapturedOutput();
        std::string log = LogFileText();
        Log::SetClock(nullptr);

        EXPECT_LE(log.size(), bytes);
        EXPECT_LE(console.size(), bytes);
        int faults = CountText(log, "    ERROR: ") + CountText(log, "  WARNING: ") - CountText(log, ": Left out ") -
                     CountText(log, ": The message above has been logged");
        EXPECT_LE((uint64_t)faults, lines);
        for (const std::string& text : mix.named)
            EXPECT_NE(log.find(": " + text + "\n"), std::string::npos) << text;
        std::set<std::string> distinct;
        for (size_t at = log.find("ERROR: Entity "); at != std::string::npos;
             at = log.find("ERROR: Entity ", at + 1))
            distinct.insert(log.substr(at, log.find('\n', at) - at));
        EXPECT_GE((int)distinct.size(), mix.distinctNamed);
    }
}

// The lines the budget left out are told: before the next line it lets
// through, at a flush once it has room, and in all when the log closes.
TEST_F(LogTest, LinesTheBudgetLeftOutAreTold) {
    s_Now = 0;
    Log::SetClock(FakeMilliseconds);
    const int burst = (int)LogBudget::BurstLines;
    for (int i = 0; i < burst + 30; i++)
        Log::Print(i % 2 ? LOG_ERROR : LOG_WARN, "Fault %d", i);
    std::string log = LogFileText();
    EXPECT_EQ(CountText(log, "Fault "), burst);
    EXPECT_EQ(CountText(log, "Left out "), 0);

    // A flush says so once the budget has room above its reserve again,
    // after 25 seconds: a flood that goes on adds no notes in between.
    s_Now += 25000;
    Log::Flush();
    EXPECT_EQ(LogFileText(log.size()), "");
    s_Now += 100;
    Log::Flush();
    EXPECT_EQ(LogFileText(log.size()), "    ERROR: Left out 30 lines that came faster than the log writes them.\n");
    log = LogFileText();

    // A known fault waits for room above the reserve; a new one takes it.
    EXPECT_FALSE(Log::Print(LOG_ERROR, "Fault 3"));
    EXPECT_TRUE(Log::Print(LOG_WARN, "Something new"));
    s_Now += 200;
    EXPECT_TRUE(Log::Print(LOG_ERROR, "Fault 5"));
    EXPECT_EQ(LogFileText(log.size()),
              "    ERROR: Left out 1 line that came faster than the log writes it.\n"
              "  WARNING: Something new\n"
              "    ERROR: Fault 5\n");
    Log::Close();
    EXPECT_EQ(CountText(LogFileText(),
                        "    ERROR: Left out 31 lines in all that came faster than the log writes them.\n"),
              1);
    Log::SetClock(nullptr);
}

// A warning or error line past 64 KiB shows its start and how much is left
// out, not cutting a character; info lines are written whole.
TEST_F(LogTest, LongWarningAndErrorLinesAreCut) {
    std::string path = std::string(65535, 'p') + "\xC3\xA9" + std::string(100000, 'q');
    Log::Print(LOG_ERROR, "%s", path.c_str());
    Log::Print(LOG_INFO, "%s", path.c_str());
    EXPECT_EQ(LogFileText(), "    ERROR: " + std::string(65535, 'p') + " [100002 more bytes left out]\n" +
                                 "     INFO: " + path + "\n");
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
