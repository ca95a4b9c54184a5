/*
 * Tests the byte ring buffer: writes take only as many bytes as are free, reads and peeks copy
 * across the wrap point, and every count is clamped to what the buffer holds or has room for.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/RingBuffer.h"

namespace {

TEST(RingBuffer, WritesStopAtTheFreeSpaceAndReadsCrossTheEnd) {
    RingBuffer ring(8);
    EXPECT_EQ(ring.Write("abcdef", 6), 6);
    EXPECT_EQ(ring.Read(nullptr, 0), 0);
    char skipped[4] = {};
    EXPECT_EQ(ring.Read(skipped, 3), 3);
    EXPECT_EQ(std::string(skipped, 3), "abc");
    // Three bytes held leave 5 of 8 free, so only 'ghijk' is stored.
    EXPECT_EQ(ring.Write("ghijklmn", 8), 5);
    EXPECT_EQ(ring.GetFree(), 0);
    EXPECT_EQ(ring.Write("x", 1), 0);

    char out[10] = {};
    EXPECT_EQ(ring.Read(out, 10), 8);
    EXPECT_EQ(std::string(out, 8), "defghijk");
    EXPECT_EQ(ring.GetLength(), 0);
    EXPECT_EQ(ring.Read(out, 10), 0);
    EXPECT_EQ(ring.Advance(3), 0);
}

TEST(RingBuffer, SixBytesHeldLeaveRoomForTwo) {
    RingBuffer ring(8);
    char skipped[5];
    ring.Write("....", 4);
    ring.Read(skipped, 4);
    ring.Write("123456", 6);  // from byte 4 round to byte 1
    // The whole capacity is usable: 6 held plus 2 fills all 8 bytes.
    EXPECT_EQ(ring.Write("ABCDEFGH", 8), 2);
    char out[10] = {};
    EXPECT_EQ(ring.Read(out, 10), 8);
    EXPECT_EQ(std::string(out, 8), "123456AB");
}

TEST(RingBuffer, PeekAdvanceAndReadDataLeaveOrMoveTheReadSide) {
    RingBuffer ring(6);
    ring.Write("uvwxy", 5);
    // Skipping four leaves 'y' at byte 4, so the next write wraps after one byte.
    ring.Advance(4);
    ring.Write("z0123", 5);  // wraps: "y" "z0123"

    char peeked[6] = {}, read[6] = {}, raw[7] = {};
    EXPECT_EQ(ring.Peek(peeked, 6), 6);
    EXPECT_EQ(ring.GetLength(), 6);
    ring.ReadData(raw, 9);  // cut to the size
    EXPECT_EQ(std::string(raw, 6), "yz0123");
    // ReadData copied without consuming, so Read still finds all six bytes.
    EXPECT_EQ(ring.Read(read, 6), 6);
    EXPECT_EQ(std::string(peeked, 6), std::string(read, 6));
    EXPECT_EQ(std::string(read, 6), "yz0123");
    EXPECT_EQ(ring.GetSize(), 6);
    EXPECT_EQ(ring.GetFree(), 6);

    ring.Write("abc", 3);
    // Advance and Write clamp too: ten skips only the three held bytes, and a negative count
    // writes nothing.
    EXPECT_EQ(ring.Advance(10), 3);
    EXPECT_EQ(ring.Write("abc", -1), 0);
}

}  // namespace
