// The engine's table from 32-bit keys (normally hashes, see Murmur and CRC32)
// to values of type T: open addressing in a power-of-two slot array, linear
// probing within a window of ChainLength slots, and a second order of its
// own, the order in which keys were first inserted.
//
// Invariants:
//  - a key is stored in at most one slot, and within ChainLength slots
//    (counting with wrap-around) of its home slot;
//  - Count stays below Capacity / 2; a put that would reach it, or that
//    finds no free slot in its window, doubles the table first;
//  - the insertion order is a doubly linked list through PrevKey/NextKey
//    from FirstKey to LastKey. Links are keys, not slot numbers, so they
//    survive rehashing. A link of 0 means "none", except that 0 is also a
//    valid key: an element is the first exactly when its key equals FirstKey
//    and the last exactly when it equals LastKey, so the walk never needs to
//    tell the key 0 from a missing link;
//  - until a key is removed, every key lies before the first free slot of
//    its window, so lookups stop there. A removal leaves a hole that a key
//    further on may lie beyond: from then until the next rehash (or until
//    the map is empty) lookups and puts search the whole window.
//
// T is stored by value in zero-filled slots and never destroyed, so it must
// be trivially copyable; pointer values are not owned by the map.
#ifndef QUERN_CORE_HASH_HASH_MAP_H
#define QUERN_CORE_HASH_HASH_MAP_H

#include "Prelude.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include "core/hash/Murmur.h"
#include "core/Memory.h"

// Turns a string key into a key. Murmur, CRC32 and CombinedHash offer one.
typedef uint32_t (*HashFunction)(const void* data, uint32_t length);

// Logs "Could not allocate memory for HashMap data!" and ends the process
// with exit code -1: a table that cannot hold its keys cannot go on.
[[noreturn]] void HashMapAllocationFailed();

// Numbers every change of any map's set of keys or slots, process-wide, so
// that a map's Generation never repeats, not even in a later map: a cache
// that remembers where a key was found stays valid while the generation it
// saw is the map's. Each thread numbers from blocks of its own, so threads
// that change maps at once never hand out the same number.
struct HashMapGenerations {
    enum : uint64_t { BlockSize = 1 << 20 };
    static uint64_t Next() {
        thread_local uint64_t next = 0, end = 0;
        if (next == end) {
            next = TakeBlock();
            end = next + BlockSize;
        }
        return ++next;
    }
    // The start of a block of numbers that no thread has had; 0 first, and
    // 0 itself is never handed out.
    static uint64_t TakeBlock();
};

// Where a table's slot arrays come from, for tables that should not take
// them from the tracked heap (which is where they come from without one).
// Allocate returns zero-filled slots, or null when memory is exhausted (it
// may raise std::bad_alloc instead: the table is left as it was), and a tag
// that Free gets back with them; name is what memory tracking lists them
// under.
struct HashMapStorage {
    void* (*Allocate)(size_t size, const char* name, uint8_t* tag);
    void (*Free)(void* slots, uint8_t tag);
};

// Slots for a table whose size a file's data decides (the properties of a
// map's objects, a scene list's entries, a class map): when memory runs out
// they raise std::bad_alloc, which the load filling the table turns into
// its own failure, naming the file (LoadGuard). Every put into such a table
// must run inside a load's guard or a native, which answers the same way.
// Tables of the engine's own keep the default: a core table that cannot
// grow ends the process.
const HashMapStorage* LoadedTableStorage();

template <typename T>
struct HashMapElement {
    uint32_t Key;
    uint32_t PrevKey;
    uint32_t NextKey;
    bool Used;
    T Data;
};

template <typename T>
class HashMap {
    static_assert(std::is_trivially_copyable<T>::value, "HashMap stores values as plain bytes");

public:
    typedef HashMapElement<T> Element;

    int Count = 0;
    int Capacity = 0;
    Element* Data = nullptr;
    HashFunction Hash = nullptr;
    int CapacityMask = 0;
    int ChainLength = 64;
    uint32_t FirstKey = 0;
    uint32_t LastKey = 0;
    // Changes whenever a key is added or removed or the slots move; a value
    // replaced in place keeps it.
    uint64_t Generation = HashMapGenerations::Next();

