// Tries assimp's import of a model in a copy of the engine's process before
// the engine imports it itself, because on some damaged files the library
// never returns (a PLY cut inside its header spins for good; a binary .x
// that lost a byte spins taking memory without end) and on others it may
// crash. A copy that runs out of time is killed, taking all it holds with
// it, and the load fails with the reason; one that the library crashed is
// refused as well. A model the copy imported is then imported in the
// engine from the same bytes and files, which ends as the copy's import did.
// A file refused once is refused at once when asked for again.
#ifndef QUERN_MEDIA_MODEL_IMPORT_TRIAL_H
#define QUERN_MEDIA_MODEL_IMPORT_TRIAL_H

#include "Prelude.h"

struct AssimpFunctions;
class ResourceIOSystem;

class ModelImportTrial {
public:
    // The processor time the trial may use: BaseDeadlineMs, and one more
    // second for each MiB of the model file; ten times that on the clock,
    // for a trial blocked without working.
    static unsigned& BaseDeadlineMs;

    // The default deadline again, and no model refused yet.
    static void ResetState();

    // Whether the model, known as path and read through files, may be
    // imported with the flags; false with the reason logged.
    static bool Passes(const AssimpFunctions& ai, ResourceIOSystem& files, const char* path, size_t length,
                       unsigned flags);
};

#endif
