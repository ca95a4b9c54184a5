// The engine's log in tests: opened anew in a fresh working folder, with
// what the engine writes to the console captured for the test to read.
#ifndef QUERN_TESTS_LOG_FIXTURE_H
#define QUERN_TESTS_LOG_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/Log.h"
#include "support/TempDir.h"

// Opens the log anew in the working folder at the given level, as a fresh
// process would: nothing an earlier test in the same process left counts.
void ResetLog(int level = LOG_VERBOSE);

// For the child of a death test: a fresh log whose console lines go to
// standard error, where the death test reads them.
void LogToStderr();

// Sends what is written to a file descriptor (standard output unless
// told otherwise) into a hidden file until Take, or until it goes.
class OutputCapture {
public:
    explicit OutputCapture(int descriptor = 1);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Ends the capture and returns what was written; "" once it has ended.
    std::string Take();

private:
    int fd;
    int saved = -1;
    FILE* file = nullptr;
};

// A test in a folder of its own with the log opened anew there, at
// LOG_VERBOSE; the log is closed after the test, and a capture left
// running is ended.
class LogFixture : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override;
    void TearDown() override;

    // Starts capturing standard output; CapturedOutput ends it and returns
    // what was written meanwhile.
    void CaptureOutput();
    std::string CapturedOutput();
    // All the log file holds so far, or what it holds past `offset`.
    std::string LogFileText(size_t offset = 0);

private:
    std::unique_ptr<OutputCapture> capture;
};

#endif
