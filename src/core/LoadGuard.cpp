/*
 * Handles running out of memory during a load: logs the file name, throws std::bad_alloc, or ends
 * the process at once without the fatal hook.
 */
#include "Prelude.h"

#include "core/LoadGuard.h"

#include "core/Host.h"
#include "core/Log.h"

void LoadGuard::ReportOutOfMemory(const char* file) {
    // A null file name is logged as "(unnamed)".
    Log::Print(LOG_ERROR, "Out of memory loading \"%s\"!", file ? file : "(unnamed)");
}

void LoadGuard::OutOfMemory() {
    throw std::bad_alloc();
}

void LoadGuard::ExitOutOfMemory() {
    Host::FatalExitNow();
}
