#include "Prelude.h"

#include "core/Log.h"

#include <cstdlib>
#include <mutex>

#include "platform/PlatformConsole.h"

namespace {

const char* const DefaultLogFilename = "PelioMorrow.log";

}  // namespace

const char* Log::LogFilename = DefaultLogFilename;
int Log::LogLevel = -1;
bool Log::Initialized = false;
bool Log::WriteToFile = false;
FILE* Log::File = nullptr;

namespace {

// The audio thread and script threads log too; the shared buffer, the
// console colour and the file must not interleave between them.
std::recursive_mutex s_LogMutex;

char* s_Buffer = nullptr;
int s_BufferSize = 0;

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
    if (!s_Buffer && !Log::ResizeBuffer(0))
        return 0;
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(s_Buffer, (size_t)s_BufferSize, format, copy);
    va_end(copy);
    if (length <= 0)
        return 0;
    if (length + 1 >= s_BufferSize) {
        if (!Log::ResizeBuffer(length))
            return 0;
        va_copy(copy, args);
        length = vsnprintf(s_Buffer, (size_t)s_BufferSize, format, copy);
        va_end(copy);
        if (length >= s_BufferSize)
            length = s_BufferSize - 1;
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
    char* grown = (char*)realloc(s_Buffer, (size_t)newSize);
    if (grown) {
        s_Buffer = grown;
        s_BufferSize = newSize;
        return true;
    }
    // Keep logging, cut to the smallest buffer, rather than go silent.
    free(s_Buffer);
    s_Buffer = (char*)malloc(1024);
    s_BufferSize = s_Buffer ? 1024 : 0;
    return s_Buffer != nullptr;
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

    fwrite(s_Buffer, 1, (size_t)length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (File) {
        fwrite(s_Buffer, 1, (size_t)length, File);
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
    LogFilename = DefaultLogFilename;
    LogLevel = -1;
    Initialized = false;
    WriteToFile = false;
    free(s_Buffer);
    s_Buffer = nullptr;
    s_BufferSize = 0;
}
