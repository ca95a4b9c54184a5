#include "Prelude.h"

#include "core/Log.h"

#include <cstdlib>
#include <mutex>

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

void Log::PrintV(int level, const char* format, va_list args) {
    if (!Initialized || level < LogLevel)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    int length = FormatMessage(format, args);
    if (length <= 0)
        return;

    const LevelStyle& style = StyleOf(level);
    Platform::SetConsoleForeground(stdout, style.Colour);
    fputs(style.Prefix, stdout);
    if (File)
        fputs(style.Prefix, File);
    Platform::SetConsoleForeground(stdout, MessageColour);

    fwrite(s_Log.Buffer, 1, (size_t)length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (File) {
        fwrite(s_Log.Buffer, 1, (size_t)length, File);
        fputc('\n', File);
        if (level >= LOG_WARN)
            fflush(File);
    }
}

void Log::Print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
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
    if (File) {
        fclose(File);
        File = nullptr;
    }
}

void Log::ResetState() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    Close();
    free(s_Log.Buffer);
    s_Log = LogState();
}