    // A null hash means Murmur::EncryptData. The capacity is rounded up to a
    // power of two. Without a storage the slots come from the tracked heap.
    explicit HashMap(HashFunction hash = Murmur::EncryptData, int capacity = 16,
                     const HashMapStorage* storage = nullptr)
        : Storage(storage) {
        Hash = hash;
        if (!Hash)
            Hash = Murmur::EncryptData;
        Capacity = 1;
        while (Capacity < capacity && Capacity < (1 << 30))
            Capacity <<= 1;
        CapacityMask = Capacity - 1;
        Data = AllocateSlots(Capacity, "HashMap::Data", &DataTag);
    }
    ~HashMap() { FreeSlots(Data, DataTag); }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Frees the slots and the map itself, which must have been made by new.
    // Values are not freed.
    void Dispose() { delete this; }

    // ---- keys ----------------------------------------------------------------

    // The integer mix behind a key's home slot, before masking.
    static uint32_t MixKey(uint32_t k) {
        k += k << 12;
        k ^= k >> 22;
        k += k << 4;
        k ^= k >> 9;
        k += k << 10;
        k ^= k >> 2;
        k += k << 7;
        k ^= k >> 12;
        return (k >> 3) * 2654435761u;
    }
    int HomeSlot(uint32_t key) const { return (int)(MixKey(key) & (uint32_t)CapacityMask); }

    // Slot index holding the key, or -1.
    int FindSlot(uint32_t key) const { return FindSlot(key, MixKey(key)); }
    // The same with the key's MixKey already computed, for callers that look
    // one key up in several tables.
    int FindSlot(uint32_t key, uint32_t mix) const {
        int slot = (int)(mix & (uint32_t)CapacityMask);
        for (int left = WindowLength(Capacity); left > 0; left--) {
            const Element& element = Data[slot];
            if (element.Used) {
                if (element.Key == key)
                    return slot;
            }
            else if (!HasHoles) {
                return -1;
            }
            slot = (slot + 1) & CapacityMask;
        }
        return -1;
    }

    // ---- access --------------------------------------------------------------

    // Inserts the key at the end of the insertion order, or replaces the
    // value of a key already stored (its place in the order stays).
    void Put(uint32_t key, T value) { Put(key, MixKey(key), value); }
    // The same with the key's MixKey already computed.
    void Put(uint32_t key, uint32_t mix, T value) {
        for (;;) {
            int freeSlot = -1;
            int slot = (int)(mix & (uint32_t)CapacityMask);
            // The key may lie beyond a hole that a removal left, so then the
            // whole window is searched before a free slot is taken.
            for (int left = WindowLength(Capacity); left > 0; left--) {
                Element& element = Data[slot];
                if (!element.Used) {
                    if (freeSlot < 0)
                        freeSlot = slot;
                    if (!HasHoles)
                        break;
                }
                else if (element.Key == key) {
                    element.Data = value;
                    return;
                }
                slot = (slot + 1) & CapacityMask;
            }
            if (freeSlot >= 0 && Count + 1 < Capacity / 2) {
                Insert(freeSlot, key, value);
                return;
            }
            Grow();
        }
    }
    void Put(const char* name, T value) { Put(Hash(name, (uint32_t)strlen(name)), value); }

    // Where the key's value is stored, or null when the table lacks it.
    T* Find(uint32_t key) { return Find(key, MixKey(key)); }
    // The same with the key's MixKey already computed.
    T* Find(uint32_t key, uint32_t mix) {
        int slot = FindSlot(key, mix);
        return slot >= 0 ? &Data[slot].Data : nullptr;
    }

    // The stored value, or a zero T when the key is absent.
    T Get(uint32_t key) const {
        int slot = FindSlot(key);
        return slot >= 0 ? Data[slot].Data : T{};
    }
    T Get(const char* name) const { return Get(Hash(name, (uint32_t)strlen(name))); }

    bool Exists(uint32_t key) const { return FindSlot(key) >= 0; }
    bool Exists(const char* name) const { return Exists(Hash(name, (uint32_t)strlen(name))); }

    // Removes the key if stored. Other slots do not move.
    void Remove(uint32_t key) {
        int slot = FindSlot(key);
        if (slot < 0)
            return;
        Unlink(Data[slot]);
        Data[slot].Used = false;
        Generation = HashMapGenerations::Next();
        Count--;
        HasHoles = Count > 0;
    }

    // ---- iteration -----------------------------------------------------------

