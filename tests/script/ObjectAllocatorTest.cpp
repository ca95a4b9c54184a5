/*
 * Checks the size-class pool behind script object allocation. Small requests come from slabs of
 * Platform::PoolBlockSize bytes and are handed out per size class. Requests above MaxPooledSize,
 * and requests made while Memory::IsTracking is on, bypass the pool and report class 0. Free needs
 * the class Allocate reported. The allocator's state is static, so TearDown turns tracking off and
 * calls Dispose after every test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Memory.h"
#include "platform/PlatformMemory.h"
#include "script/ObjectAllocator.h"

namespace {

class ObjectAllocatorTest : public testing::Test {
protected:
    void SetUp() override {
#if QUERN_ADDRESS_SANITIZER
        GTEST_SKIP() << "pooling is off under AddressSanitizer";
#endif
    }
    void TearDown() override {
        Memory::IsTracking = false;
        ObjectAllocator::Dispose();
    }
};

TEST_F(ObjectAllocatorTest, FreedBlocksServeTheNextRequestOfTheirClassOnly) {
    uint8_t first, second, other;
    void* a = ObjectAllocator::Allocate(40, &first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first, 3);  // 48 bytes
    ObjectAllocator::Free(a, first);

    // 80 bytes belongs to another class and cannot take the freed block. 33 rounds up to the same
    // 48-byte class as 40 and gets that block back.
    void* b = ObjectAllocator::Allocate(80, &other);
    EXPECT_NE(b, a);
    void* c = ObjectAllocator::Allocate(33, &second);
    EXPECT_EQ(c, a);
    EXPECT_EQ(second, first);
    ObjectAllocator::Free(b, other);
    ObjectAllocator::Free(c, second);
}

TEST_F(ObjectAllocatorTest, BlocksFromManySlabsNeverOverlap) {
    // Sizes of every class, enough of them to fill several slabs.
    struct Block {
        unsigned char* At;
        size_t Size;
        uint8_t Class;
    };
    std::vector<Block> blocks;
    // About three slabs' worth of blocks at a third of the largest pooled size each. Sizes step by
    // 37 modulo MaxPooledSize to spread over the classes. Every third block is freed at once, so
    // its space gets handed out again.
    int count = (int)(3 * Platform::PoolBlockSize / (ObjectAllocator::MaxPooledSize / 3));
    for (int i = 0; i < count; i++) {
        size_t size = 1 + (size_t)(i * 37) % ObjectAllocator::MaxPooledSize;
        Block block = {nullptr, size, 0};
        block.At = (unsigned char*)ObjectAllocator::Allocate(size, &block.Class);
        ASSERT_NE(block.At, nullptr);
        ASSERT_NE(block.Class, 0);
        // Each block is filled with its own byte, so a later block placed over it would show up as
        // a changed byte.
        memset(block.At, i & 0xFF, size);
        blocks.push_back(block);
        if (i % 3 == 0) {
            ObjectAllocator::Free(blocks.back().At, blocks.back().Class);
            blocks.pop_back();
        }
    }
    for (size_t i = 0; i < blocks.size(); i++) {
        unsigned char expected = blocks[i].At[0];
        for (size_t at = 0; at < blocks[i].Size; at++)
            ASSERT_EQ(blocks[i].At[at], expected) << "block " << i;
    }
    // Once sorted by address, each block must end at or before the start of the next.
    std::sort(blocks.begin(), blocks.end(), [](const Block& x, const Block& y) { return x.At < y.At; });
    for (size_t i = 1; i < blocks.size(); i++)
        EXPECT_LE(blocks[i - 1].At + blocks[i - 1].Size, blocks[i].At);
}

TEST_F(ObjectAllocatorTest, BigBlocksAndTrackedBlocksAreTheirOwn) {
    // The 99 is overwritten with 0, the class that marks a block as not pooled.
    uint8_t sizeClass = 99;
    void* big = ObjectAllocator::Allocate(ObjectAllocator::MaxPooledSize + 1, &sizeClass);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(sizeClass, 0);
    ObjectAllocator::Free(big, sizeClass);

    // While tracking is on, even a 24-byte request is a separate named allocation, and freeing it
    // removes it from TrackedMemory.
    Memory::IsTracking = true;
    void* tracked = ObjectAllocator::Allocate(24, &sizeClass);
    EXPECT_EQ(sizeClass, 0);
    EXPECT_STREQ(Memory::GetName(tracked), "AllocateObject");
    ObjectAllocator::Free(tracked, sizeClass);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
}

TEST_F(ObjectAllocatorTest, BigBlocksAreCountedWhileInUse) {
    size_t before = ObjectAllocator::LargeBlockBytes;
    uint8_t smallClass, bigClass;
    // A block of exactly MaxPooledSize is still pooled and not counted. The 100000-byte block is
    // counted with less than 4096 bytes on top.
    void* small = ObjectAllocator::Allocate(ObjectAllocator::MaxPooledSize, &smallClass);
    EXPECT_EQ(ObjectAllocator::LargeBlockBytes, before);
    void* big = ObjectAllocator::Allocate(100000, &bigClass);
    EXPECT_GE(ObjectAllocator::LargeBlockBytes, before + 100000);
    EXPECT_LT(ObjectAllocator::LargeBlockBytes, before + 100000 + 4096);
    ObjectAllocator::Free(big, bigClass);
    EXPECT_EQ(ObjectAllocator::LargeBlockBytes, before);
    ObjectAllocator::Free(small, smallClass);
}

// After a peak of small objects that are all garbage now, the memory goes
// back to the system; the blocks still in use stay where they are, and
// the free lists hand out no block of a slab that went.
TEST_F(ObjectAllocatorTest, SlabsWithNoBlockInUseGoBackToTheSystem) {
    const size_t size = 256;
    // Four slabs of 256-byte blocks. Only the slab holding kept still has a block in use once the
    // rest are freed.
    size_t count = 4 * Platform::PoolBlockSize / size;
    std::vector<unsigned char*> blocks;
    uint8_t sizeClass = 0;
    for (size_t i = 0; i < count; i++)
        blocks.push_back((unsigned char*)ObjectAllocator::Allocate(size, &sizeClass));
    // One block in use in the second slab.
    unsigned char* kept = blocks[count / 4 + 10];
    memset(kept, 0x5A, size);
    for (unsigned char* block : blocks) {
        if (block != kept)
            ObjectAllocator::Free(block, sizeClass);
    }
    // Zeroed first, so afterwards the counter shows what ReleaseEmptySlabs returned: at least
    // three slabs, less one block each.
    ObjectAllocator::FreshBytesLeft = 0;
    ObjectAllocator::ReleaseEmptySlabs();
    // Three slabs' worth of blocks went back, and with them their bytes.
    EXPECT_GE(ObjectAllocator::FreshBytesLeft, 3 * (Platform::PoolBlockSize - size));
    ObjectAllocator::FreshBytesLeft = SIZE_MAX;
    for (size_t at = 0; at < size; at++)
        ASSERT_EQ(kept[at], 0x5A);
    // Every block the lists still hold is writable and none is the kept one.
    for (size_t i = 0; i < count; i++) {
        unsigned char* block = (unsigned char*)ObjectAllocator::Allocate(size, &sizeClass);
        ASSERT_NE(block, kept);
        memset(block, 0xA5, size);
    }
    for (size_t at = 0; at < size; at++)
        ASSERT_EQ(kept[at], 0x5A);
}

}  // namespace
