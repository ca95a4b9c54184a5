// The blocks that script objects live in.
//
// Scripts make small objects by the thousand every frame, and the sweep
// frees them together between frames; a general allocator spends more time
// sorting such blocks between its bins than the objects take to build. Here
// a block of up to MaxPooledSize bytes comes from the free list of its size
// class (a multiple of SizeStep bytes), refilled from slabs that the system
// hands out whole (Platform::AllocatePoolBlock: on huge pages, backed at
// once, so that a burst of new objects does not stall on a page fault every
// few kilobytes), and a freed block goes back on its list for the next
// object of its class. Slabs are kept until Dispose: after a peak the memory
// stays ready for the next one.
//
// Bigger blocks come from Memory::TrackedMalloc, and so does every block
// while memory tracking is on, so that each object is listed under its
// allocator's name; under AddressSanitizer too, which then sees every
// object's lifetime. The bytes of the big ones are counted
// (LargeBlockBytes): a long string or a big array weighs little among the
// object records that the collector's threshold counts, yet its garbage
// fills memory fastest.
//
// When memory is exhausted, the collector frees what it can
// (GarbageCollector::CollectForMemory) and the block is asked for once
// more; slabs left with no block in use then go back to the system.
//
// Like the object list, the pools take no lock: while more than one
// interpreter thread runs, callers hold the global script lock.
#ifndef QUERN_SCRIPT_OBJECT_ALLOCATOR_H
#define QUERN_SCRIPT_OBJECT_ALLOCATOR_H

#include "Prelude.h"

#include <cstdlib>
#include <new>

#include "core/Memory.h"

struct HashMapStorage;

class ObjectAllocator {
public:
    enum {
        SizeStep = 16,
        MaxPooledSize = 512,
    };

    // A block of size bytes, or null when memory is exhausted. *sizeClass
    // receives what Free needs: the block's size class, 0 for a block of
    // its own.
    static void* Allocate(size_t size, uint8_t* sizeClass) {
        // Objects come and go by the thousand: the common case, a block
        // from its free list, is kept inline.
        if (void* block = TakeListed(size, sizeClass))
            return block;
        return AllocateFresh(size, sizeClass);
    }
    static void Free(void* block, uint8_t sizeClass) {
        if (sizeClass == 0) {
            FreeOwn(block);
            return;
        }
        FreeBlock* freed = (FreeBlock*)block;
        freed->Next = FreeLists[sizeClass];
        FreeLists[sizeClass] = freed;
    }
    // Zero-filled slots for the tables that script objects own, from the
    // same pools, so that a map made and dropped in a frame costs no trip
    // through the general heap.
    static const HashMapStorage* TableStorage();
    // Memory::Malloc and Memory::Realloc for what script values are
    // built from outside the pools (a closure's upvalues, text being put
    // together for a string): when memory is exhausted, the collector frees
    // what it can and the request is made once more. Null if it still fails.
    static void* Malloc(size_t size);
    static void* Realloc(void* block, size_t size);
    // Gives the slabs in which no block is in use back to the system, for
    // allocations outside the pools; after a collection that memory ran
    // short for.
    static void ReleaseEmptySlabs();
    // Frees every slab, and with them every pooled block; lifts
    // FreshBytesLeft.
    static void Dispose();

    // The bytes of the blocks larger than MaxPooledSize in use, as the C
    // library counts them.
    static size_t LargeBlockBytes;

    // For tests: how many bytes of blocks that no free list holds may still
    // be had; past them a block fails, as when the system has no memory
    // left. Blocks of their own and released slabs give theirs back. Malloc
    // and Realloc, whose blocks it does not count, fail for a request larger
    // than it. SIZE_MAX, without limit, unless a test sets it.
    static size_t FreshBytesLeft;

private:
#if QUERN_ADDRESS_SANITIZER
    static const bool PoolingAllowed = false;
#else
    static const bool PoolingAllowed = true;
#endif
    // A free block holds the link to the next free block of its class.
    struct FreeBlock {
        FreeBlock* Next;
    };
    // Index 0 is unused: class 0 marks a block of its own.
    static FreeBlock* FreeLists[MaxPooledSize / SizeStep + 1];

    // A block from the free list of its size class; null when there is
    // none, or when the block is not pooled.
    static void* TakeListed(size_t size, uint8_t* sizeClass) {
        if (QUERN_LIKELY(size - 1 < MaxPooledSize && PoolingAllowed && !Memory::IsTracking)) {
            size_t index = (size + SizeStep - 1) / SizeStep;
            if (FreeBlock* block = FreeLists[index]) {
                FreeLists[index] = block->Next;
                *sizeClass = (uint8_t)index;
                return block;
            }
        }
        return nullptr;
    }
    // A block cut from a slab when its free list is empty, or a block of
    // its own; when memory is exhausted, the same after a collection.
    static void* AllocateFresh(size_t size, uint8_t* sizeClass);
    static void* TakeFresh(size_t size, uint8_t* sizeClass);
    static void* TakeOwn(size_t size);
    static void FreeOwn(void* block);
};

// Storage for the elements of script arrays, from the object pools: a
// small array made and dropped within a frame then costs no trip through
// the general heap. Each block starts with a header that remembers its
// pool.
template <typename T>
struct PooledAllocator {
    typedef T value_type;

    PooledAllocator() = default;
    template <typename U>
    PooledAllocator(const PooledAllocator<U>&) {}

    T* allocate(size_t count) {
        uint8_t sizeClass;
        char* block = (char*)ObjectAllocator::Allocate(HeaderSize + count * sizeof(T), &sizeClass);
        // Like the standard allocator: an array that cannot grow ends the
        // script run that grows it (VMThread::OutOfMemory).
        if (!block)
            throw std::bad_alloc();
        block[0] = (char)sizeClass;
        return (T*)(block + HeaderSize);
    }
    void deallocate(T* elements, size_t) {
        char* block = (char*)elements - HeaderSize;
        ObjectAllocator::Free(block, (uint8_t)block[0]);
    }

    template <typename U>
    bool operator==(const PooledAllocator<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const PooledAllocator<U>&) const {
        return false;
    }

private:
    // Keeps the elements as aligned as the block.
    static const size_t HeaderSize = 16;
};

#endif
