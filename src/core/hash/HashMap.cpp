#include "Prelude.h"

#include "core/hash/HashMap.h"

#include <atomic>
#include <cstdlib>

#include "core/Host.h"
#include "core/Log.h"

namespace {
std::atomic<uint64_t> s_NextGenerationBlock{0};
}  // namespace

uint64_t HashMapGenerations::TakeBlock() {
    return s_NextGenerationBlock.fetch_add(BlockSize, std::memory_order_relaxed);
}

void HashMapAllocationFailed() {
    Log::Print(LOG_ERROR, "Could not allocate memory for HashMap data!");
    Host::FatalExitNow();
}
