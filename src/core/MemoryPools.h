// Five fixed memory pools that hand out blocks by reference: the caller
// passes the address of its own pointer variable, the pool writes the block's
// address into it and remembers that variable, and a compaction (RunGC)
// moves live blocks together and rewrites every remembered variable.
//
// A block is live while some remembered variable still holds its address.
// Blocks lie back to back from word 0 of a pool, each a three-word header
// (live flag, word index of its data, data length in bytes) followed by its
// data. Main thread only.
#ifndef QUERN_CORE_MEMORY_POOLS_H
#define QUERN_CORE_MEMORY_POOLS_H

#include "Prelude.h"

enum {
    MEMPOOL_COUNT = 5,
    MEMPOOL_MAX_REFERENCES = 61440,
};

struct MemoryPool {
    uint32_t* Storage;
    uint32_t Used;  // words in use from the start of Storage
    uint32_t Size;  // bytes
    void** ReferenceHolders[MEMPOOL_MAX_REFERENCES];
    void* ReferenceValues[MEMPOOL_MAX_REFERENCES];
    uint32_t ReferenceCount;
    uint32_t Collections;
};

class MemoryPools {
public:
    static MemoryPool Pools[MEMPOOL_COUNT];

    // Allocates every pool; false (after logging) when one cannot be, the
    // pools allocated before it staying allocated.
    static bool Init();
    // Hands out a block of at least size bytes and remembers *holder as its
    // holder. When the pool is full or remembers too many holders, logs and
    // returns the holder's current value, which it leaves unchanged.
    static void* Alloc(void** holder, unsigned size, int pool, bool clear);
    // Makes *to a second holder of the block *from holds.
    static void PassReference(void** to, void** from, int pool);
    // Forgets the holders that no longer hold their block.
    static void CleanupReferences(int pool);
    // Drops the blocks no holder holds and moves the rest together.
    static void RunGC(int pool);
    // Empties a pool without freeing its storage.
    static void ClearPool(int pool);
    static void Dispose();
};

#endif
