// A table from 32-bit keys to values of type T that never runs out of
// places: each key has one home bucket (HashMap's mix and multiplier), and
// a key whose bucket another key holds goes on that bucket's overflow list.
// The bucket array doubles, re-inserting everything, before a key taken into
// a free bucket would bring the count to half the capacity. Used as a colour
// cache, so it offers no iteration. T must be trivially copyable.
#ifndef QUERN_CORE_HASH_CHAINED_HASH_MAP_H
#define QUERN_CORE_HASH_CHAINED_HASH_MAP_H

#include "Prelude.h"

#include <climits>

#include "core/hash/HashMap.h"
#include "core/Memory.h"

// Logs "Could not allocate memory for ChainedHashMap data!" and ends the
// process with exit code -1.
[[noreturn]] void ChainedHashMapAllocationFailed();

template <typename T>
class ChainedHashMap {
    struct Node {
        uint32_t Key;
        T Data;
        Node* Next;
    };
    struct Bucket {
        uint32_t Key;
        bool Used;
        T Data;
        Node* Overflow;
    };

public:
    int Count = 0;
    int Capacity = 0;

    explicit ChainedHashMap(int capacity = 256) {
        Capacity = 1;
        while (Capacity < capacity && Capacity < (1 << 30))
            Capacity <<= 1;
        Buckets = AllocateBuckets(Capacity);
    }
    ~ChainedHashMap() { FreeAll(Buckets, Capacity); }
    ChainedHashMap(const ChainedHashMap&) = delete;
    ChainedHashMap& operator=(const ChainedHashMap&) = delete;

    // Inserts the key or replaces its value.
    void Put(uint32_t key, T value) {
        if (T* stored = Find(key)) {
            *stored = value;
            return;
        }
        if (!Buckets[Home(key, Capacity)].Used && Count + 1 >= Capacity / 2)
            Grow();
        Insert(Buckets, Capacity, key, value);
        Count++;
    }

    // The stored value, or null when the key is absent.
    T* Find(uint32_t key) {
        Bucket& bucket = Buckets[Home(key, Capacity)];
        if (!bucket.Used)
            return nullptr;
        if (bucket.Key == key)
            return &bucket.Data;
        for (Node* node = bucket.Overflow; node; node = node->Next)
            if (node->Key == key)
                return &node->Data;
        return nullptr;
    }

private:
    Bucket* Buckets = nullptr;

    static int Home(uint32_t key, int capacity) {
        return (int)(HashMap<T>::MixKey(key) & (uint32_t)(capacity - 1));
    }

    static Bucket* AllocateBuckets(int capacity) {
        void* buckets = Memory::TrackedCalloc("ChainedHashMap::Data", (size_t)capacity, sizeof(Bucket));
        if (!buckets)
            ChainedHashMapAllocationFailed();
        return (Bucket*)buckets;
    }

    static void Insert(Bucket* buckets, int capacity, uint32_t key, T value) {
        Bucket& bucket = buckets[Home(key, capacity)];
        if (!bucket.Used) {
            bucket.Key = key;
            bucket.Used = true;
            bucket.Data = value;
            return;
        }
        Node* node = (Node*)Memory::Malloc(sizeof(Node));
        if (!node)
            ChainedHashMapAllocationFailed();
        node->Key = key;
        node->Data = value;
        node->Next = bucket.Overflow;
        bucket.Overflow = node;
    }

    void Grow() {
        if (Capacity > INT_MAX / 2)
            ChainedHashMapAllocationFailed();
        int capacity = Capacity * 2;
        Bucket* buckets = AllocateBuckets(capacity);
        for (int i = 0; i < Capacity; i++) {
            if (!Buckets[i].Used)
                continue;
            Insert(buckets, capacity, Buckets[i].Key, Buckets[i].Data);
            for (Node* node = Buckets[i].Overflow; node; node = node->Next)
                Insert(buckets, capacity, node->Key, node->Data);
        }
        FreeAll(Buckets, Capacity);
        Buckets = buckets;
        Capacity = capacity;
    }

    static void FreeAll(Bucket* buckets, int capacity) {
        for (int i = 0; i < capacity; i++) {
            Node* node = buckets[i].Overflow;
            while (node) {
                Node* next = node->Next;
                Memory::Free(node);
                node = next;
            }
        }
        Memory::Free(buckets);
    }
};

#endif
