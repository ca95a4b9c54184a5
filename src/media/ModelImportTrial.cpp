#include "Prelude.h"

#include "media/ModelImportTrial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Wait.h"
#include "media/AssimpLibrary.h"
#include "media/ModelImportChannel.h"
#include "media/ModelImporterShared.h"
#include "media/ResourceIOSystem.h"
#include "platform/PlatformProcess.h"

namespace {

typedef std::chrono::steady_clock Clock;

// How long to wait however little processor time the trial has had: a copy
// on a busy machine may get a tenth of a processor.
const double WallFactor = 10.0;
// However large the file, the processor time and the clock end at these
// multiples of the base, so that no file holds the game for minutes.
const double MaxBudgetFactor = 3.0;
const double MaxClockFactor = 6.0;
// assimp holds a file's text, what it parses it into and the steps' copies
// of that: many times the file. Beyond the bound a copy taking memory
// without end is stopped before the machine runs short.
const uint64_t MemoryPerFileByte = 16;
const uint64_t MaxMemoryFactor = 4;
// How often the copy's time and a quit request are looked at: the slice
// of the engine's waits.
const int CheckMs = Wait::SliceMs;
// The pieces a file is sent to the copy in.
const size_t SendPiece = 64 * 1024;

// What the trials keep, in one place: the initialisers are a fresh process's
// values, and ResetState puts them back by assigning a fresh struct.
struct TrialState {
    unsigned BaseDeadlineMs = 10000;
    unsigned BaseMemoryMiB = 1024;
    // The files refused, with the reason the trial found: a game that loads
    // the same damaged model at every scene start waits for its deadline
    // only once, and is told the same reason every time.
    std::map<std::string, std::string> Refused;
};

TrialState s_Trial;
// Guards Refused; not part of the state, as a lock is not reset.
std::mutex s_RefusedLock;

// The reason the file was refused for, or nothing when it was not.
std::optional<std::string> RefusalOf(const char* path) {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    auto found = s_Trial.Refused.find(path);
    if (found == s_Trial.Refused.end())
        return std::nullopt;
    return found->second;
}

// The first reason stays: the file is not tried again to find another.
void Refuse(const char* path, const std::string& reason) {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    s_Trial.Refused.emplace(path, reason);
}

double BaseSeconds() {
    return ModelImportTrial::BaseDeadlineMs / 1000.0;
}

// The base, and a second more for each MiB of the model file, as larger
// files take longer.
double ProcessorBudget(size_t length) {
    return std::min(BaseSeconds() + (double)(length / (1024 * 1024)), BaseSeconds() * MaxBudgetFactor);
}

double ClockLimit(double budget) {
    return std::min(budget * WallFactor, BaseSeconds() * MaxClockFactor);
}

uint64_t MemoryAllowance(size_t length) {
    uint64_t base = (uint64_t)ModelImportTrial::BaseMemoryMiB << 20;
    return std::min(base + MemoryPerFileByte * (uint64_t)length, base * MaxMemoryFactor);
}

// ==== the copy =======================================================================================

struct Trial {
    const AssimpFunctions& AI;
    const char* Path;
    const uint8_t* Data;
    size_t Length;
    unsigned Flags;
};

// In the copy, which logs nothing and touches no engine state: what
// happened is the engine's to report.
int TryImport(void* data, int channel) {
    Trial* trial = (Trial*)data;
    std::set_new_handler(ModelImportChannel::OutOfMemory);
    ModelImportChannel files(channel, trial->Path, trial->Data, trial->Length);
    const aiScene* scene = trial->AI.aiImportFileEx(trial->Path, trial->Flags, files.GetFileIO());
    return files.SendVerdict(scene != nullptr, scene ? "" : trial->AI.aiGetErrorString()) ? 0 : 1;
}

// ==== the engine's side ==============================================================================

enum Verdict {
    VERDICT_PASSED,
    // assimp refused the file, saying why.
    VERDICT_FAILED,
    // The file is bad: refused from now on.
    VERDICT_BAD,
    // Nothing is known of the file.
    VERDICT_UNKNOWN,
};

// Waits for the copy's verdict, answering its requests for files, and
// stops it on its limits or a quit request.
class TrialWait {
public:
    TrialWait(Platform::Process* copy, ResourceIOSystem& files, const char* path, size_t length)
        : Copy(copy), Files(files), Path(path), Budget(ProcessorBudget(length)), ClockSeconds(ClockLimit(Budget)),
          MemoryMiB(MemoryAllowance(length) >> 20), Start(Clock::now()), LastCheck(Start - Check) {}

