#include "Prelude.h"

#include "core/hash/HashMap.h"

#include <cstdlib>

#include "core/Log.h"

uint64_t HashMapGenerations::Last = 0;

void HashMapAllocationFailed() {
    Log::Print(LOG_ERROR, "Could not allocate memory for HashMap data!");
    exit(-1);
}
