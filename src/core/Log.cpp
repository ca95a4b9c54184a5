#include "Prelude.h"

#include "core/Log.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/LogBudget.h"
#include "core/LogRepeats.h"
#include "platform/PlatformConsole.h"

namespace {

const char* const DefaultLogFilename = "PelioMorrow.log";

// The longest warning or error line written whole. A script report with its
// call trace is a few kilobytes; a line past this quotes a text it was
// handed (a path, a script's string) and shows its start.
const size_t MaxCountedLineBytes = 64 * 1024;

uint64_t SteadyMilliseconds() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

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
    // The room left for warning and error lines, and the clock it refills by.
    LogBudget Budget;
    uint64_t (*Milliseconds)() = SteadyMilliseconds;
    // Warning and error lines the budget left out: since the last line that
    // said so (with the highest level among them), and in all.
    uint64_t HeldBack = 0;
    int HeldBackLevel = LOG_WARN;
    uint64_t HeldBackTotal = 0;
    int HeldBackTopLevel = LOG_WARN;
    // Of those, what the last total line has counted.
    uint64_t HeldBackReported = 0;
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
// prefix, a head and a tail (either may be empty) around the text.
void WriteLine(int level, const char* head, const char* text, size_t length, const char* tail) {
    const LevelStyle& style = StyleOf(level);
    Platform::SetConsoleForeground(stdout, style.Colour);
    fputs(style.Prefix, stdout);
    Platform::SetConsoleForeground(stdout, MessageColour);
    fputs(head, stdout);
    fwrite(text, 1, length, stdout);
    fputs(tail, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (s_Log.File) {
        fputs(style.Prefix, s_Log.File);
        fputs(head, s_Log.File);
        fwrite(text, 1, length, s_Log.File);
        fputs(tail, s_Log.File);
        fputc('\n', s_Log.File);
        if (level >= LOG_WARN)
            fflush(s_Log.File);
    }
}

uint64_t LineBytes(int level, const char* head, size_t length, const char* tail) {
    return strlen(StyleOf(level).Prefix) + strlen(head) + length + strlen(tail) + 1;
}

// A short line of the log's own, formatted; its length, 0 for none.
int FormatNote(char (&note)[256], const char* format, va_list args) {
    int length = vsnprintf(note, sizeof note, format, args);
    return length <= 0 ? 0 : (int)strlen(note);
}

void WriteNote(int level, const char* format, ...) QUERN_PRINTF(2, 3);

void WriteNote(int level, const char* format, ...) {
    char note[256];
    va_list args;
    va_start(args, format);
    int length = FormatNote(note, format, args);
    va_end(args);
    if (length > 0)
        WriteLine(level, "", note, (size_t)length, "");
}

// ---- the budget ---------------------------------------------------------------

void HoldBack(int level) {
    if (s_Log.HeldBack == 0 || level > s_Log.HeldBackLevel)
        s_Log.HeldBackLevel = level;
    s_Log.HeldBack++;
    if (s_Log.HeldBackTotal == 0 || level > s_Log.HeldBackTopLevel)
        s_Log.HeldBackTopLevel = level;
    s_Log.HeldBackTotal++;
}

void WriteHeldBack() {
    if (s_Log.HeldBack == 0)
        return;
    WriteNote(s_Log.HeldBackLevel, "Left out %llu %s that came faster than the log writes %s.",
              (unsigned long long)s_Log.HeldBack, s_Log.HeldBack == 1 ? "line" : "lines",
              s_Log.HeldBack == 1 ? "it" : "them");
    s_Log.HeldBack = 0;
}

// Takes room for one line; the first line that gets through after some were
// left out says how many first. Those notes are bounded by the lines that
// get through, so they take no room of their own.
bool Admit(uint64_t bytes, bool fresh) {
    if (!s_Log.Budget.Take(s_Log.Milliseconds(), bytes, fresh))
        return false;
    WriteHeldBack();
    return true;
}

// How much of a warning or error line is written: all of it up to the
// limit, else its start, not cutting a UTF-8 character.
size_t ShownLength(const char* text, size_t length) {
    if (length <= MaxCountedLineBytes)
        return length;
    size_t cut = MaxCountedLineBytes;
    while (cut > 0 && ((uint8_t)text[cut] & 0xC0) == 0x80)
        cut--;
    return cut;
}

// Writes the formatted message, or only counts a warning or an error that
// has been written often enough or finds no room in the budget. True when
// it was written out.
bool WriteCounted(int level, size_t length) {
    const char* text = s_Log.Buffer;
    if (level < LOG_WARN) {
        WriteLine(level, "", text, length, "");
        return true;
    }
    LogRepeats::Outcome outcome = LogRepeats::Count(level, text, length);
    if (outcome.What == LogRepeats::REPEAT_LEAVE_OUT)
        return false;

    bool summary = outcome.What == LogRepeats::REPEAT_SUMMARY;
    char head[64] = "";
    if (summary)
        snprintf(head, sizeof head, "Left out %llu more of this message: ", (unsigned long long)outcome.LeftOut);
    size_t shown = ShownLength(text, length);
    char tail[64] = "";
    if (shown < length)
        snprintf(tail, sizeof tail, " [%llu more bytes left out]", (unsigned long long)(length - shown));
    if (!Admit(LineBytes(level, head, shown, tail), outcome.Fresh)) {
        // A summary kept back is told by the next one.
        if (!summary)
            HoldBack(level);
        return false;
    }
    WriteLine(level, head, text, shown, tail);
    LogRepeats::Wrote(outcome);
    if (outcome.What == LogRepeats::REPEAT_WRITE_LAST)
        WriteNote(level, "The message above has been logged %llu times; from now on its repeats are only counted.",
                  (unsigned long long)LogRepeats::Written);
    return !summary;
}

// The lines left out since the last totals, in a line for repeats and one
// for the budget.
void WriteLeftOutTotals() {
    LogRepeats::Totals totals = LogRepeats::LeftOut();
    if (totals.Lines != s_Log.LeftOutReported) {
        s_Log.LeftOutReported = totals.Lines;
        WriteNote(totals.Level, "Left out %llu repeated lines in all, of %u messages.",
                  (unsigned long long)totals.Lines, totals.Messages);
    }
    s_Log.HeldBack = 0;
    if (s_Log.HeldBackTotal != s_Log.HeldBackReported) {
        s_Log.HeldBackReported = s_Log.HeldBackTotal;
        WriteNote(s_Log.HeldBackTopLevel, "Left out %llu %s in all that came faster than the log writes %s.",
                  (unsigned long long)s_Log.HeldBackTotal, s_Log.HeldBackTotal == 1 ? "line" : "lines",
                  s_Log.HeldBackTotal == 1 ? "it" : "them");
    }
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
    // Once a flood is over, say soon how much of it was left out, not only
    // when the next warning comes; such a note takes room like a line, or
    // a flood that keeps the budget at its reserve would get one a frame.
    if (Initialized && s_Log.HeldBack != 0 && s_Log.Budget.Take(s_Log.Milliseconds(), 128, false))
        WriteHeldBack();
    if (File)
        fflush(File);
}

void Log::Close() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    WriteLeftOutTotals();
    if (File) {
        fclose(File);
        File = nullptr;
    }
}

void Log::ForgetRepeats() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    LogRepeats::Reset();
    s_Log.LeftOutReported = 0;
    s_Log.Budget = LogBudget();
    s_Log.HeldBack = 0;
    s_Log.HeldBackTotal = 0;
    s_Log.HeldBackReported = 0;
}

void Log::SetClock(uint64_t (*milliseconds)()) {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    s_Log.Milliseconds = milliseconds ? milliseconds : SteadyMilliseconds;
}

void Log::ResetState() {
    std::lock_guard<std::recursive_mutex> lock(s_LogMutex);
    Close();
    free(s_Log.Buffer);
    s_Log = LogState();
    LogRepeats::Reset();
}
