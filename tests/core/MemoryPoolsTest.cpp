/*
 * Exercises the word-addressed memory pools: Alloc carves a three-word header plus data from a
 * pool and records the caller's holder, and RunGC drops blocks no holder points at any more and
 * slides the survivors down, rewriting their holders. Tests read pool fields directly for sizes in
 * words, header contents and the reference tables, and compare exact log lines through the
 * LogFixture capture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryPools.h"
#include "support/LogFixture.h"

namespace {

class MemoryPoolsTest : public LogFixture {
protected:
    // Captured so the first test can check the message Init prints.
    void SetUp() override {
        LogFixture::SetUp();
        CaptureOutput();
        ASSERT_TRUE(MemoryPools::Init());
        initOutput = CapturedOutput();
    }
    // Dispose also runs after a test that has already disposed, so a second Dispose must be
    // harmless.
    void TearDown() override {
        MemoryPools::Dispose();
        LogFixture::TearDown();
    }

    // Word index of an address within a pool's storage, the unit that Used and the header offsets
    // are kept in.
    static uint32_t WordOf(int pool, void* address) {
        return (uint32_t)((uint32_t*)address - MemoryPools::Pools[pool].Storage);
    }

    std::string initOutput;
};

TEST_F(MemoryPoolsTest, InitAllocatesFivePoolsAndReportsTheTotal) {
    // 16 MiB plus three 2 MiB pools plus 1024 bytes; the small pool does not show in the whole-MiB
    // total.
    EXPECT_EQ(initOutput, "Successfully allocated 22 MiB for memory pools.\n");
    const uint32_t sizes[] = {16777216, 2097152, 2097152, 2097152, 1024};
    for (int i = 0; i < MEMPOOL_COUNT; i++) {
        EXPECT_NE(MemoryPools::Pools[i].Storage, nullptr);
        EXPECT_EQ(MemoryPools::Pools[i].Size, sizes[i]);
        EXPECT_EQ(MemoryPools::Pools[i].Used, 0u);
    }

    MemoryPools::Dispose();
    for (const MemoryPool& pool : MemoryPools::Pools) {
        EXPECT_EQ(pool.Storage, nullptr);
        EXPECT_EQ(pool.Used, 0u);
        EXPECT_EQ(pool.ReferenceCount, 0u);
    }
}

TEST_F(MemoryPoolsTest, BlocksAreAHeaderAndTheRoundedDownSizePlusFour) {
    // Data words are size/4 + 1, so 0 gives 1, 5 gives 2 and 100 gives 26; blocks follow one
    // another with no gaps.
    struct Case {
        unsigned size;
        uint32_t dataWords;
    } cases[] = {{0, 1}, {3, 1}, {5, 2}, {8, 3}, {100, 26}};
    void* blocks[5] = {};
    uint32_t used = 0;
    for (int i = 0; i < 5; i++) {
        void* data = MemoryPools::Alloc(&blocks[i], cases[i].size, 1, false);
        ASSERT_EQ(data, blocks[i]);
        // The header sits three words before the data: word 0 holds 1 here, word 1 the data's word
        // offset, word 2 the data size in bytes.
        uint32_t* header = (uint32_t*)data - 3;
        EXPECT_EQ(WordOf(1, header), used);
        EXPECT_EQ(header[0], 1u);
        EXPECT_EQ(header[1], used + 3);
        EXPECT_EQ(header[2], cases[i].dataWords * 4);
        used += 3 + cases[i].dataWords;
        EXPECT_EQ(MemoryPools::Pools[1].Used, used) << cases[i].size << " bytes";
    }
    EXPECT_EQ(MemoryPools::Pools[1].ReferenceCount, 5u);
    EXPECT_EQ(MemoryPools::Alloc(nullptr, 4, 1, false), nullptr);
}

TEST_F(MemoryPoolsTest, ClearedBlocksAreZeroed) {
    void* first = nullptr;
    // Junk at the start of storage means the zero check passes only if Alloc clears the block.
    memset(MemoryPools::Pools[1].Storage, 0xAB, 64);
    uint8_t* data = (uint8_t*)MemoryPools::Alloc(&first, 13, 1, true);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(data[i], 0) << i;
}

TEST_F(MemoryPoolsTest, CollectionDropsUnheldBlocksAndMovesTheRestDown) {
    void* a = nullptr;
    void* b = nullptr;
    // a takes 2 data words, 5 in all; b takes 3, 6 in all, for 0xB used words; dropping a leaves
    // one of two holders live.
    MemoryPools::Alloc(&a, 5, 1, false);
    MemoryPools::Alloc(&b, 8, 1, false);
    memcpy(b, "pool-data!!", 12);
    a = nullptr;

    CaptureOutput();
    MemoryPools::RunGC(1);
    // 0x80000 words is pool 1's 2 MiB; the five freed words are a's block.
    EXPECT_EQ(CapturedOutput(),
              "Freed 0x1 refs out of 0x2 possible (0xF000 max)\n"
              "Freed 0x5 blocks out of 0xB possible (0x80000 max)\n");

    const MemoryPool& pool = MemoryPools::Pools[1];
    // b's block slid to word 0, so its data starts at word 3 and its header's offset word now
    // reads 3.
    EXPECT_EQ(b, pool.Storage + 3);
    EXPECT_EQ(pool.ReferenceCount, 1u);
    EXPECT_EQ(pool.ReferenceHolders[0], &b);
    EXPECT_EQ(pool.ReferenceValues[0], b);
    EXPECT_EQ(pool.Used, 6u);
    EXPECT_EQ(pool.Collections, 1u);
    EXPECT_EQ(pool.Storage[1], 3u);
    EXPECT_STREQ((char*)b, "pool-data!!");

    // Nothing more to free: nothing printed, nothing moved.
    CaptureOutput();
    MemoryPools::RunGC(1);
    EXPECT_EQ(CapturedOutput(), "");
    EXPECT_EQ(b, pool.Storage + 3);
}

TEST_F(MemoryPoolsTest, APassedReferenceKeepsTheBlockAliveAndFollowsIt) {
    void* a = nullptr;
    void* b = nullptr;
    void* copy = nullptr;
    MemoryPools::Alloc(&a, 4, 2, false);
    MemoryPools::Alloc(&b, 4, 2, false);
    // copy becomes a second holder of b's block; passing a null source leaves copy as it was.
    MemoryPools::PassReference(&copy, &b, 2);
    EXPECT_EQ(copy, b);
    MemoryPools::PassReference(&copy, nullptr, 2);
    EXPECT_EQ(copy, b);

    a = nullptr;
    b = nullptr;
    CaptureOutput();
    MemoryPools::RunGC(2);
    CapturedOutput();
    // copy alone kept b's 5-word block alive and was moved with it to the start.
    EXPECT_EQ(copy, MemoryPools::Pools[2].Storage + 3);
    EXPECT_EQ(MemoryPools::Pools[2].Used, 5u);
}

TEST_F(MemoryPoolsTest, TheRoomCheckCountsTheBlockHeader) {
    // Pool 4 holds 1024 bytes: a 1020-byte block needs 1032 with its header.
    void* block = nullptr;
    CaptureOutput();
    // 1016 bytes round to 255 data words, 258 with the header, over the pool's 256; the log shows
    // the rounded 0x3FC bytes.
    EXPECT_EQ(MemoryPools::Alloc(&block, 1016, 4, true), nullptr);
    EXPECT_EQ(CapturedOutput(),
              "    ERROR: Not enough space in pool 4 for 0x3FC bytes (0x400 total, 0x400 remaining)\n");
    EXPECT_EQ(MemoryPools::Pools[4].Used, 0u);

    // Header and data fill the pool exactly.
    void* data = MemoryPools::Alloc(&block, 1008, 4, true);
    ASSERT_NE(data, nullptr);
    // 253 data words for 1008 bytes plus the 3-word header.
    EXPECT_EQ(MemoryPools::Pools[4].Used, 256u);

    void* other = (void*)&block;
    CaptureOutput();
    // Even a zero-byte block needs 4 words; on failure Alloc returns, and leaves, the holder's old
    // value.
    EXPECT_EQ(MemoryPools::Alloc(&other, 0, 4, false), (void*)&block);
    CapturedOutput();
    EXPECT_EQ(other, (void*)&block);
}

TEST_F(MemoryPoolsTest, AFullPoolCollectsBeforeGivingUp) {
    std::vector<void*> holders(64, nullptr);
    int made = 0;
    CaptureOutput();
    // 60 bytes is 16 data words, 19 with the header; a fourteenth block would need 266 of 256.
    while (MemoryPools::Alloc(&holders[made], 60, 4, false))
        made++;
    CapturedOutput();
    ASSERT_EQ(made, 13);  // 13 blocks of 19 words fill 247 of 256 words

    holders[3] = nullptr;
    holders[7] = nullptr;
    CaptureOutput();
    void* fresh = nullptr;
    // 247 + 19 still overflows, so the pool collects, freeing the two dropped blocks' 38 words
    // before placing the new one.
    EXPECT_NE(MemoryPools::Alloc(&fresh, 60, 4, false), nullptr);
    CapturedOutput();
    // One collection when the fourteenth block did not fit, one now.
    EXPECT_EQ(MemoryPools::Pools[4].Collections, 2u);
    EXPECT_EQ(MemoryPools::Pools[4].Used, 12u * 19);
    // Survivors keep their order and pack down one 19-word slot at a time.
    for (int i = 0, slot = 0; i < 13; i++) {
        if (i == 3 || i == 7)
            continue;
        EXPECT_EQ(holders[i], MemoryPools::Pools[4].Storage + slot * 19 + 3) << i;
        slot++;
    }
}

TEST_F(MemoryPoolsTest, TooManyHoldersAreRefused) {
    std::vector<void*> holders(MEMPOOL_MAX_REFERENCES + 1, nullptr);
    for (int i = 0; i < MEMPOOL_MAX_REFERENCES; i++)
        ASSERT_NE(MemoryPools::Alloc(&holders[i], 1, 0, false), nullptr);
    EXPECT_EQ(MemoryPools::Pools[0].ReferenceCount, (uint32_t)MEMPOOL_MAX_REFERENCES);

    void* last = &holders;
    CaptureOutput();
    // The reference table is full, so Alloc fails and leaves last holding its old value.
    EXPECT_EQ(MemoryPools::Alloc(&last, 1, 0, false), (void*)&holders);
    EXPECT_EQ(CapturedOutput(), "    ERROR: Too many references!\n");

    // Dropping one holder makes room again.
    holders[10] = nullptr;
    CaptureOutput();
    // Dropping holders[10] lets a reference collection free one entry of the 0xF000 in the table.
    EXPECT_NE(MemoryPools::Alloc(&last, 1, 0, false), (void*)&holders);
    EXPECT_EQ(CapturedOutput(), "Freed 0x1 refs out of 0xF000 possible (0xF000 max)\n");
}

}  // namespace
