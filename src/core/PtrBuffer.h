// A fixed-capacity first-in-first-out queue of pointers, with an optional
// callback that releases the items left in it.
//
// The read and write indices only grow, the count being their difference;
// an item lives in slot index mod capacity. Whenever the read index reaches
// the capacity both are reduced modulo the capacity, so neither can wrap.
#ifndef QUERN_CORE_PTR_BUFFER_H
#define QUERN_CORE_PTR_BUFFER_H

#include "Prelude.h"

#include <functional>

class PtrBuffer {
public:
    typedef void (*ReleaseFunction)(void* item);
    typedef void (*ItemFunction)(void* item, void* user);

    uint32_t ReadIndex = 0;
    uint32_t WriteIndex = 0;
    uint32_t Capacity = 0;
    void** Slots = nullptr;
    ReleaseFunction Release = nullptr;

    // Ends the process when the slots cannot be allocated.
    PtrBuffer(uint32_t capacity, ReleaseFunction release);
    // Releases the items left when a callback is set.
    ~PtrBuffer();
    PtrBuffer(const PtrBuffer&) = delete;
    PtrBuffer& operator=(const PtrBuffer&) = delete;

    uint32_t GetLength() const;
    bool IsFull() const;
    // 0 once stored, 1 when full. A null item ends the process.
    int Write(void* item);
    // The oldest item, removed; null when empty.
    void* Read();
    // The oldest item, kept; null when empty.
    void* Peek() const;
    // Removes the oldest item, if any.
    void Advance();
    // With a release callback: removes the items from the front, passing
    // each to it, up to the first cleared slot. Without one: nothing.
    void Clear();
    // Calls fn(item, user) from oldest to newest, removing nothing.
    void ForEachItemInBuffer(ItemFunction fn, void* user) const;
    // The same with a callable object; an empty one is refused (logged).
    void WithEachItemInBuffer(const std::function<void(void*, void*)>& fn, void* user) const;

private:
    void AdvanceRead();
};

#endif
