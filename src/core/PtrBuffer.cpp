/*
 * Stores pointers in a calloc'd slot array, addressed by read and write counters taken modulo the
 * capacity. Write puts an item in the write slot. Read and Advance go through AdvanceRead, which
 * nulls the slot it leaves. Clear passes the remaining items to the release callback in order, and
 * both iteration methods walk the same index range without changing it.
 */
#include "Prelude.h"

#include "core/PtrBuffer.h"

#include <cstdlib>

#include "core/Host.h"
#include "core/Log.h"

PtrBuffer::PtrBuffer(uint32_t capacity, ReleaseFunction release) {
    // The zeroed slots matter: Clear stops at the first null slot, and AdvanceRead keeps the slots
    // it leaves null.
    Slots = (void**)calloc(capacity, sizeof(void*));
    if (!Slots) {
        Log::Print(LOG_ERROR, "Something went horribly wrong. (Ran out of memory at PtrBuffer::PtrBuffer)");
        Host::FatalExitNow();
    }
    Capacity = capacity;
    Release = release;
}

PtrBuffer::~PtrBuffer() {
    if (Release)
        Clear();
    free(Slots);
}

uint32_t PtrBuffer::GetLength() const {
    return WriteIndex - ReadIndex;
}

bool PtrBuffer::IsFull() const {
    return (int64_t)(int32_t)GetLength() >= (int64_t)Capacity;
}

int PtrBuffer::Write(void* item) {
    if (!item) {
        Log::Print(LOG_ERROR, "PtrBuffer::Write: ptr == NULL");
        Host::FatalExitNow();
    }
    if (IsFull())
        return 1;
    // For example, capacity 4 with ReadIndex 2 and WriteIndex 5 holds three items, and the next
    // one goes to slot 5 mod 4, which is 1.
    Slots[WriteIndex % Capacity] = item;
    WriteIndex++;
    return 0;
}

void* PtrBuffer::Read() {
    if (GetLength() == 0)
        return nullptr;
    void* item = Slots[ReadIndex % Capacity];
    AdvanceRead();
    return item;
}

void* PtrBuffer::Peek() const {
    if (GetLength() == 0)
        return nullptr;
    return Slots[ReadIndex % Capacity];
}

void PtrBuffer::Advance() {
    if (GetLength() != 0)
        AdvanceRead();
}

void PtrBuffer::Clear() {
    if (!Release)
        return;
    while (GetLength() != 0) {
        void* item = Slots[ReadIndex % Capacity];
        if (!item)
            break;
        // The slot is nulled and passed over before the callback runs, so the item is already out
        // of the buffer when it is released.
        AdvanceRead();
        Release(item);
    }
}

void PtrBuffer::ForEachItemInBuffer(ItemFunction fn, void* user) const {
    for (uint32_t i = ReadIndex; i != WriteIndex; i++)
        fn(Slots[i % Capacity], user);
}

void PtrBuffer::WithEachItemInBuffer(const std::function<void(void*, void*)>& fn, void* user) const {
    // Calling an empty function would throw; the engine does not.
    if (!fn) {
        Log::Print(LOG_ERROR, "PtrBuffer::WithEachItemInBuffer: no function given");
        return;
    }
    for (uint32_t i = ReadIndex; i != WriteIndex; i++)
        fn(Slots[i % Capacity], user);
}

// Clears the oldest slot and moves past it.
void PtrBuffer::AdvanceRead() {
    Slots[ReadIndex % Capacity] = nullptr;
    ReadIndex++;
    if (ReadIndex == Capacity) {
        ReadIndex %= Capacity;
        WriteIndex %= Capacity;
    }
}
