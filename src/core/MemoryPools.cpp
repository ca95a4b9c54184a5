#include "Prelude.h"

#include "core/MemoryPools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Log.h"

MemoryPool MemoryPools::Pools[MEMPOOL_COUNT];

namespace {

const uint32_t PoolSizes[MEMPOOL_COUNT] = {
    16 * 1024 * 1024, 2 * 1024 * 1024, 2 * 1024 * 1024, 2 * 1024 * 1024, 1024,
};

// Block header words.
enum { HEADER_LIVE, HEADER_DATA_INDEX, HEADER_LENGTH, HEADER_WORDS };

const uint32_t MaxReferences = MEMPOOL_MAX_REFERENCES;

// Data bytes of a request: the size with its two low bits cleared, plus 4.
uint64_t DataLength(unsigned size) {
    return (uint64_t)(size & ~3u) + 4;
}

uint32_t BlockWords(const uint32_t* header) {
    return HEADER_WORDS + header[HEADER_LENGTH] / 4;
}

// Whether a block of length data bytes fits behind the used words. The
// header counts too, so the last block never ends past the pool.
bool HasRoom(const MemoryPool& pool, uint64_t length) {
    if (!pool.Storage)
        return false;
    return ((uint64_t)pool.Used + HEADER_WORDS) * 4 + length <= pool.Size;
}

void Remember(MemoryPool& pool, void** holder, void* value) {
    pool.ReferenceHolders[pool.ReferenceCount] = holder;
    pool.ReferenceValues[pool.ReferenceCount] = value;
    pool.ReferenceCount++;
}

void PrintAllocated(uint64_t total) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (total > 1024 && unit < 3) {
        total /= 1024;
        unit++;
    }
    printf("Successfully allocated %d %s for memory pools.\n", (int)total, units[unit]);
}

// A live block's data address before and after compaction.
struct Move {
    void* From;
    void* To;
};

// Slides the blocks that some remembered value points at down over the dead
// ones. Returns the words freed; moves lists the live blocks in order.
uint32_t Compact(MemoryPool& pool, std::vector<Move>& moves) {
    std::vector<void*> live(pool.ReferenceValues, pool.ReferenceValues + pool.ReferenceCount);
    std::sort(live.begin(), live.end());

    uint32_t freed = 0, next = 0;
    for (uint32_t at = 0; at < pool.Used;) {
        uint32_t* header = pool.Storage + at;
        uint32_t words = BlockWords(header);
        void* data = header + HEADER_WORDS;
        header[HEADER_LIVE] = 0;
        if (std::binary_search(live.begin(), live.end(), data)) {
            header[HEADER_LIVE] = 1;
            if (next != at)
                memmove(pool.Storage + next, header, (size_t)words * 4);
            moves.push_back({data, pool.Storage + next + HEADER_WORDS});
            next += words;
        }
        else {
            freed += words;
        }
        at += words;
    }
    return freed;
}

// Points every remembered variable of a moved block, and the block's own
// header, at the block's new place.
void Relink(MemoryPool& pool, const std::vector<Move>& moves) {
    auto byFrom = [](const Move& move, void* address) { return move.From < address; };
    for (uint32_t i = 0; i < pool.ReferenceCount; i++) {
        void* value = pool.ReferenceValues[i];
        auto move = std::lower_bound(moves.begin(), moves.end(), value, byFrom);
        if (move == moves.end() || move->From != value)
            continue;
        pool.ReferenceValues[i] = move->To;
        *pool.ReferenceHolders[i] = move->To;
    }
    for (const Move& move : moves) {
        uint32_t* header = (uint32_t*)move.To - HEADER_WORDS;
        header[HEADER_DATA_INDEX] = (uint32_t)(header - pool.Storage) + HEADER_WORDS;
    }
}

}  // namespace

