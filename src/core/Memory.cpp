/*
 * Wraps the C allocator. While IsTracking is set, it records each live block in three parallel
 * vectors (address, size, name) that share one index, and keeps a running MemoryUsage. Every table
 * change happens under one recursive mutex, so Realloc can hold it while calling helpers that lock
 * again. Free and Remove drop an entry, Track and TrackLast rename or resize one, and CheckLeak,
 * PrintLeak and ClearTrackedMemory read or empty the tables.
 */
#include "Prelude.h"

#include "core/Memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Log.h"

// Off by default: blocks allocated before it is set have no entry, and lookups on them find
// nothing.
bool Memory::IsTracking = false;
size_t Memory::MemoryUsage = 0;
std::vector<void*> Memory::TrackedMemory;
std::vector<size_t> Memory::TrackedSizes;
std::vector<const char*> Memory::TrackedMemoryNames;

namespace {

// Audio and script threads allocate too; the three tables move together.
std::recursive_mutex s_TrackMutex;

// Index of the block's entry, or -1. The first match counts.
long FindEntry(void* block) {
    // A linear scan, so each lookup costs the number of tracked blocks. This helper takes no lock;
    // each of its callers already holds s_TrackMutex.
    for (size_t i = 0; i < Memory::TrackedMemory.size(); i++)
        if (Memory::TrackedMemory[i] == block)
            return (long)i;
    return -1;
}

void AddEntry(void* block, size_t size, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    Memory::TrackedMemory.push_back(block);
    Memory::TrackedSizes.push_back(size);
    Memory::TrackedMemoryNames.push_back(name);
    Memory::MemoryUsage += size;
}

void RemoveEntry(void* block) {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    long i = FindEntry(block);
    if (i < 0)
        return;
    // Usage falls by the size recorded in the entry. The three erases at one index keep the
    // vectors aligned.
    Memory::MemoryUsage -= Memory::TrackedSizes[(size_t)i];
    Memory::TrackedMemory.erase(Memory::TrackedMemory.begin() + i);
    Memory::TrackedSizes.erase(Memory::TrackedSizes.begin() + i);
    Memory::TrackedMemoryNames.erase(Memory::TrackedMemoryNames.begin() + i);
}

}  // namespace

void* Memory::Malloc(size_t size) {
    void* block = malloc(size);
    if (IsTracking) {
        // A failed allocation is logged only while tracking; either way the null goes back for the
        // caller to check.
        if (block)
            AddEntry(block, size, nullptr);
        else
            Log::Print(LOG_ERROR, "Could not allocate memory for Malloc!");
    }
    return block;
}

void* Memory::Calloc(size_t count, size_t size) {
    void* block = calloc(count, size);
    if (IsTracking) {
        // The recorded size is count * size; for example, 4 items of 16 bytes record 64.
        if (block)
            AddEntry(block, count * size, nullptr);
        else
            Log::Print(LOG_ERROR, "Could not allocate memory for Calloc!");
    }
    return block;
}

void* Memory::TrackedMalloc(const char* name, size_t size) {
    void* block = malloc(size);
    // Unlike Malloc, failure is logged even when tracking is off; the name is kept only while
    // tracking.
    if (!block)
        Log::Print(LOG_ERROR, "Could not allocate memory for TrackedMalloc!");
    else if (IsTracking)
        AddEntry(block, size, name);
    return block;
}

void* Memory::TrackedCalloc(const char* name, size_t count, size_t size) {
    void* block = calloc(count, size);
    if (IsTracking) {
        if (block)
            AddEntry(block, count * size, name);
        else
            Log::Print(LOG_ERROR, "Could not allocate memory for TrackedCalloc!");
    }
    return block;
}

void* Memory::Realloc(void* block, size_t size) {
    // Without tracking, this is plain realloc, with its usual handling of a null block and of
    // failure.
    if (!IsTracking)
        return realloc(block, size);

    // Hold the tables across the reallocation so that no other thread sees
    // the old address while it is being replaced.
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    void* moved = realloc(block, size);
    // The old block stays valid and its entry untouched, so the caller still owns it.
    if (!moved) {
        Log::Print(LOG_ERROR, "Could not allocate memory for Realloc!");
        return nullptr;
    }
    // A null or untracked block gets no entry here. A tracked one keeps its index and name, with
    // its address and size replaced: 100 bytes grown to 300 raises MemoryUsage by 200.
    long i = block ? FindEntry(block) : -1;
    if (i >= 0) {
        MemoryUsage = MemoryUsage - TrackedSizes[(size_t)i] + size;
        TrackedMemory[(size_t)i] = moved;
        TrackedSizes[(size_t)i] = size;
    }
    return moved;
}

