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

    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    bool GivenUp = false;
    const aiScene* Scene = nullptr;
    std::string Error;

    ImportJob(const AssimpFunctions& ai, const char* path, uint8_t* data, size_t length, const char* directory,
              unsigned flags)
        : AI(ai), Path(path), Data(data), Files(path, data, length, directory), Flags(flags) {}
    ~ImportJob() { Memory::Free(Data); }
};

namespace {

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

void GiveUp(ImportJob& job) {
    job.GivenUp = true;
    job.Files.Cancel();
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
    // The main thread is waiting and the audio thread must not be starved;
    // a thread that never ends takes only time nothing else wants.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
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

std::chrono::milliseconds Deadline(size_t length) {
    return std::chrono::milliseconds(ModelImportWorker::BaseDeadlineMs) +
           std::chrono::milliseconds(length / (1024 * 1024) * 1000);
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

    std::chrono::milliseconds deadline = Deadline(length);
    std::unique_lock<std::mutex> lock(job->Lock);
    if (!job->Finished.wait_for(lock, deadline, [&job] { return job->Done; })) {
        GiveUp(*job);
        ImporterReport(LOG_ERROR, "Couldn't import %s: the import took longer than %.1f seconds", path,
                       deadline.count() / 1000.0);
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
