/*
 * Reopens the engine's log so each test starts as a fresh process would, and captures a file
 * descriptor by pointing it at a temporary file until Take. LogFixture ties both to a test's SetUp
 * and TearDown, and reads the log file back whole or from an offset.
 */
#include "support/LogFixture.h"

#include "platform/PlatformProcess.h"

void ResetLog(int level) {
    Log::Close();
    Log::Initialized = false;
    Log::LogLevel = level;
    Log::Init();
}

void LogToStderr() {
    ResetLog();
    // The second descriptor is made a copy of the first, as in OutputCapture, so standard output
    // goes where standard error goes.
    Platform::RedirectDescriptor(2, 1);
}

// ---- OutputCapture ----------------------------------------------------------------------

namespace {

// What the C library still holds for the descriptor must reach it before the
// descriptor changes.
void FlushFor(int fd) {
    // fflush(nullptr) flushes every output stream, which covers any descriptor other than 1 and 2.
    fflush(fd == 2 ? stderr : fd == 1 ? stdout : nullptr);
}

}  // namespace

OutputCapture::OutputCapture(int descriptor) : fd(descriptor) {
    FlushFor(fd);
    file = tmpfile();
    // The real descriptor is kept so that Take can restore it; if tmpfile or the duplicate fails,
    // nothing is redirected and Take returns "".
    saved = file ? Platform::DuplicateDescriptor(fd) : -1;
    if (saved >= 0)
        Platform::RedirectDescriptor(fileno(file), fd);
}

OutputCapture::~OutputCapture() {
    Take();
}

std::string OutputCapture::Take() {
    if (!file)
        return "";
    std::string text;
    // The steps run in order: flush, restore the descriptor, close its copy, then rewind before
    // reading, because the writes left the file position at the end.
    if (saved >= 0) {
        FlushFor(fd);
        Platform::RedirectDescriptor(saved, fd);
        Platform::CloseDescriptor(saved);
        saved = -1;
        rewind(file);
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
    }
    fclose(file);
    file = nullptr;
    return text;
}

// ---- LogFixture ----------------------------------------------------------------------------

void LogFixture::SetUp() {
    ResetLog();
}

void LogFixture::TearDown() {
    // The capture ends before the log closes, so the next test starts with the real standard
    // output.
    capture.reset();
    Log::Close();
}

void LogFixture::CaptureOutput() {
    // The earlier capture ends first, so the new one duplicates the real descriptor and not the
    // previous capture's file.
    capture.reset();
    capture = std::make_unique<OutputCapture>();
}

std::string LogFixture::CapturedOutput() {
    std::string text = capture ? capture->Take() : std::string();
    capture.reset();
    return text;
}

std::string LogFixture::LogFileText(size_t offset) {
    // Flushing first puts buffered log lines on disk before the file is read.
    if (Log::File)
        fflush(Log::File);
    if (offset == 0)
        return ReadWholeFile(dir.File(Log::LogFilename));
    // Tests that read the log after every step would otherwise read it whole
    // each time, quadratic in what the test has logged.
    std::string text;
    FILE* file = fopen(dir.File(Log::LogFilename).c_str(), "rb");
    if (!file)
        return text;
    // If the seek fails, the result is ""; an offset at or past the end also reads nothing.
    if (fseek(file, (long)offset, SEEK_SET) == 0) {
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
    }
    fclose(file);
    return text;
}