// The reference tables are read only below ReferenceCount, so they are not
// cleared: writing their megabytes would cost start-up a page fault a page.
bool MemoryPools::Init() {
    Dispose();
    uint64_t total = 0;
    for (int i = 0; i < MEMPOOL_COUNT; i++) {
        Pools[i].Size = PoolSizes[i];
        Pools[i].Storage = (uint32_t*)malloc(PoolSizes[i]);
        if (!Pools[i].Storage) {
            Log::Print(LOG_ERROR, "Pool %d could not be allocated.", i);
            return false;
        }
        total += PoolSizes[i];
    }
    PrintAllocated(total);
    return true;
}

void* MemoryPools::Alloc(void** holder, unsigned size, int index, bool clear) {
    if (!holder)
        return nullptr;
    MemoryPool& pool = Pools[index];
    if (pool.ReferenceCount >= MaxReferences) {
        CleanupReferences(index);
        if (pool.ReferenceCount >= MaxReferences) {
            Log::Print(LOG_ERROR, "Too many references!");
            return *holder;
        }
    }

    uint64_t length = DataLength(size);
    if (!HasRoom(pool, length)) {
        RunGC(index);
        if (!HasRoom(pool, length)) {
            Log::Print(LOG_ERROR, "Not enough space in pool %d for 0x%X bytes (0x%X total, 0x%X remaining)",
                       index, (unsigned)length, pool.Size, pool.Size - pool.Used * 4);
            return *holder;
        }
    }

    uint32_t* header = pool.Storage + pool.Used;
    header[HEADER_LIVE] = 1;
    header[HEADER_DATA_INDEX] = pool.Used + HEADER_WORDS;
    header[HEADER_LENGTH] = (uint32_t)length;
    void* data = header + HEADER_WORDS;
    *holder = data;
    pool.Used += BlockWords(header);

    Remember(pool, holder, data);
    if (pool.ReferenceCount >= MaxReferences)
        CleanupReferences(index);
    if (clear)
        memset(data, 0, (size_t)length);
    return data;
}

void MemoryPools::PassReference(void** to, void** from, int index) {
    if (!from || !to)
        return;
    MemoryPool& pool = Pools[index];
    *to = *from;
    if (pool.ReferenceCount < MaxReferences)
        Remember(pool, to, *from);
    if (pool.ReferenceCount >= MaxReferences)
        CleanupReferences(index);
}

void MemoryPools::CleanupReferences(int index) {
    MemoryPool& pool = Pools[index];
    uint32_t before = pool.ReferenceCount, kept = 0;
    for (uint32_t i = 0; i < before; i++) {
        void** holder = pool.ReferenceHolders[i];
        void* value = pool.ReferenceValues[i];
        if (*holder != value)
            continue;
        pool.ReferenceHolders[kept] = holder;
        pool.ReferenceValues[kept] = value;
        kept++;
    }
    if (kept != before)
        printf("Freed 0x%X refs out of 0x%X possible (0x%X max)\n", before - kept, before, MaxReferences);
    // Entries behind the count are zero already; only the vacated ones need it.
    pool.ReferenceCount = kept;
    memset(pool.ReferenceHolders + kept, 0, (before - kept) * sizeof(void**));
    memset(pool.ReferenceValues + kept, 0, (before - kept) * sizeof(void*));
}

void MemoryPools::RunGC(int index) {
    CleanupReferences(index);
    MemoryPool& pool = Pools[index];
    pool.Collections++;
    if (pool.Used == 0)
        return;

    std::vector<Move> moves;
    uint32_t freed = Compact(pool, moves);
    if (freed == 0)
        return;
    printf("Freed 0x%X blocks out of 0x%X possible (0x%X max)\n", freed, pool.Used, pool.Size / 4);
    pool.Used -= freed;
    Relink(pool, moves);
}

void MemoryPools::ClearPool(int index) {
    MemoryPool& pool = Pools[index];
    pool.Used = 0;
    pool.ReferenceCount = 0;
    memset(pool.ReferenceHolders, 0, sizeof pool.ReferenceHolders);
    memset(pool.ReferenceValues, 0, sizeof pool.ReferenceValues);
}

void MemoryPools::Dispose() {
    for (MemoryPool& pool : Pools) {
        free(pool.Storage);
        pool.Storage = nullptr;
        pool.Used = pool.Size = 0;
        pool.ReferenceCount = 0;
        pool.Collections = 0;
    }
}
