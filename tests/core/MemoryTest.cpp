/*
 * Covers the tracked allocator: tracked blocks carry a size and an optional name, Free and Realloc
 * keep the table in step, PrintLeak reports what remains, and ClearTrackedMemory frees everything
 * still listed. The fixture clears the table on both sides of each test so entries never carry
 * over between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Memory.h"
#include "support/LogFixture.h"

namespace {

class MemoryTest : public LogFixture {
protected:
    void SetUp() override {
        Memory::ClearTrackedMemory();
        Memory::IsTracking = true;
        LogFixture::SetUp();
    }
    void TearDown() override {
        Memory::ClearTrackedMemory();
        Memory::IsTracking = false;
        LogFixture::TearDown();
    }

    std::string Report() {
        CaptureOutput();
        Memory::PrintLeak();
        return CapturedOutput();
    }
};

TEST_F(MemoryTest, ReportListsWhatIsStillAllocated) {
    void* named = Memory::TrackedMalloc("A", 10);
    void* unnamed = Memory::Malloc(20);
    // Freeing the named block drops its entry, leaving only the unnamed one in the report and in
    // MemoryUsage.
    Memory::Free(named);

    char line[128];
    snprintf(line, sizeof line, "  VERBOSE:  : %p [20 bytes] (no name)\n", unnamed);
    EXPECT_EQ(Report(), "  VERBOSE: Printing unfreed memory... (1 count)\n" + std::string(line) +
                            "  VERBOSE: Total: 20 bytes (0.000 MB)\n");
    EXPECT_EQ(Memory::MemoryUsage, 20u);
}

TEST_F(MemoryTest, ReportWithTrackingOffIsEmpty) {
    Memory::IsTracking = false;
    // With tracking off the block gets no entry, so the report is empty even while the block is
    // live.
    void* block = Memory::Malloc(64);
    EXPECT_EQ(Report(),
              "  VERBOSE: Printing unfreed memory... (0 count)\n"
              "  VERBOSE: Total: 0 bytes (0.000 MB)\n");
    Memory::Free(block);
}

TEST_F(MemoryTest, ReallocKeepsOneEntryWithTheNewAddressAndSize) {
    char* block = (char*)Memory::TrackedCalloc("grow", 4, 4);
    block = (char*)Memory::Realloc(block, 1 << 20);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Memory::TrackedMemory.size(), 1u);
    // Realloc rewrites the entry in place, keeping its name while the address and size change.
    EXPECT_EQ(Memory::TrackedMemory[0], block);
    EXPECT_EQ(Memory::TrackedSizes[0], 1u << 20);
    EXPECT_STREQ(Memory::GetName(block), "grow");
    EXPECT_EQ(Memory::CheckLeak(), 1u << 20);
}

TEST_F(MemoryTest, NamingAndForgettingBlocks) {
    void* a = Memory::Malloc(8);
    void* b = Memory::Malloc(8);
    // TrackLast names the most recent allocation, here b.
    Memory::TrackLast("last");
    Memory::Track(a, "first");
    EXPECT_STREQ(Memory::GetName(a), "first");
    EXPECT_STREQ(Memory::GetName(b), "last");

    int outside = 0;
    Memory::Track(&outside, 4, "outside");
    EXPECT_STREQ(Memory::GetName(&outside), "outside");
    EXPECT_EQ(Memory::MemoryUsage, 16u);  // Track does not count the block
    Memory::Remove(&outside);
    EXPECT_EQ(Memory::GetName(&outside), nullptr);

    // Remove forgets the entry without freeing it, hence the plain free below.
    Memory::Remove(a);
    EXPECT_EQ(Memory::TrackedMemory.size(), 1u);
    free(a);
}

TEST_F(MemoryTest, ClearFreesEveryTrackedBlock) {
    for (int i = 0; i < 100; i++)
        Memory::TrackedMalloc("block", 32);
    Memory::ClearTrackedMemory();
    EXPECT_TRUE(Memory::TrackedMemory.empty());
    EXPECT_EQ(Memory::CheckLeak(), 0u);
}

TEST(MemoryUtility, Memset4WritesWholeWords) {
    uint32_t words[5] = {};
    // The count is in 32-bit words: four are written and the fifth stays zero.
    Memory::Memset4(words, 0xAABBCCDD, 4);
    EXPECT_EQ(words[0], 0xAABBCCDDu);
    EXPECT_EQ(words[3], 0xAABBCCDDu);
    EXPECT_EQ(words[4], 0u);
}

}  // namespace
