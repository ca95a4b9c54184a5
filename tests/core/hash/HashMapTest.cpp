/*
 * Checks the open-addressing HashMap against reference mixes, a model map and deliberately built
 * collisions. KeysHomedAt uses the map's own MixKey and a capacity mask to choose keys with a
 * given home slot, so collisions can be set up at a chosen capacity. ExpectMatchesModel walks the
 * raw Data array and checks four things: each used slot holds a distinct key, that key lies within
 * ChainLength slots of its home, ForAll follows slot order and WithAll follows insertion order.
 * The tests cover growth at the half-full limit, order links through replace and remove with key 0
 * anywhere, removal during iteration, a full probe window, string keys and the exit taken when
 * slot storage cannot be allocated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/hash/CRC32.h"
#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

// Every test here uses 32-bit keys and 64-bit values.
typedef HashMap<uint64_t> Map;

// Key pairs whose mixes differ only in the bits shifted out, so they share a
// home slot at every capacity (found with a Python model of the mix).
const uint32_t TwinKeys[][2] = {
    {0x43D7, 0xF29C}, {0x63CB, 0x1440F}, {0x15C3, 0x14F9E},
    {0x1B1, 0x150F8}, {0x131FF, 0x168D2}, {0x118F0, 0x17F17},
};

// Keys other than exclude whose home slot is slot at the given capacity.
std::vector<uint32_t> KeysHomedAt(int slot, int capacity, size_t count, uint32_t exclude = 0) {
    // Scans keys upward from 1 and keeps those whose mix, masked by capacity - 1, equals slot, so
    // capacity must be a power of two. For example, KeysHomedAt(1000, 1024, 65) returns the first
    // 65 keys whose mix has 1000 in its low ten bits. Key 0 is never returned, so tests that need
    // it add it themselves.
    std::vector<uint32_t> keys;
    for (uint32_t k = 1; keys.size() < count; k++)
        if (k != exclude && (int)(Map::MixKey(k) & (uint32_t)(capacity - 1)) == slot)
            keys.push_back(k);
    return keys;
}

// Records keys in the order WithAll visits them, which the tests compare with the order of first
// insertion.
std::vector<uint32_t> InsertionOrder(Map& map) {
    std::vector<uint32_t> keys;
    map.WithAll([&](uint32_t key, uint64_t) { keys.push_back(key); });
    return keys;
}

// Compares the map with a model: the same keys and values, every key within
// the probe window of its home slot, WithAll in insertion order and ForAll
// in slot order.
void ExpectMatchesModel(Map& map, const std::unordered_map<uint32_t, uint64_t>& model,
                        const std::vector<uint32_t>& order) {
    ASSERT_EQ(map.Count, (int)model.size());
    // Growth happens when Count would reach half the capacity, so a settled map stays below half
    // full; the eighth key in a 16-slot map shows the limit.
    EXPECT_LT(map.Count, map.Capacity / 2);

    std::vector<uint32_t> bySlot;
    std::set<uint32_t> seen;
    // A key may sit at most ChainLength slots past its home, and the distance is taken through
    // CapacityMask so that probes wrapping past the last slot are measured correctly. For example,
    // home 1022 stored at slot 2 in a 1024-slot map gives (2 - 1022) & 1023 = 4.
    int window = std::min(map.ChainLength, map.Capacity);
    for (int i = 0; i < map.Capacity; i++) {
        const Map::Element& element = map.Data[i];
        if (!element.Used)
            continue;
        bySlot.push_back(element.Key);
        // Catches a Put that stores a second copy instead of replacing, such as when a removal has
        // left a hole before the existing key.
        ASSERT_TRUE(seen.insert(element.Key).second) << "key stored twice: " << element.Key;
        ASSERT_LT((i - map.HomeSlot(element.Key)) & map.CapacityMask, window);
    }
    ASSERT_EQ(bySlot.size(), model.size());

    std::vector<uint32_t> forAll;
    map.ForAll([&](uint32_t key, uint64_t) { forAll.push_back(key); });
    // ForAll must visit used slots in array order, which is exactly the order of the scan above.
    ASSERT_EQ(forAll, bySlot);

    std::vector<uint32_t> withAll;
    map.WithAll([&](uint32_t key, uint64_t value) {
        withAll.push_back(key);
        EXPECT_EQ(value, model.at(key));
    });
    // The caller keeps order in first-insertion order with removed keys erased, so a replaced
    // value must not move its key.
    ASSERT_EQ(withAll, order);

    for (const auto& entry : model) {
        ASSERT_TRUE(map.Exists(entry.first));
        ASSERT_EQ(map.Get(entry.first), entry.second);
    }
}

// ---- home slot ----------------------------------------------------------------

TEST(HashMap, HomeSlotMixMatchesReference) {
    struct Case {
        uint32_t Key, Mix;
    };
    // Fixed key-to-mix pairs pin MixKey's exact output, including key 0 mixing to 0.
    const Case cases[] = {
        {0, 0}, {1, 0xF2C3B696}, {2, 0x5720E6DD},
        {0xDEADBEEF, 0x6E151297}, {0xCBF43926, 0x300403FF}, {0xFFFFFFFF, 0xE91F5E2B},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Map::MixKey(c.Key), c.Mix) << std::hex << c.Key;

    // Each twin pair must share a home slot at every power-of-two capacity from 16 to 2^20, which
    // the collision tests rely on.
    for (const auto& twins : TwinKeys)
        for (int capacity = 16; capacity <= (1 << 20); capacity *= 2) {
            Map map(nullptr, capacity);
            ASSERT_EQ(map.HomeSlot(twins[0]), map.HomeSlot(twins[1]));
        }
}

// ---- growth and order ---------------------------------------------------------

TEST(HashMap, GrowsWhenTheEighthKeyArrivesAndKeepsTheOrder) {
    // Tracking is switched on so the test can check two things: growth carries the slot array's
    // tracked name over to the new array, and Dispose leaves nothing tracked.
    Memory::IsTracking = true;
    Map* map = new Map(nullptr, 16);
    Memory::Track(map->Data, "Globals");

    // Seven keys in 16 slots stay below half. Replacing 103 does not raise Count, so the map does
    // not grow yet.
    for (uint32_t key = 100; key < 107; key++)
        map->Put(key, key * 10);
    map->Put(103, 1);
    EXPECT_EQ(map->Capacity, 16);
    EXPECT_EQ(map->Count, 7);

    // The eighth key would make Count reach 16 / 2, so the map doubles to 32 slots. The rehash
    // must keep insertion order and the replaced value of 103.
    map->Put(107, 1070);
    EXPECT_EQ(map->Capacity, 32);
    EXPECT_EQ(map->CapacityMask, 31);
    EXPECT_EQ(map->Count, 8);
    EXPECT_EQ(InsertionOrder(*map), (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(map->Get(103), 1u);
    EXPECT_STREQ(Memory::GetName(map->Data), "Globals");

    map->Dispose();
    EXPECT_TRUE(Memory::TrackedMemory.empty());
    // Tracking is global state, so it is turned off again before later tests run.
    Memory::IsTracking = false;
}

// The key 0 is also the "no link" value; it must take any place in the order.
TEST(HashMap, InsertionOrderThroughReplaceAndRemoveWithKeyZeroAnywhere) {
    // Each set gives key 0 a different role: first key, replaced and removed middle key, last of
    // three, or key put into an emptied map and then removed.
    const uint32_t keySets[][4] = {{1, 2, 3, 4}, {0, 2, 3, 4}, {1, 0, 3, 4}, {1, 2, 0, 4}, {1, 2, 3, 0}};
    for (const auto& keys : keySets) {
        uint32_t a = keys[0], b = keys[1], c = keys[2], d = keys[3];
        SCOPED_TRACE(testing::Message() << a << b << c << d);
        Map map;
        map.Put(a, 1);
        map.Put(b, 2);
        map.Put(c, 3);
        // Replacing b updates its value but leaves it in second place.
        map.Put(b, 20);
        EXPECT_EQ(InsertionOrder(map), (std::vector<uint32_t>{a, b, c}));
        EXPECT_EQ(map.Get(b), 20u);

        map.Remove(b);
        EXPECT_EQ(InsertionOrder(map), (std::vector<uint32_t>{a, c}));
        // Removing a key that is already gone leaves Count unchanged.
        map.Remove(b);
        EXPECT_EQ(map.Count, 2);

        map.Remove(a);
        map.Remove(c);
        EXPECT_EQ(map.Count, 0);
        EXPECT_TRUE(InsertionOrder(map).empty());

        // b comes back after its removal, so it now follows d instead of keeping its old place.
        map.Put(d, 4);
        map.Put(b, 5);
        EXPECT_EQ(InsertionOrder(map), (std::vector<uint32_t>{d, b}));
        // Removing the first key in the order must make the next key the new first.
        map.Remove(d);
        EXPECT_EQ(InsertionOrder(map), (std::vector<uint32_t>{b}));
    }
}

TEST(HashMap, WithAllMayRemoveTheKeyItVisits) {
    Map map;
    for (uint32_t key = 0; key < 5; key++)
        map.Put(key, key);
    std::vector<uint32_t> visited;
    // Removing the visited key inside the callback must not cut the walk short; all five keys, 0
    // included, are still reached in order.
    map.WithAll([&](uint32_t key, uint64_t) {
        visited.push_back(key);
        map.Remove(key);
    });
    EXPECT_EQ(visited, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(map.Count, 0);
}

// ---- collisions -----------------------------------------------------------------

TEST(HashMap, PutAfterRemoveReplacesTheKeyBeyondTheHole) {
    uint32_t first = TwinKeys[0][0], second = TwinKeys[0][1];
    Map map;
    map.Put(first, 1);
    map.Put(second, 2);
    // Removing first empties the shared home slot, so Get must probe past that hole to find
    // second.
    map.Remove(first);
    EXPECT_EQ(map.Get(second), 2u);

    // The home slot is free now, but the key lives one slot further.
    map.Put(second, 3);
    // A Count of 1 shows that Put found the existing entry instead of filling the freed home slot
    // with a copy.
    EXPECT_EQ(map.Count, 1);
    EXPECT_EQ(map.Get(second), 3u);
    map.Remove(second);
    EXPECT_FALSE(map.Exists(second));
    EXPECT_EQ(map.Count, 0);
}

TEST(HashMap, FullProbeWindowGrowsAndRetries) {
    // Sixty-four keys sharing home slot 1000 fill its probe window without causing growth, since
    // 64 is well below half of 1024. The 65th key has nowhere to go.
    std::vector<uint32_t> keys = KeysHomedAt(1000, 1024, 65);
    Map map(nullptr, 1024);
    std::unordered_map<uint32_t, uint64_t> model;
    for (size_t i = 0; i < 64; i++) {
        map.Put(keys[i], i + 1);
        model[keys[i]] = i + 1;
    }
    ASSERT_EQ(map.Capacity, 1024);
    // A miss searches the whole full window and yields a zero value.
    EXPECT_EQ(map.Get(keys[64]), 0u);
    EXPECT_FALSE(map.Exists(keys[64]));

    // With no free slot in the window, Put doubles the map to 2048, where the keys split between
    // homes 1000 and 2024, and then inserts.
    map.Put(keys[64], 65);
    model[keys[64]] = 65;
    EXPECT_EQ(map.Capacity, 2048);
    // keys doubles as the insertion order because the keys were put in vector order.
    ExpectMatchesModel(map, model, keys);
}

// ---- differential -----------------------------------------------------------------

// Random puts, replacements, removals and re-insertions against a model, on
// keys that collide at small capacities, twins that collide at every
// capacity, the key 0 and random keys; phases alternate between growing and
// shrinking the key set.
TEST(HashMap, RandomOperationsMatchAStandardMapWithInsertionOrder) {
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937 rng(20240611);
    // The 24 keys sharing slot 3 at capacity 16 build long chains while the map is small, and the
    // twin pairs keep colliding after each growth.
    std::vector<uint32_t> pool = KeysHomedAt(3, 16, 24);
    for (const auto& twins : TwinKeys)
        pool.insert(pool.end(), {twins[0], twins[1]});
    pool.push_back(0);
    for (int i = 0; i < 1500; i++)
        pool.push_back(rng());

    Map map(nullptr, 16);
    std::unordered_map<uint32_t, uint64_t> model;
    std::vector<uint32_t> order;
    int largest = 0;
    for (int phase = 0; phase < 8; phase++) {
        // Even phases put on rolls 0..74 and remove on 75..94, growing the key set. Odd phases put
        // on 0..29 and remove on 30..94, shrinking it. Rolls 95..99 only query.
        unsigned putPercent = phase % 2 == 0 ? 75 : 30;
        for (int step = 0; step < 3000; step++) {
            uint32_t key = pool[rng() % pool.size()];
            unsigned roll = rng() % 100;
            if (roll < putPercent) {
                uint64_t value = rng();
                // Only a key new to the model joins order; a replacement keeps its place.
                if (model.find(key) == model.end())
                    order.push_back(key);
                model[key] = value;
                map.Put(key, value);
            }
            else if (roll < 95) {
                // Even rolls remove a key known to be present, so removals succeed often instead
                // of mostly missing random pool keys.
                if (!order.empty() && roll % 2 == 0)
                    key = order[rng() % order.size()];
                if (model.erase(key))
                    order.erase(std::find(order.begin(), order.end(), key));
                // Remove runs even when the model lacks the key, checking that a miss changes
                // nothing.
                map.Remove(key);
            }
            else {
                ASSERT_EQ(map.Exists(key), model.count(key) == 1);
                // A missing key's Get must yield 0.
                ASSERT_EQ(map.Get(key), model.count(key) ? model[key] : 0);
            }
            largest = std::max(largest, map.Count);
            // A full model check every 101 steps keeps the run short while still catching a
            // mismatch close to the step that caused it.
            if (step % 101 == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(map, model, order)) << "phase " << phase;
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(map, model, order)) << "phase " << phase;
    }
    // The growing phases must reach more than 600 keys and at least 1024 slots, so the run spans
    // several doublings.
    EXPECT_GE(map.Capacity, 1024);
    EXPECT_GT(largest, 600);
}

// ---- string keys and value types ------------------------------------------------

struct ScriptValue {
    // Type says which union member is meant; this test writes only Integer.
    uint32_t Type;
    union {
        int32_t Integer;
        float Decimal;
        void* Object;
    };
};

TEST(HashMap, StringKeysUseTheMapsOwnHashFunction) {
    HashMap<ScriptValue> names;
    ScriptValue value = {};
    value.Type = 1;
    value.Integer = 42;
    // With no hash function given, Put hashes a string key with Murmur, as the Exists check on
    // Murmur's hash of the same text shows.
    names.Put("Update", value);
    EXPECT_TRUE(names.Exists(Murmur::EncryptString("Update")));
    EXPECT_EQ(names.Get("Update").Integer, 42);

    // A missing key yields a value whose bytes are all zero; memcmp is used because the union has
    // no operator==.
    ScriptValue absent = names.Get("Render");
    ScriptValue zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(&absent, &zero, sizeof zero), 0);

    // Given CRC32::EncryptData, the map hashes string keys with CRC32 instead, starting at
    // capacity 4.
    HashMap<char*> paths(CRC32::EncryptData, 4);
    char text[] = "sprite";
    paths.Put("Sprites/Player.png", text);
    EXPECT_EQ(paths.Get(CRC32::EncryptString("Sprites/Player.png")), text);
    EXPECT_EQ(paths.Get("Sprites/Enemy.png"), nullptr);
    EXPECT_FALSE(paths.Exists("Sprites/Enemy.png"));
}

// ---- failure ----------------------------------------------------------------------

struct Huge {
    // Each element is 2^20 bytes, so 2^30 slots ask for 2^50 bytes in all.
    char Bytes[1 << 20];
};

TEST(HashMapDeathTest, FailedSlotAllocationEndsTheProcess) {
#if QUERN_ADDRESS_SANITIZER
    // Under AddressSanitizer the sanitizer's own report would replace the expected log message.
    GTEST_SKIP() << "AddressSanitizer reports the oversized allocation itself";
#endif
    TempDir dir;
    // EXPECT_EXIT runs the block in a child process that must exit with code 255. The message is
    // matched against the child's stderr, which is why logging is sent there first.
    EXPECT_EXIT(
        {
            LogToStderr();
            HashMap<Huge> map(nullptr, 1 << 30);
        },
        testing::ExitedWithCode(255), "ERROR: Could not allocate memory for HashMap data!");
}

}  // namespace
