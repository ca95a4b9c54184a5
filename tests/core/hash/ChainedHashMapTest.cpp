#include <gtest/gtest.h>

#include "core/hash/ChainedHashMap.h"

namespace {

TEST(ChainedHashMapTest, KeepsEveryKeyThroughCollisionsAndGrowth) {
    ChainedHashMap<int> map(4);
    // Enough keys for buckets to collide and the table to double many times.
    for (int i = 0; i < 5000; i++)
        map.Put((uint32_t)i * 0x10000u, i);
    map.Put(0, -1);
    EXPECT_EQ(map.Count, 5000);
    EXPECT_GT(map.Capacity, 4);
    ASSERT_NE(map.Find(0), nullptr);
    EXPECT_EQ(*map.Find(0), -1);
    for (int i = 1; i < 5000; i++) {
        int* value = map.Find((uint32_t)i * 0x10000u);
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
    }
    EXPECT_EQ(map.Find(1), nullptr);
}

}  // namespace
