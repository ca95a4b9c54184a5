#include "Prelude.h"

#include "media/ModelImportTrial.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/Log.h"
#include "media/AssimpLibrary.h"
#include "media/ModelImporterShared.h"
#include "media/ResourceIOSystem.h"
#include "platform/PlatformProcess.h"

namespace {

typedef std::chrono::steady_clock Clock;

// How long to wait however little processor time the trial has had: one
// blocked for good (a file that never opens) uses none, while one on a
// busy machine may get a tenth of a processor.
const double WallFactor = 10.0;

// What the trials keep, in one place: the initialisers are a fresh process's
// values, and ResetState puts them back by assigning a fresh struct.
struct TrialState {
    unsigned BaseDeadlineMs = 10000;
    // The files refused: a game that loads the same damaged model at every
    // scene start waits for its deadline only once.
    std::set<std::string> Refused;
};

TrialState s_Trial;
// Guards Refused; not part of the state, as a lock is not reset.
std::mutex s_RefusedLock;

bool WasRefused(const char* path) {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    return s_Trial.Refused.count(path) != 0;
}

void Refuse(const char* path) {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    s_Trial.Refused.insert(path);
}

struct Trial {
    const AssimpFunctions& AI;
    ResourceIOSystem& Files;
    const char* Path;
    unsigned Flags;
};

// In the copy. It logs nothing: the log's lock may have been held by
// another thread when the copy was made, and the engine logs the outcome.
int TryImport(void* data) {
    Trial* trial = (Trial*)data;
    Log::SetLogLevel(LOG_IMPORTANT + 1);
    const aiScene* scene = trial->AI.aiImportFileEx(trial->Path, trial->Flags, trial->Files.GetFileIO());
    return scene ? 0 : 1;
}

// The processor time a trial may use: the base, and a second more for each
// MiB of the model file, as larger files take longer.
double ProcessorBudget(size_t length) {
    return ModelImportTrial::BaseDeadlineMs / 1000.0 + (double)(length / (1024 * 1024));
}

// Waits for the copy to end; false (the reason logged, the copy killed)
// when it ran out of time first. The limit is processor time rather than
// time on the clock, so that a busy machine, which slows the import down,
// does not make a sound file fail.
bool AwaitTrial(Platform::Process* copy, const char* path, size_t length) {
    const double budget = ProcessorBudget(length);
    const Clock::time_point start = Clock::now();
    for (;;) {
        char byte;
        long read = Platform::ReadProcessOutput(*copy, &byte, 1, 20);
        if (read == 0)
            return true;
        if (read == Platform::ProcessOutputError && Platform::WaitProcess(copy, 20))
            return true;
        if (Platform::ProcessProcessorSeconds(*copy) > budget) {
            ImporterReport(LOG_ERROR,
                           "Couldn't import %s: the import took more than %.1f seconds of processor time", path,
                           budget);
            return false;
        }
        if (Clock::now() - start > std::chrono::duration<double>(budget * WallFactor)) {
            ImporterReport(LOG_ERROR, "Couldn't import %s: the import did not end within %.1f seconds", path,
                           budget * WallFactor);
            return false;
        }
    }
}

}  // namespace

unsigned& ModelImportTrial::BaseDeadlineMs = s_Trial.BaseDeadlineMs;

void ModelImportTrial::ResetState() {
    std::lock_guard<std::mutex> guard(s_RefusedLock);
    s_Trial = TrialState();
}

bool ModelImportTrial::Passes(const AssimpFunctions& ai, ResourceIOSystem& files, const char* path, size_t length,
                              unsigned flags) {
    if (WasRefused(path)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: an earlier import of it did not end or crashed", path);
        return false;
    }
    Trial trial = {ai, files, path, flags};
    Platform::Process copy;
    if (!Platform::ForkProcess(TryImport, &trial, &copy)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: no process to try it in (%s)", path, strerror(errno));
        return false;
    }
    bool ended = AwaitTrial(&copy, path, length);
    if (!ended)
        Platform::KillProcess(copy);
    Platform::WaitProcess(&copy, -1);
    Platform::CloseProcessOutput(&copy);
    if (ended && copy.Signal != 0) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: the importer crashed on it (signal %d)", path, copy.Signal);
        ended = false;
    }
    if (!ended)
        Refuse(path);
    return ended;
}
