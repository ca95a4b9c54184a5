// Runs assimp's import of one model on a thread of its own, because on some
// damaged files (a PLY cut inside its header, a binary .x that lost a byte)
// the library never returns: the main thread waits a bounded time and then
// gives the import up, failing the load, so the game goes on. The bound is
// the processor time the import uses, with a longer one on the clock for an
// import that hangs without using any.
//
// A given-up import keeps its thread, which may never end. It owns all it
// touches (the file's bytes, the file system, the scene it may still make),
// so nothing it uses is freed under it; it runs on at the lowest priority
// and frees them itself if it ever finishes. A file given up on is
// refused at once when asked for again, and only a few such imports may be
// outstanding; beyond that imports are refused at once rather than leave
// thread after thread spinning.
//
// Includes assimp's headers: only the importer (and its test) includes this
// file.
#ifndef QUERN_MEDIA_MODEL_IMPORT_WORKER_H
#define QUERN_MEDIA_MODEL_IMPORT_WORKER_H

#include "Prelude.h"

#include <memory>

#include <assimp/scene.h>

struct AssimpFunctions;
struct ImportJob;

class ModelImportWorker {
public:
    // Imports given up on that may still be running, at most.
    static const int MaxOutstanding = 2;
    // The processor time an import may take: BaseDeadlineMs, and one more
    // second for each MiB of the model file; ten times that on the clock.
    static unsigned BaseDeadlineMs;

    explicit ModelImportWorker(const AssimpFunctions& ai) : AI(ai) {}
    // Releases the scene imported, if any.
    ~ModelImportWorker();
    ModelImportWorker(const ModelImportWorker&) = delete;
    ModelImportWorker& operator=(const ModelImportWorker&) = delete;

    // Imports the model held in data (taken: freed with Memory::Free once
    // the import no longer needs it), known as path, whose other files are
    // looked for relative to directory. The scene, which lives as long as
    // this worker; or null, with the reason logged.
    const aiScene* Import(const char* path, uint8_t* data, size_t length, const char* directory, unsigned flags);

    // Imports given up on that have not ended yet.
    static int Outstanding();

private:
    const AssimpFunctions& AI;
    // Shared with the thread while it runs; it holds the files the scene
    // was read through, which must outlive the scene.
    std::shared_ptr<ImportJob> Job;
};

#endif
