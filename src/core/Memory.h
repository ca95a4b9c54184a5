// The engine's allocation functions. With tracking on (dev trackMemory),
// every block is recorded with its size and an optional name so that what
// is left at shutdown can be reported.
#ifndef QUERN_CORE_MEMORY_H
#define QUERN_CORE_MEMORY_H

#include "Prelude.h"

#include <vector>

class Memory {
public:
    static bool IsTracking;
    static size_t MemoryUsage;
    static std::vector<void*> TrackedMemory;
    static std::vector<size_t> TrackedSizes;
    static std::vector<const char*> TrackedMemoryNames;

    static void* Malloc(size_t size);
    static void* Calloc(size_t count, size_t size);
    // Names must outlive the run: they are kept, not copied.
    static void* TrackedMalloc(const char* name, size_t size);
    static void* TrackedCalloc(const char* name, size_t count, size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);
    // Forgets a tracked block without freeing it.
    static void Remove(void* block);
    static void Track(void* block, const char* name);
    static void Track(void* block, size_t size, const char* name);
    static void TrackLast(const char* name);
    static const char* GetName(void* block);
    static void Memset4(void* dest, uint32_t value, size_t count);
    static size_t CheckLeak();
    static void PrintLeak();
    // Frees every tracked block.
    static void ClearTrackedMemory();
    // Tracking off and the tables empty, as in a fresh process. Frees
    // nothing: the blocks still belong to whoever holds them.
    static void ResetState();
};

#endif
