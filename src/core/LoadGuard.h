// The one answer to memory running out while outside data is loaded: the
// load fails alone, with an error naming its file, and the game goes on.
//
// A loader's allocations fail in three ways: a standard container or new
// raises std::bad_alloc, a table that the file's data sizes (made with
// HashMap's LoadedTableStorage) raises it too, and Memory gives null, which
// the loader checks where it allocates. Run catches the first two at the
// loader's entry, where what the load owns so far is released. Core tables
// keep their own answer: one that cannot grow ends the process. A guarded
// load also names its file (LoadingFile) for what is said of its content
// meanwhile, so that one scope names the file for every error of the load.
#ifndef QUERN_CORE_LOAD_GUARD_H
#define QUERN_CORE_LOAD_GUARD_H

#include "Prelude.h"

#include <new>

#include "core/LoadingFile.h"

class LoadGuard {
public:
    // Runs load(), which gives whether it worked; when memory runs out
    // inside it, logs "Out of memory loading \"%s\"!" with the file and
    // gives false.
    template <typename Load>
    static bool Run(const char* file, Load&& load) {
        LoadingFile reading(file);
        try {
            return load();
        }
        catch (const std::bad_alloc&) {
            ReportOutOfMemory(file);
            return false;
        }
    }
    // As Run, for a file the game cannot start without (its configuration):
    // running out of memory ends the process with status -1 after the same
    // error, as a syntax error in such a file does.
    template <typename Load>
    static bool RunOrExit(const char* file, Load&& load) {
        LoadingFile reading(file);
        try {
            return load();
        }
        catch (const std::bad_alloc&) {
            ReportOutOfMemory(file);
            ExitOutOfMemory();
        }
    }

    static void ReportOutOfMemory(const char* file);
    // For a loader that got null from Memory deep inside a load that Run
    // guards: unwinds to the guard as a container would.
    [[noreturn]] static void OutOfMemory();

private:
    [[noreturn]] static void ExitOutOfMemory();
};

#endif
