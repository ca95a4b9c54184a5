// Levelled, prefixed log lines to standard output and the log file.
#ifndef QUERN_CORE_LOG_H
#define QUERN_CORE_LOG_H

#include "Prelude.h"

#include <cstdarg>
#include <cstdio>

enum {
    LOG_VERBOSE = -1,
    LOG_INFO = 0,
    LOG_WARN = 1,
    LOG_ERROR = 2,
    LOG_IMPORTANT = 3,
};

class Log {
public:
    static const char*& LogFilename;
    static int& LogLevel;
    static bool& Initialized;
    static bool& WriteToFile;
    static FILE*& File;

    // Opens (and truncates) the log file; later calls do nothing.
    static void Init();
    static void SetLogLevel(int level);
    // Prints one line: level prefix, message, newline. Lines below LogLevel,
    // lines before Init and empty messages print nothing. A warning or error
    // logged many times is only counted after a while (LogRepeats), and
    // warnings and errors together write no more lines and bytes than a
    // budget allows (LogBudget), with lines now and then saying how many
    // were left out; a warning or error line past 64 KiB is cut. True when
    // the message was written out.
    static bool Print(int level, const char* format, ...) QUERN_PRINTF(2, 3);
    static bool PrintV(int level, const char* format, va_list args);
    // Prints the text as it is: no prefix, no colour, no newline.
    static void PrintSimple(const char* format, ...) QUERN_PRINTF(1, 2);
    // Makes the shared message buffer size + 1024 bytes.
    static bool ResizeBuffer(int size);
    // Writes out what the log file holds buffered. Lines are not flushed one
    // by one: the main loop flushes once a frame, and a warning or an error
    // line is flushed at once, so a game that is killed or crashes keeps
    // them. Says, when the budget has room, how many lines it left out.
    static void Flush();
    // Says how many lines were left out in all, then closes the file.
    static void Close();
    // Counts every message afresh and fills the budget, as in a fresh
    // process, without a word on the lines left out so far: for tools and
    // tests that log many separate runs, each to be read in full.
    static void ForgetRepeats();
    // The clock the budget refills by, in milliseconds; null gives back the
    // steady clock. For tests, which must not wait for the budget.
    static void SetClock(uint64_t (*milliseconds)());
    // Closes the file and puts every setting back to a fresh process's.
    static void ResetState();
};

#endif
