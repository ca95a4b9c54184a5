/*
 * Supplies HashMap's out-of-line parts: the process-wide counter that hands out generation blocks,
 * the storage for file-sized tables, and the fatal allocation hook.
 */
#include "Prelude.h"

#include "core/hash/HashMap.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/Host.h"
#include "core/Log.h"

namespace {

std::atomic<uint64_t> s_NextGenerationBlock{0};

// Leaves the tag untouched, and FreeLoadedSlots ignores it.
void* AllocateLoadedSlots(size_t size, const char* name, uint8_t*) {
    void* slots = Memory::TrackedCalloc(name, 1, size);
    // Throws instead of returning null, so HashMapAllocationFailed is never reached for these
    // tables.
    if (!slots)
        throw std::bad_alloc();
    return slots;
}

void FreeLoadedSlots(void* slots, uint8_t) {
    Memory::Free(slots);
}

const HashMapStorage s_LoadedTableStorage = {AllocateLoadedSlots, FreeLoadedSlots};

}  // namespace

const HashMapStorage* LoadedTableStorage() {
    return &s_LoadedTableStorage;
}

uint64_t HashMapGenerations::TakeBlock() {
    // Only distinct block starts matter here, so relaxed ordering is enough.
    return s_NextGenerationBlock.fetch_add(BlockSize, std::memory_order_relaxed);
}

void HashMapAllocationFailed() {
    Log::Print(LOG_ERROR, "Could not allocate memory for HashMap data!");
    Host::FatalExitNow();
}
