#include "Prelude.h"

#include "script/ObjectAllocator.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/Memory.h"
#include "platform/PlatformMemory.h"

ObjectAllocator::FreeBlock* ObjectAllocator::FreeLists[MaxPooledSize / SizeStep + 1];
size_t ObjectAllocator::FreshBytesLeft = SIZE_MAX;

namespace {

std::vector<void*> s_Slabs;
// The part of the newest slab that no block has taken yet.
char* s_SlabCursor = nullptr;
char* s_SlabEnd = nullptr;

// A block cut from the newest slab; the rest of a slab too short for it is
// left unused.
void* CutBlock(size_t size) {
    if ((size_t)(s_SlabEnd - s_SlabCursor) < size) {
        char* slab = (char*)Platform::AllocatePoolBlock();
        if (!slab)
            return nullptr;
        s_Slabs.push_back(slab);
        s_SlabCursor = slab;
        s_SlabEnd = slab + Platform::PoolBlockSize;
    }
    void* block = s_SlabCursor;
    s_SlabCursor += size;
    return block;
}

}  // namespace

void* ObjectAllocator::AllocateFresh(size_t size, uint8_t* sizeClass) {
    if (QUERN_UNLIKELY(FreshBytesLeft != SIZE_MAX)) {
        if (size > FreshBytesLeft)
            return nullptr;
        FreshBytesLeft -= size;
    }
    if (size > MaxPooledSize || Memory::IsTracking || !PoolingAllowed) {
        *sizeClass = 0;
        return Memory::TrackedMalloc("AllocateObject", size);
    }
    // Allocate has found the free list empty (a 0-byte block, which it
    // passes here, takes a fresh block of class 1).
    size_t index = size > 0 ? (size + SizeStep - 1) / SizeStep : 1;
    void* fresh = CutBlock(index * SizeStep);
    *sizeClass = fresh ? (uint8_t)index : 0;
    return fresh;
}

namespace {

// A script object's table that cannot grow ends the script run that grows
// it, as its objects do, rather than the process.
void* AllocateTableSlots(size_t size, const char* name, uint8_t* tag) {
    void* slots = ObjectAllocator::Allocate(size, tag);
    if (!slots)
        throw std::bad_alloc();
    memset(slots, 0, size);
    Memory::Track(slots, name);
    return slots;
}

const HashMapStorage s_TableStorage = {AllocateTableSlots, ObjectAllocator::Free};

}  // namespace

const HashMapStorage* ObjectAllocator::TableStorage() {
    return &s_TableStorage;
}

void ObjectAllocator::Dispose() {
    for (void* slab : s_Slabs)
        Platform::FreePoolBlock(slab);
    s_Slabs.clear();
    s_SlabCursor = s_SlabEnd = nullptr;
    for (FreeBlock*& list : FreeLists)
        list = nullptr;
    FreshBytesLeft = SIZE_MAX;
}
