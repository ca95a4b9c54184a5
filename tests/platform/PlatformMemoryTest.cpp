#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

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

}  // namespace
