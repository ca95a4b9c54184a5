// Tries assimp's import of a model in a copy of the engine's process before
// the engine imports it itself, because on some damaged files the library
// never returns (a PLY cut inside its header spins for good; a binary .x
// that lost a byte spins taking memory without end) and on others it may
// crash. Only a model that the copy imported is then imported in the
// engine, from the same bytes and files, which ends as the copy's import
// did; a failed import is reported with assimp's reason.
//
// The copy takes no lock: the files it opens come from the engine over its
// channel (ModelImportChannel). It has bounded processor time, clock time
// and memory, dumps no core and dies with the thread that made it. A copy
// that used up its processor time or memory, or crashed, proves the file
// bad: the file is refused at once when asked for again. One stopped by the
// clock without having worked, or by the game quitting, proves nothing.
#ifndef QUERN_MEDIA_MODEL_IMPORT_TRIAL_H
#define QUERN_MEDIA_MODEL_IMPORT_TRIAL_H

#include "Prelude.h"

struct AssimpFunctions;
class ResourceIOSystem;

class ModelImportTrial {
public:
    // The processor time the trial may use: BaseDeadlineMs, and one more
    // second for each MiB of the model file, at most three times the base;
    // ten times that on the clock, at most six times the base.
    static unsigned& BaseDeadlineMs;
    // The memory the copy may take beyond the engine's: BaseMemoryMiB and
    // sixteen times the model file, at most four times the base.
    static unsigned& BaseMemoryMiB;

    // The default limits again, and no model refused yet.
    static void ResetState();

    // Whether the model, known as path and read through files, may be
    // imported with the flags; false with the reason logged.
    static bool Passes(const AssimpFunctions& ai, ResourceIOSystem& files, const char* path, size_t length,
                       unsigned flags);
};

#endif
