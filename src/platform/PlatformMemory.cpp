#include "Prelude.h"

#include "platform/PlatformMemory.h"

#include <climits>
#include <cstdint>
#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// Older headers lack it; kernels before 5.14 refuse it, and the pages are
// then backed on first touch as usual.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Platform {

void* AllocatePoolBlock() {
    // Twice the size, so that an aligned block lies inside; the rest goes
    // back at once.
    size_t span = 2 * PoolBlockSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    uintptr_t start = (uintptr_t)mapped;
    uintptr_t aligned = (start + PoolBlockSize - 1) & ~(uintptr_t)(PoolBlockSize - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + PoolBlockSize < start + span)
        munmap((void*)(aligned + PoolBlockSize), start + span - aligned - PoolBlockSize);
    void* block = (void*)aligned;
    madvise(block, PoolBlockSize, MADV_HUGEPAGE);
    madvise(block, PoolBlockSize, MADV_POPULATE_WRITE);
    return block;
}

void FreePoolBlock(void* block) {
    if (block)
        munmap(block, PoolBlockSize);
}

size_t UsableSize(void* block) {
#ifdef __GLIBC__
    return malloc_usable_size(block);
#else
#error "UsableSize needs the C library's block size"
#endif
}

#ifdef __GLIBC__
// The largest mmap threshold glibc takes, and the one it raises its own to
// at most as large blocks are freed.
const size_t LargestMmapThreshold = 4 * 1024 * 1024 * sizeof(long);
#endif

void RetainFreedMemory(size_t bytes) {
#ifdef __GLIBC__
    size_t retained = bytes > INT_MAX ? INT_MAX : bytes;
    mallopt(M_TRIM_THRESHOLD, (int)retained);
    // Setting the trim threshold also stops glibc from raising its mmap
    // threshold as large blocks are freed: every block above the threshold
    // of the moment (128 KiB at start-up) would be mapped and unmapped, and
    // faulted in anew, on each allocation. Set it where glibc's own would
    // end, so that such blocks are kept too.
    size_t threshold = retained < LargestMmapThreshold ? retained : LargestMmapThreshold;
    mallopt(M_MMAP_THRESHOLD, (int)threshold);
#else
    (void)bytes;
#endif
}

}  // namespace Platform