    // Why the trial was stopped, as reported; empty when it was not.
    const std::string& Reason() const { return StopReason; }

    Verdict Run() {
        for (;;) {
            uint8_t type = 0;
            if (!Receive(&type, 1))
                return Finish();
            if (type == MESSAGE_VERDICT)
                return ReadVerdict();
            // Nothing else is sent: a copy that did is not sound.
            if (type != MESSAGE_OPEN) {
                Platform::KillProcess(*Copy);
                return Finish();
            }
            if (!ServeOpen())
                return Finish();
        }
    }

private:
    const std::chrono::milliseconds Check{CheckMs};
    Platform::Process* Copy;
    ResourceIOSystem& Files;
    const char* Path;
    double Budget;
    double ClockSeconds;
    uint64_t MemoryMiB;
    Clock::time_point Start;
    Clock::time_point LastCheck;
    std::optional<Verdict> Stop;
    std::string StopReason;

    QUERN_PRINTF(4, 5) Verdict StopWith(Verdict verdict, int level, const char* format, ...) {
        char reason[256];
        va_list args;
        va_start(args, format);
        vsnprintf(reason, sizeof reason, format, args);
        va_end(args);
        ImporterReport(level, "Couldn't import %s: %s", Path, reason);
        StopReason = reason;
        Stop = verdict;
        return verdict;
    }

    // Whether the trial is to end now; looks at most every CheckMs.
    bool MustStop() {
        Clock::time_point now = Clock::now();
        if (Stop || now - LastCheck < Check)
            return Stop.has_value();
        LastCheck = now;
        if (Wait::QuitRequested())
            StopWith(VERDICT_UNKNOWN, LOG_INFO, "the game is quitting");
        else if (Platform::ProcessProcessorSeconds(*Copy) > Budget)
            StopWith(VERDICT_BAD, LOG_ERROR, "the import took more than %.1f seconds of processor time", Budget);
        else if (now - Start > std::chrono::duration<double>(ClockSeconds))
            StopWith(VERDICT_UNKNOWN, LOG_ERROR, "the import did not end within %.1f seconds", ClockSeconds);
        return Stop.has_value();
    }

    // Runs step (a read or a write of the channel, waiting at most CheckMs)
    // until all size bytes have gone through; false at the end of the
    // copy's output, when the copy has gone, or when the trial is to end.
    template <typename Step>
    bool Transfer(uint8_t* next, size_t size, Step step) {
        while (size > 0 && !MustStop()) {
            long done = step(next, size);
            if (done == 0 || done == Platform::ProcessOutputError)
                return false;
            if (done > 0) {
                next += done;
                size -= (size_t)done;
            }
        }
        return size == 0;
    }

    bool Receive(void* data, size_t size) {
        return Transfer((uint8_t*)data, size, [this](uint8_t* next, size_t left) {
            return Platform::ReadProcessOutput(*Copy, next, left, CheckMs);
        });
    }

    bool Send(const void* data, size_t size) {
        return Transfer((uint8_t*)data, size, [this](uint8_t* next, size_t left) {
            return Platform::WriteProcessInput(*Copy, next, left, CheckMs);
        });
    }