void Memory::Free(void* block) {
    if (!block)
        return;
    // The entry is dropped while the address still belongs to this block.
    if (IsTracking)
        RemoveEntry(block);
    free(block);
}

void Memory::Remove(void* block) {
    // Drops the entry and leaves the block allocated.
    if (IsTracking && block)
        RemoveEntry(block);
}

void Memory::Track(void* block, const char* name) {
    if (!IsTracking)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    // Renames only a block already tracked; an unknown address is ignored.
    long i = FindEntry(block);
    if (i >= 0)
        TrackedMemoryNames[(size_t)i] = name;
}

void Memory::Track(void* block, size_t size, const char* name) {
    if (!IsTracking)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    long i = FindEntry(block);
    // An unknown block is appended with the given size. MemoryUsage is not changed here, nor below
    // when an existing entry's size is replaced.
    if (i < 0) {
        TrackedMemory.push_back(block);
        TrackedSizes.push_back(size);
        TrackedMemoryNames.push_back(name);
        return;
    }
    TrackedSizes[(size_t)i] = size;
    TrackedMemoryNames[(size_t)i] = name;
}

void Memory::TrackLast(const char* name) {
    if (!IsTracking)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    // Renames whichever entry sits at the end of the table; an empty table is left alone.
    if (!TrackedMemoryNames.empty())
        TrackedMemoryNames.back() = name;
}

const char* Memory::GetName(void* block) {
    if (!IsTracking)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    long i = FindEntry(block);
    // Null when not tracking, when the block is unknown, or when its entry has no name.
    return i >= 0 ? TrackedMemoryNames[(size_t)i] : nullptr;
}

void Memory::Memset4(void* dest, uint32_t value, size_t count) {
    // count is in 4-byte words, so count 3 fills 12 bytes. memcpy writes each word without needing
    // dest to be aligned.
    uint8_t* out = (uint8_t*)dest;
    for (size_t i = 0; i < count; i++)
        memcpy(out + i * 4, &value, 4);
}

size_t Memory::CheckLeak() {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    size_t total = 0;
    // Sums the recorded sizes rather than reading MemoryUsage, so blocks added by Track are
    // included.
    for (size_t size : TrackedSizes)
        total += size;
    return total;
}

void Memory::PrintLeak() {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    Log::Print(LOG_VERBOSE, "Printing unfreed memory... (%u count)", (unsigned)TrackedMemory.size());
    size_t total = 0;
    for (size_t i = 0; i < TrackedMemory.size(); i++) {
        const char* name = TrackedMemoryNames[i] ? TrackedMemoryNames[i] : "no name";
        Log::Print(LOG_VERBOSE, " : %p [%u bytes] (%s)", TrackedMemory[i], (unsigned)TrackedSizes[i], name);
        total += TrackedSizes[i];
    }
    // Bytes are floored to whole KiB before dividing: 1,572,864 bytes prints 1.500 MB.
    Log::Print(LOG_VERBOSE, "Total: %u bytes (%.3f MB)", (unsigned)total, (double)(total / 1024) / 1024.0);
}

void Memory::ResetState() {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    // Forgets every entry without freeing any block, and turns tracking off.
    IsTracking = false;
    MemoryUsage = 0;
    TrackedMemory.clear();
    TrackedSizes.clear();
    TrackedMemoryNames.clear();
}

void Memory::ClearTrackedMemory() {
    std::lock_guard<std::recursive_mutex> lock(s_TrackMutex);
    std::vector<void*> blocks;
    // The swap takes the address list out under the lock, so the tables are already empty when
    // each block is handed to free.
    blocks.swap(TrackedMemory);
    TrackedSizes.clear();
    TrackedMemoryNames.clear();
    MemoryUsage = 0;
    for (void* block : blocks)
        free(block);
}
