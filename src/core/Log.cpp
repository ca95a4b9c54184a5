#include "Prelude.h"

#include "core/Log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/LogRepeats.h"
#include "platform/PlatformConsole.h"

namespace {

const char* const DefaultLogFilename = "PelioMorrow.log";

// Everything the log keeps, in one place: the initialisers are a fresh
// process's values. The public names are references into it.
struct LogState {
    const char* LogFilename = DefaultLogFilename;
    int LogLevel = -1;
    bool Initialized = false;
    bool WriteToFile = false;
    FILE* File = nullptr;
    // The line being formatted; owned.
    char* Buffer = nullptr;
    int BufferSize = 0;
    // Repeats left out that the last total line has counted.
    uint64_t LeftOutReported = 0;
};

LogState s_Log;

// The audio thread and script threads log too; the shared buffer, the
// console colour and the file must not interleave between them. Not part of
// the state: a reset must not replace a lock another thread may hold.
std::recursive_mutex s_LogMutex;

}  // namespace

const char*& Log::LogFilename = s_Log.LogFilename;
int& Log::LogLevel = s_Log.LogLevel;
bool& Log::Initialized = s_Log.Initialized;
bool& Log::WriteToFile = s_Log.WriteToFile;
FILE*& Log::File = s_Log.File;

namespace {

struct LevelStyle {
    const char* Prefix;
    int Colour;
};

const LevelStyle LevelStyles[] = {
    {"  VERBOSE: ", 13},
    {"     INFO: ", 8},
    {"  WARNING: ", 14},
    {"    ERROR: ", 12},
    {"IMPORTANT: ", 11},
};

const int MessageColour = 7;

const LevelStyle& StyleOf(int level) {
    if (level < LOG_VERBOSE)
        level = LOG_VERBOSE;
    if (level > LOG_IMPORTANT)
        level = LOG_IMPORTANT;
    return LevelStyles[level + 1];
}

// Formats into the shared buffer, growing it for long messages.
// Returns the message length, or 0 when there is nothing to print.
int FormatMessage(const char* format, va_list args) {
    if (!s_Log.Buffer && !Log::ResizeBuffer(0))
        return 0;
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(s_Log.Buffer, (size_t)s_Log.BufferSize, format, copy);
    va_end(copy);
    if (length <= 0)
        return 0;
    if (length + 1 >= s_Log.BufferSize) {
        if (!Log::ResizeBuffer(length))
            return 0;
        va_copy(copy, args);
        length = vsnprintf(s_Log.Buffer, (size_t)s_Log.BufferSize, format, copy);
        va_end(copy);
        if (length >= s_Log.BufferSize)
            length = s_Log.BufferSize - 1;
    }
    return length;
}

// One line in the level's style, on the console and in the file: the
// prefix, a head (may be empty) and the text.
void WriteLine(int level, const char* head, const char* text, size_t length) {
    const LevelStyle& style = StyleOf(level);
    Platform::SetConsoleForeground(stdout, style.Colour);
    fputs(style.Prefix, stdout);
    Platform::SetConsoleForeground(stdout, MessageColour);
    fputs(head, stdout);
    fwrite(text, 1, length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (s_Log.File) {
        fputs(style.Prefix, s_Log.File);
        fputs(head, s_Log.File);
        fwrite(text, 1, length, s_Log.File);
        fputc('\n', s_Log.File);
        if (level >= LOG_WARN)
            fflush(s_Log.File);
    }
}

void WriteNote(int level, const char* format, ...) QUERN_PRINTF(2, 3);

void WriteNote(int level, const char* format, ...) {
    char note[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(note, sizeof note, format, args);
    va_end(args);
    if (length > 0)
        WriteLine(level, "", note, strlen(note));
}

// Writes the formatted message, or only counts a warning or an error that
// has been written often enough. True when it was written out.
bool WriteCounted(int level, size_t length) {
    const char* text = s_Log.Buffer;
    if (level < LOG_WARN) {
        WriteLine(level, "", text, length);
        return true;
    }
    LogRepeats::Outcome outcome = LogRepeats::Count(level, text, length);
    switch (outcome.What) {
    case LogRepeats::REPEAT_WRITE:
        WriteLine(level, "", text, length);
        return true;
    case LogRepeats::REPEAT_WRITE_LAST:
        WriteLine(level, "", text, length);
        if (outcome.Shared)
            WriteNote(level,
                      "Too many different messages repeat; from now on those without a count of their "
                      "own are only counted.");
        else
            WriteNote(level,
                      "The message above has been logged %llu times; from now on its repeats are only "
                      "counted.",
                      (unsigned long long)LogRepeats::Written);
        return true;
    case LogRepeats::REPEAT_SUMMARY: {
        char head[128];
        snprintf(head, sizeof head,
                 outcome.Shared ? "Left out %llu more of many repeating messages, the latest: "
                                : "Left out %llu more of this message: ",
                 (unsigned long long)outcome.LeftOut);
        WriteLine(level, head, text, length);
        return false;
    }
    case LogRepeats::REPEAT_LEAVE_OUT:
        break;
    }
    return false;
}

// The repeats left out since the last total, in one line.
void WriteLeftOutTotal() {
    LogRepeats::Totals totals = LogRepeats::LeftOut();
    if (totals.Lines == s_Log.LeftOutReported)
        return;
    s_Log.LeftOutReported = totals.Lines;
    WriteNote(totals.Level, "Left out %llu repeated lines in all, of %u messages.",
              (unsigned long long)totals.Lines, totals.Messages);
}

}  // namespace

void Log::Init() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    if (Initialized)
        return;
    File = fopen(LogFilename, "w");
    if (!File)
        printf("Couldn't open log file '%s' for writing!\n", LogFilename);
    WriteToFile = File != nullptr;
    Initialized = true;
}

void Log::SetLogLevel(int level) {
    LogLevel = level;
}

bool Log::ResizeBuffer(int size) {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    int newSize = size + 1024;
    char* grown = (char*)realloc(s_Log.Buffer, (size_t)newSize);
    if (grown) {
        s_Log.Buffer = grown;
        s_Log.BufferSize = newSize;
        return true;
    }
    // Keep logging, cut to the smallest buffer, rather than go silent.
    free(s_Log.Buffer);
    s_Log.Buffer = (char*)malloc(1024);
    s_Log.BufferSize = s_Log.Buffer ? 1024 : 0;
    return s_Log.Buffer != nullptr;
}

bool Log::PrintV(int level, const char* format, va_list args) {
    if (!Initialized || level < LogLevel)
        return false;
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    int length = FormatMessage(format, args);
    if (length <= 0)
        return false;
    return WriteCounted(level, (size_t)length);
}

bool Log::Print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool written = PrintV(level, format, args);
    va_end(args);
    return written;
}

void Log::PrintSimple(const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    vprintf(format, args);
    fflush(stdout);
    if (File)
        vfprintf(File, format, copy);
    va_end(copy);
    va_end(args);
}

void Log::Flush() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    if (File)
        fflush(File);
}

void Log::Close() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    WriteLeftOutTotal();
    if (File) {
        fclose(File);
        File = nullptr;
    }
}

void Log::ForgetRepeats() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    LogRepeats::Reset();
    s_Log.LeftOutReported = 0;
}

void Log::ResetState() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    Close();
    free(s_Log.Buffer);
    s_Log = LogState();
    LogRepeats::Reset();
}
