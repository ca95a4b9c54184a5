/*
 * Logs an allocation error and ends the process when ChainedHashMap allocation fails.
 */
#include "Prelude.h"

#include "core/hash/ChainedHashMap.h"

#include <cstdlib>

#include "core/Host.h"
#include "core/Log.h"

void ChainedHashMapAllocationFailed() {
    Log::Print(LOG_ERROR, "Could not allocate memory for ChainedHashMap data!");
    Host::FatalExitNow();
}
