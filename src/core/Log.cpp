#include "Prelude.h"

#include "core/Log.h"

#include <cstdlib>
#include <mutex>

#include "platform/PlatformConsole.h"

const char* Log::LogFilename = "PelioMorrow.log";
int Log::LogLevel = -1;
bool Log::Initialized = false;
bool Log::WriteToFile = false;
FILE* Log::File = nullptr;

namespace {

// The audio thread and script threads log too; the shared buffer, the
// console colour and the file must not interleave between them.
std::recursive_mutex LogMutex;

char* Buffer = nullptr;
int BufferSize = 0;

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
    if (!Buffer && !Log::ResizeBuffer(0))
        return 0;
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(Buffer, (size_t)BufferSize, format, copy);
    va_end(copy);
    if (length <= 0)
        return 0;
    if (length + 1 >= BufferSize) {
        if (!Log::ResizeBuffer(length))
            return 0;
        va_copy(copy, args);
        length = vsnprintf(Buffer, (size_t)BufferSize, format, copy);
        va_end(copy);
        if (length >= BufferSize)
            length = BufferSize - 1;
    }
    return length;
}

}  // namespace

void Log::Init() {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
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
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    int newSize = size + 1024;
    char* grown = (char*)realloc(Buffer, (size_t)newSize);
    if (grown) {
        Buffer = grown;
        BufferSize = newSize;
        return true;
    }
    // Keep logging, cut to the smallest buffer, rather than go silent.
    free(Buffer);
    Buffer = (char*)malloc(1024);
    BufferSize = Buffer ? 1024 : 0;
    return Buffer != nullptr;
}

void Log::PrintV(int level, const char* format, va_list args) {
    if (!Initialized || level < LogLevel)
        return;
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    int length = FormatMessage(format, args);
    if (length <= 0)
        return;

    const LevelStyle& style = StyleOf(level);
    Platform::SetConsoleForeground(stdout, style.Colour);
    fputs(style.Prefix, stdout);
    if (File)
        fputs(style.Prefix, File);
    Platform::SetConsoleForeground(stdout, MessageColour);

    fwrite(Buffer, 1, (size_t)length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (File) {
        fwrite(Buffer, 1, (size_t)length, File);
        fputc('\n', File);
    }
}

void Log::Print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

void Log::PrintSimple(const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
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

void Log::Close() {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    if (File) {
        fclose(File);
        File = nullptr;
    }
}
