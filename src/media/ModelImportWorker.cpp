#include "Prelude.h"

#include "media/ModelImportWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <SDL2/SDL_thread.h>

#include "core/Log.h"
#include "core/Memory.h"
#include "media/AssimpLibrary.h"
#include "media/ModelImporterShared.h"
#include "media/ResourceIOSystem.h"
#include "platform/PlatformThread.h"

unsigned ModelImportWorker::BaseDeadlineMs = 10000;

// One import, shared by the waiting thread and the worker; whichever lets
// go of it last frees it. The worker touches nothing outside it but the
// library's own functions.
struct ImportJob {
    const AssimpFunctions& AI;
    std::string Path;
    uint8_t* Data;
    ResourceIOSystem Files;
    unsigned Flags;

    // The fields below are read and written under Lock. While Started is set
    // and Done is not, the worker is alive and Thread names it.
    std::mutex Lock;
    std::condition_variable Finished;
    bool Started = false;
    bool Done = false;
    bool GivenUp = false;
    Platform::ThreadHandle Thread;
    const aiScene* Scene = nullptr;
    std::string Error;

    ImportJob(const AssimpFunctions& ai, const char* path, uint8_t* data, size_t length, const char* directory,
              unsigned flags)
        : AI(ai), Path(path), Data(data), Files(path, data, length, directory), Flags(flags) {}
    ~ImportJob() { Memory::Free(Data); }
};

namespace {

typedef std::chrono::steady_clock Clock;

// Imports given up on whose thread has not returned from assimp yet.
std::atomic<int> s_Outstanding{0};

// The files whose import was given up on: a game that loads the same
// damaged model at every scene start gets its error at once after the
// first time, without another thread.
std::mutex s_GivenUpLock;
std::set<std::string> s_GivenUp;

bool WasGivenUp(const char* path) {
    std::lock_guard<std::mutex> guard(s_GivenUpLock);
    return s_GivenUp.count(path) != 0;
}

// Under the job's lock, while the worker is alive: it is never woken to
// hear it, and takes only processor time nothing else wants from now on.
void GiveUp(ImportJob& job) {
    job.GivenUp = true;
    job.Files.Cancel();
    if (job.Started)
        Platform::LowerThreadPriority(job.Thread);
    s_Outstanding++;
    std::lock_guard<std::mutex> guard(s_GivenUpLock);
    s_GivenUp.insert(job.Path);
}

// Whether the library's last error text may be read: it is one string for
// the whole library, which an import given up on would write to when it
// failed. Once such imports have all returned, none can.
bool CanReadLibraryError() {
    return s_Outstanding.load() == 0;
}

int RunImport(void* data) {
    std::shared_ptr<ImportJob>* handle = (std::shared_ptr<ImportJob>*)data;
    std::shared_ptr<ImportJob> job = std::move(*handle);
    delete handle;
    {
        std::lock_guard<std::mutex> guard(job->Lock);
        job->Thread = Platform::CurrentThread();
        job->Started = true;
    }
    const aiScene* scene = job->AI.aiImportFileEx(job->Path.c_str(), job->Flags, job->Files.GetFileIO());

    std::lock_guard<std::mutex> guard(job->Lock);
    if (job->GivenUp) {
        if (scene)
            job->AI.aiReleaseImport(scene);
        s_Outstanding--;
        return 0;
    }
    if (!scene && CanReadLibraryError()) {
        const char* error = job->AI.aiGetErrorString();
        job->Error = error ? error : "";
    }
    job->Scene = scene;
    job->Done = true;
    job->Finished.notify_one();
    return 0;
}

// False when no thread could be made; the job is then the caller's alone.
bool StartWorker(const std::shared_ptr<ImportJob>& job) {
    std::shared_ptr<ImportJob>* handle = new std::shared_ptr<ImportJob>(job);
    SDL_Thread* thread = SDL_CreateThread(RunImport, "ModelImport", handle);
    if (!thread) {
        delete handle;
        return false;
    }
    SDL_DetachThread(thread);
    return true;
}

// The processor time an import may use: the base, and a second more for
// each MiB of the model file, as larger files take longer.
double ProcessorBudget(size_t length) {
    return ModelImportWorker::BaseDeadlineMs / 1000.0 + (double)(length / (1024 * 1024));
}

// How long to wait however little processor time the import has had: a
// worker blocked for good (a file that never opens) uses none, while one
// on a busy machine may get a tenth of a processor.
const double WallFactor = 10.0;

// Waits, under the job's lock, for the import to end; false (the reason
// logged) when it ran out of time first. The limit is processor time rather
// than time on the clock, so that a busy machine, which slows the import
// down, does not make a sound file fail.
bool WaitForImport(std::unique_lock<std::mutex>& lock, ImportJob& job, const char* path, size_t length) {
    const double budget = ProcessorBudget(length);
    const Clock::time_point start = Clock::now();
    const Clock::duration step = std::chrono::milliseconds(20);
    for (;;) {
        if (job.Finished.wait_for(lock, step, [&job] { return job.Done; }))
            return true;
        double used = job.Started ? Platform::ThreadProcessorSeconds(job.Thread) : 0.0;
        if (used > budget) {
            ImporterReport(LOG_ERROR, "Couldn't import %s: the import took more than %.1f seconds of processor time",
                           path, budget);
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

ModelImportWorker::~ModelImportWorker() {
    if (Job && Job->Scene)
        AI.aiReleaseImport(Job->Scene);
}

const aiScene* ModelImportWorker::Import(const char* path, uint8_t* data, size_t length, const char* directory,
                                         unsigned flags) {
    if (WasGivenUp(path)) {
        Memory::Free(data);
        ImporterReport(LOG_ERROR, "Couldn't import %s: an earlier import of it did not end in time", path);
        return nullptr;
    }
    if (s_Outstanding.load() >= MaxOutstanding) {
        Memory::Free(data);
        ImporterReport(LOG_ERROR, "Couldn't import %s: %d earlier imports are still stuck", path, MaxOutstanding);
        return nullptr;
    }
    std::shared_ptr<ImportJob> job = std::make_shared<ImportJob>(AI, path, data, length, directory, flags);
    if (!StartWorker(job)) {
        ImporterReport(LOG_ERROR, "Couldn't import %s: no thread to import on (%s)", path, SDL_GetError());
        return nullptr;
    }

    std::unique_lock<std::mutex> lock(job->Lock);
    if (!WaitForImport(lock, *job, path, length)) {
        GiveUp(*job);
        return nullptr;
    }
    if (!job->Scene) {
        if (job->Error.empty())
            ImporterReport(LOG_ERROR, "Couldn't import %s", path);
        else
            ImporterReport(LOG_ERROR, "Couldn't import %s: %s", path, job->Error.c_str());
        return nullptr;
    }
    Job = job;
    return job->Scene;
}

int ModelImportWorker::Outstanding() {
    return s_Outstanding.load();
}