    // Calls fn(key, value) for every key in insertion order. The callback may
    // put and remove keys: the walk reads the next key before calling it, and
    // stops at a key that is no longer stored.
    template <typename F>
    void WithAll(F fn) {
        if (Count == 0)
            return;
        uint32_t key = FirstKey;
        for (;;) {
            int slot = FindSlot(key);
            if (slot < 0)
                return;
            bool last = key == LastKey;
            uint32_t next = Data[slot].NextKey;
            fn(key, Data[slot].Data);
            if (last)
                return;
            key = next;
        }
    }

    // Calls fn(key, value) for every used slot in slot order. The callback
    // must not put or remove keys.
    template <typename F>
    void ForAll(F fn) {
        for (int i = 0; i < Capacity; i++)
            if (Data[i].Used)
                fn(Data[i].Key, Data[i].Data);
    }

private:
    // Whether a removal may have left a hole before some key in its window.
    bool HasHoles = false;
    // The slot of LastKey while Count > 0, so that an insertion links the
    // new key after it without looking it up.
    int LastSlot = -1;
    // What Storage said about Data, for giving it back.
    uint8_t DataTag = 0;
    const HashMapStorage* Storage = nullptr;

    // Past the capacity a window would only revisit the same slots.
    int WindowLength(int capacity) const { return ChainLength < capacity ? ChainLength : capacity; }

    Element* AllocateSlots(int capacity, const char* name, uint8_t* tag) const {
        void* slots = Storage ? Storage->Allocate((size_t)capacity * sizeof(Element), name, tag)
                              : Memory::TrackedCalloc(name, (size_t)capacity, sizeof(Element));
        if (!slots)
            HashMapAllocationFailed();
        return (Element*)slots;
    }
    void FreeSlots(Element* slots, uint8_t tag) const {
        if (Storage)
            Storage->Free(slots, tag);
        else
            Memory::Free(slots);
    }

    Element& ElementOf(uint32_t key) { return Data[FindSlot(key)]; }

    void Insert(int slot, uint32_t key, T value) {
        Element& element = Data[slot];
        element.Key = key;
        element.PrevKey = Count > 0 ? LastKey : 0;
        element.NextKey = 0;
        element.Used = true;
        element.Data = value;
        if (Count > 0)
            Data[LastSlot].NextKey = key;
        else
            FirstKey = key;
        LastKey = key;
        LastSlot = slot;
        Count++;
        Generation = HashMapGenerations::Next();
    }

    void Unlink(const Element& element) {
        bool first = element.Key == FirstKey;
        bool last = element.Key == LastKey;
        if (first && last) {
            FirstKey = LastKey = 0;
            LastSlot = -1;
        }
        else if (first) {
            FirstKey = element.NextKey;
            ElementOf(FirstKey).PrevKey = 0;
        }
        else if (last) {
            LastKey = element.PrevKey;
            LastSlot = FindSlot(LastKey);
            Data[LastSlot].NextKey = 0;
        }
        else {
            ElementOf(element.PrevKey).NextKey = element.NextKey;
            ElementOf(element.NextKey).PrevKey = element.PrevKey;
        }
    }

    // Doubles the table until every key fits in its new window.
    void Grow() {
        int capacity = Capacity;
        do {
            if (capacity > INT_MAX / 2)
                HashMapAllocationFailed();
            capacity *= 2;
        } while (!Rehash(capacity));
    }

    // Moves every key, in slot order, to the first free slot of its window in
    // a new array; false (nothing changed) when some window is full.
    bool Rehash(int capacity) {
        const char* name = Memory::GetName(Data);
        uint8_t tag = 0;
        Element* slots = AllocateSlots(capacity, name ? name : "HashMap::Data", &tag);
        int mask = capacity - 1;
        int window = WindowLength(capacity);
        int lastSlot = -1;
        for (int i = 0; i < Capacity; i++) {
            if (!Data[i].Used)
                continue;
            int slot = (int)(MixKey(Data[i].Key) & (uint32_t)mask);
            int left = window;
            for (; left > 0 && slots[slot].Used; left--)
                slot = (slot + 1) & mask;
            if (left == 0) {
                FreeSlots(slots, tag);
                return false;
            }
            slots[slot] = Data[i];
            if (i == LastSlot)
                lastSlot = slot;
        }
        FreeSlots(Data, DataTag);
        Data = slots;
        DataTag = tag;
        LastSlot = lastSlot;
        Capacity = capacity;
        CapacityMask = mask;
        HasHoles = false;
        Generation = HashMapGenerations::Next();
        return true;
    }
};

#endif
