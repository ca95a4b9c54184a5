// Large blocks of memory straight from the operating system, for pools that
// carve many small objects out of them, and how much freed memory the C
// library keeps.
#ifndef QUERN_PLATFORM_MEMORY_H
#define QUERN_PLATFORM_MEMORY_H

#include "Prelude.h"

namespace Platform {

// The size, alignment and granularity of a block from AllocatePoolBlock:
// one huge page where the system offers them.
const size_t PoolBlockSize = 2 * 1024 * 1024;

// A block of PoolBlockSize bytes aligned to its size, zero-filled and
// already backed by memory (on huge pages when the system has them), so
// that filling it costs no page fault per small page; null when memory is
// exhausted.
void* AllocatePoolBlock();
void FreePoolBlock(void* block);

// The bytes of a block from malloc that its owner may use, at least what
// was asked for; the same from its allocation until it is freed.
size_t UsableSize(void* block);

// Lets the C library keep up to the given number of freed bytes for reuse
// rather than return them to the system as soon as they are free; blocks up
// to its own limit for them (32 MiB on 64-bit systems) are then served from
// what it keeps, not mapped anew each time.
void RetainFreedMemory(size_t bytes);

}  // namespace Platform

#endif