    bool SendFile(aiFile* file) {
        uint64_t size = file->FileSizeProc(file);
        if (!Send(&size, 8))
            return false;
        std::vector<char> buffer(SendPiece);
        char* piece = buffer.data();
        for (uint64_t left = size; left > 0;) {
            size_t wanted = (size_t)std::min<uint64_t>(left, SendPiece);
            size_t got = file->ReadProc(file, piece, 1, wanted);
            // A file cut short under the reader still ends where it said.
            if (got == 0) {
                memset(piece, 0, wanted);
                got = wanted;
            }
            if (!Send(piece, got))
                return false;
            left -= got;
        }
        return true;
    }

    // Opens the file the copy names as the engine's import would.
    bool ServeOpen() {
        uint32_t length = 0;
        if (!Receive(&length, 4) || length > MaxChannelText)
            return false;
        std::string name(length, '\0');
        if (!Receive(&name[0], length))
            return false;
        aiFileIO* io = Files.GetFileIO();
        aiFile* file = io->OpenProc(io, name.c_str(), "rb");
        uint8_t found = file ? 1 : 0;
        bool sent = Send(&found, 1) && (!file || SendFile(file));
        if (file)
            io->CloseProc(io, file);
        return sent;
    }

    Verdict ReadVerdict() {
        uint8_t imported = 0;
        uint32_t length = 0;
        if (!Receive(&imported, 1) || !Receive(&length, 4) || length > MaxChannelText)
            return Finish();
        std::string error(length, '\0');
        if (!Receive(&error[0], length))
            return Finish();
        if (imported)
            return VERDICT_PASSED;
        if (error.empty())
            ImporterReport(LOG_ERROR, "Couldn't import %s", Path);
        else
            ImporterReport(LOG_ERROR, "Couldn't import %s: %s", Path, error.c_str());
        return VERDICT_FAILED;
    }

    // The copy ended, or is to be ended, without a verdict.
    Verdict Finish() {
        while (!Stop && !Platform::WaitProcess(Copy, CheckMs))
            MustStop();
        if (Stop)
            return *Stop;
        if (Copy->Signal != 0)
            return StopWith(VERDICT_BAD, LOG_ERROR, "the importer crashed on it (signal %d)", Copy->Signal);
        if (Copy->ExitCode == ExitOutOfMemory)
            return StopWith(VERDICT_BAD, LOG_ERROR, "the import needed more than %llu MiB of memory",
                            (unsigned long long)MemoryMiB);
        return StopWith(VERDICT_BAD, LOG_ERROR, "the import ended without a result (exit status %d)",
                        Copy->ExitCode);
    }
};

}  // namespace

unsigned& ModelImportTrial::BaseDeadlineMs = s_Trial.BaseDeadlineMs;
unsigned& ModelImportTrial::BaseMemoryMiB = s_Trial.BaseMemoryMiB;

void ModelImportTrial::ResetState() {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    s_Trial = TrialState();
}

// A copy that cannot be made refuses only this load: importing the file in
// the engine untried would give up the bounds on outside data, and the
// shortage that stopped the copy (of processes, of memory) may pass.
bool ModelImportTrial::Passes(const AssimpFunctions& ai, ResourceIOSystem& files, const char* path, size_t length,
                              unsigned flags) {
    if (std::optional<std::string> reason = RefusalOf(path)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: %s", path, reason->c_str());
        return false;
    }
    Trial trial = {ai, path, files.GetModelData(), length, flags};
    Platform::CopyLimits limits;
    limits.MemoryAllowance = MemoryAllowance(length);
    Platform::Process copy;
    if (!Platform::ForkProcess(TryImport, &trial, limits, &copy)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: no process to try it in (%s)", path, strerror(errno));
        return false;
    }
    TrialWait wait(&copy, files, path, length);
    Verdict verdict = wait.Run();
    // A copy with a verdict is ending already; any other is ended here.
    Platform::KillProcess(copy);
    Platform::WaitProcess(&copy, -1);
    Platform::CloseProcessOutput(&copy);
    if (verdict == VERDICT_BAD)
        Refuse(path, wait.Reason());
    return verdict == VERDICT_PASSED;
}
