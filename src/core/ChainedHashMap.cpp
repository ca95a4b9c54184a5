/*
 * Logs an error and exits with status -1 when ChainedHashMap allocation fails.
 */
#include "Prelude.h"

#include "core/ChainedHashMap.h"

#include <cstdlib>

#include "core/Log.h"

void ChainedHashMapAllocationFailed() {
    Log::Print(LOG_ERROR, "Could not allocate memory for ChainedHashMap data!");
    exit(-1);
}
