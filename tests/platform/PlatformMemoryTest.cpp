#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/PlatformMemory.h"

namespace {

TEST(PlatformMemoryTest, PoolBlocksAreAlignedZeroedAndWritable) {
    unsigned char* blocks[2];
    for (unsigned char*& block : blocks) {
        block = (unsigned char*)Platform::AllocatePoolBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((uintptr_t)block % Platform::PoolBlockSize, 0u);
        EXPECT_EQ(std::count(block, block + Platform::PoolBlockSize, 0), (long)Platform::PoolBlockSize);
        memset(block, 0xA5, Platform::PoolBlockSize);
    }
    EXPECT_EQ(std::count(blocks[0], blocks[0] + Platform::PoolBlockSize, 0xA5), (long)Platform::PoolBlockSize);
    for (unsigned char* block : blocks)
        Platform::FreePoolBlock(block);
}

#ifdef __GLIBC__
// Freed memory that the C library keeps serves large blocks too: a 1 MiB
// block allocated and freed over and over is mapped from the system at
// most once, as with the C library's defaults, not anew every time. The
// C library starts from the mmap threshold of a fresh process (128 KiB),
// which this process may have raised. (A sanitizer's allocator maps nothing
// through the C library: 0 there.)
TEST(PlatformMemoryTest, RetainedMemoryServesLargeBlocksWithoutMappingEachOne) {
    const size_t size = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    Platform::RetainFreedMemory(256 * 1024 * 1024);
    int mapped = 0;
    for (int i = 0; i < 100; i++) {
        size_t before = mallinfo2().hblks;
        char* block = (char*)malloc(size);
        ASSERT_NE(block, nullptr);
        memset(block, i, size);
        asm volatile("" : : "r"(block) : "memory");  // the block is used
        mapped += mallinfo2().hblks > before;
        free(block);
    }
    EXPECT_LE(mapped, 1);
}
#endif

}  // namespace
