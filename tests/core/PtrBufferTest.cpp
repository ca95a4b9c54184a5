/*
 * Tests PtrBuffer, a fixed-capacity queue of non-null pointers with wrapping indices: Write
 * refuses when full, Read and Peek return null when empty, visitors walk items oldest first, and a
 * release callback, when given, receives every item left on Clear or destruction.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/PtrBuffer.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

// Distinct non-null fake pointers, only compared and never dereferenced.
void* Item(uintptr_t n) {
    return (void*)(n * 16);
}

// Record of release callbacks, cleared by the test that uses it.
std::vector<void*> Released;
void Release(void* item) {
    Released.push_back(item);
}

TEST(PtrBuffer, AFullQueueRefusesUntilAReadFreesASlot) {
    PtrBuffer queue(3, nullptr);
    EXPECT_EQ(queue.Write(Item(1)), 0);
    EXPECT_EQ(queue.Write(Item(2)), 0);
    EXPECT_EQ(queue.Write(Item(3)), 0);
    EXPECT_TRUE(queue.IsFull());
    // A full queue returns 1 and stores nothing.
    EXPECT_EQ(queue.Write(Item(4)), 1);
    EXPECT_EQ(queue.GetLength(), 3u);

    EXPECT_EQ(queue.Read(), Item(1));
    // Read empties the slot it took, and the next write reuses that slot.
    EXPECT_EQ(queue.Slots[0], nullptr);
    EXPECT_EQ(queue.Write(Item(4)), 0);
    EXPECT_EQ(queue.Slots[0], Item(4));
    EXPECT_EQ(queue.Peek(), Item(2));
    EXPECT_EQ(queue.GetLength(), 3u);
}

TEST(PtrBuffer, ItemsLeaveInOrderWhileTheIndicesWrap) {
    PtrBuffer queue(5, nullptr);
    uintptr_t written = 1, read = 1;
    for (int round = 0; round < 1000; round++) {
        // Write and read counts vary per round so the indices wrap at every offset.
        int writes = 1 + round % 5, reads = 1 + (round * 7) % 5;
        for (int i = 0; i < writes && !queue.IsFull(); i++)
            ASSERT_EQ(queue.Write(Item(written++)), 0);
        for (int i = 0; i < reads && queue.GetLength(); i++)
            ASSERT_EQ(queue.Read(), Item(read++)) << "round " << round;
        // ReadIndex stays within the capacity of 5 and WriteIndex within twice it.
        ASSERT_LT(queue.ReadIndex, 5u);
        ASSERT_LT(queue.WriteIndex, 10u);
    }
    EXPECT_GT(read, 1000u);
    while (queue.GetLength())
        EXPECT_EQ(queue.Read(), Item(read++));
    EXPECT_EQ(read, written);
    // An empty queue reads and peeks null, and Advance on it changes nothing.
    EXPECT_EQ(queue.Read(), nullptr);
    EXPECT_EQ(queue.Peek(), nullptr);
    queue.Advance();
    EXPECT_EQ(queue.GetLength(), 0u);
}

TEST(PtrBuffer, VisitorsSeeTheItemsOldestFirstWithoutRemovingThem) {
    PtrBuffer queue(4, nullptr);
    for (uintptr_t i = 1; i <= 4; i++)
        queue.Write(Item(i));
    queue.Advance();
    // Item(5) lands in the slot Item(1) left, so visitors must start from the read side, not from
    // slot 0.
    queue.Write(Item(5));

    std::vector<void*> seen;
    queue.ForEachItemInBuffer([](void* item, void* user) { ((std::vector<void*>*)user)->push_back(item); }, &seen);
    std::vector<void*> lambdaSeen;
    int calls = 0;
    queue.WithEachItemInBuffer([&](void* item, void* user) {
        lambdaSeen.push_back(item);
        EXPECT_EQ(user, &calls);
        calls++;
    }, &calls);
    std::vector<void*> expected = {Item(2), Item(3), Item(4), Item(5)};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(lambdaSeen, expected);
    EXPECT_EQ(queue.GetLength(), 4u);

    // An empty callable would throw; it is refused instead.
    queue.WithEachItemInBuffer(std::function<void(void*, void*)>(), nullptr);
    EXPECT_EQ(queue.GetLength(), 4u);
}

TEST(PtrBuffer, TheReleaseCallbackDrainsTheQueueOnClearAndDestruction) {
    Released.clear();
    {
        PtrBuffer queue(4, Release);
        queue.Write(Item(1));
        queue.Write(Item(2));
        // Clear hands each item to Release oldest first and empties the queue; the destructor does
        // the same for Item(3) and Item(4).
        queue.Clear();
        EXPECT_EQ(queue.GetLength(), 0u);
        EXPECT_EQ(Released, (std::vector<void*>{Item(1), Item(2)}));
        queue.Write(Item(3));
        queue.Write(Item(4));
    }
    EXPECT_EQ(Released, (std::vector<void*>{Item(1), Item(2), Item(3), Item(4)}));

    // Without a callback Clear leaves the items.
    PtrBuffer plain(2, nullptr);
    plain.Write(Item(9));
    plain.Clear();
    EXPECT_EQ(plain.GetLength(), 1u);
}

TEST(PtrBuffer, WritingNullEndsTheProcess) {
    TempDir dir;
    // The null write runs in a child process, which must exit with 255 after logging to the log
    // file in the temporary directory.
    EXPECT_EXIT(
        {
            ResetLog();
            PtrBuffer queue(2, nullptr);
            queue.Write(nullptr);
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EQ(ReadWholeFile(dir.File("PelioMorrow.log")), "    ERROR: PtrBuffer::Write: ptr == NULL\n");
}

}  // namespace
