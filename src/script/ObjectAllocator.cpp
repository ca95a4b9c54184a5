#include "Prelude.h"

#include "script/ObjectAllocator.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/Memory.h"
#include "platform/PlatformMemory.h"
#include "script/GarbageCollector.h"

ObjectAllocator::FreeBlock* ObjectAllocator::FreeLists[MaxPooledSize / SizeStep + 1];
size_t ObjectAllocator::LargeBlockBytes = 0;
size_t ObjectAllocator::FreshBytesLeft = SIZE_MAX;

namespace {

// The start of every slab: how many of its bytes blocks were cut from, and
// room for ReleaseEmptySlabs to count how many of those are free.
struct SlabHeader {
    size_t CutBytes;
    size_t FreeBytes;
};
static_assert(sizeof(SlabHeader) % ObjectAllocator::SizeStep == 0, "blocks stay aligned after the header");

std::vector<void*> s_Slabs;
// The part of the newest slab that no block has taken yet.
char* s_SlabCursor = nullptr;
char* s_SlabEnd = nullptr;

// Slabs are aligned to their size, so a block's slab is its address
// rounded down.
SlabHeader* SlabOf(const void* block) {
    return (SlabHeader*)((uintptr_t)block & ~(uintptr_t)(Platform::PoolBlockSize - 1));
}

bool TakeFreshBytes(size_t size) {
    if (QUERN_LIKELY(ObjectAllocator::FreshBytesLeft == SIZE_MAX))
        return true;
    if (size > ObjectAllocator::FreshBytesLeft)
        return false;
    ObjectAllocator::FreshBytesLeft -= size;
    return true;
}

void GiveBackFreshBytes(size_t size) {
    if (ObjectAllocator::FreshBytesLeft != SIZE_MAX)
        ObjectAllocator::FreshBytesLeft += size;
}

// A block cut from the newest slab; the rest of a slab too short for it is
// left unused.
void* CutBlock(size_t size) {
    if ((size_t)(s_SlabEnd - s_SlabCursor) < size) {
        char* slab = (char*)Platform::AllocatePoolBlock();
        if (!slab)
            return nullptr;
        try {
            s_Slabs.push_back(slab);
        }
        catch (const std::bad_alloc&) {
            Platform::FreePoolBlock(slab);
            return nullptr;
        }
        s_SlabCursor = slab + sizeof(SlabHeader);
        s_SlabEnd = slab + Platform::PoolBlockSize;
    }
    void* block = s_SlabCursor;
    s_SlabCursor += size;
    SlabOf(block)->CutBytes += size;
    return block;
}

}  // namespace

void* ObjectAllocator::AllocateFresh(size_t size, uint8_t* sizeClass) {
    void* block = TakeFresh(size, sizeClass);
    if (QUERN_LIKELY(block != nullptr) || !GarbageCollector::CollectForMemory())
        return block;
    // The collection may have filled the free list of this size.
    block = TakeListed(size, sizeClass);
    return block ? block : TakeFresh(size, sizeClass);
}

void* ObjectAllocator::TakeFresh(size_t size, uint8_t* sizeClass) {
    if (size > MaxPooledSize || Memory::IsTracking || !PoolingAllowed) {
        *sizeClass = 0;
        return TakeOwn(size);
    }
    // Allocate has found the free list empty (a 0-byte block, which it
    // passes here, takes a fresh block of class 1).
    size_t index = size > 0 ? (size + SizeStep - 1) / SizeStep : 1;
    if (!TakeFreshBytes(index * SizeStep))
        return nullptr;
    void* fresh = CutBlock(index * SizeStep);
    if (!fresh)
        GiveBackFreshBytes(index * SizeStep);
    *sizeClass = fresh ? (uint8_t)index : 0;
    return fresh;
}

// Only the blocks that would be big without tracking or AddressSanitizer
// are counted, so that the collector runs about as often in every build;
// their size as the C library reports it, which Free can read back.
void* ObjectAllocator::TakeOwn(size_t size) {
    if (!TakeFreshBytes(size))
        return nullptr;
    void* block = Memory::TrackedMalloc("AllocateObject", size);
    if (!block) {
        GiveBackFreshBytes(size);
        return nullptr;
    }
    size_t usable = Platform::UsableSize(block);
    if (usable > size) {
        // What the test budget was charged is what Free gives back.
        if (!TakeFreshBytes(usable - size))
            FreshBytesLeft = 0;
    }
    if (usable > MaxPooledSize)
        LargeBlockBytes += usable;
    return block;
}

void ObjectAllocator::FreeOwn(void* block) {
    if (!block)
        return;
    size_t usable = Platform::UsableSize(block);
    if (usable > MaxPooledSize)
        LargeBlockBytes -= usable;
    GiveBackFreshBytes(usable);
    Memory::Free(block);
}

namespace {

// The test budget turns down a request larger than what it has left.
bool WithinFreshBytes(size_t size) {
    return QUERN_LIKELY(ObjectAllocator::FreshBytesLeft == SIZE_MAX) || size <= ObjectAllocator::FreshBytesLeft;
}

void* TryMalloc(size_t size) {
    return WithinFreshBytes(size) ? Memory::Malloc(size) : nullptr;
}

void* TryRealloc(void* block, size_t size) {
    return WithinFreshBytes(size) ? Memory::Realloc(block, size) : nullptr;
}

}  // namespace

void* ObjectAllocator::Malloc(size_t size) {
    void* block = TryMalloc(size);
    if (QUERN_UNLIKELY(!block) && GarbageCollector::CollectForMemory())
        block = TryMalloc(size);
    return block;
}

void* ObjectAllocator::Realloc(void* block, size_t size) {
    void* moved = TryRealloc(block, size);
    if (QUERN_UNLIKELY(!moved) && GarbageCollector::CollectForMemory())
        moved = TryRealloc(block, size);
    return moved;
}

// ==== giving slabs back ===========================================================================

namespace {

bool SlabIsEmpty(const SlabHeader* slab) {
    return slab->FreeBytes == slab->CutBytes;
}

}  // namespace

void ObjectAllocator::ReleaseEmptySlabs() {
    for (void* slab : s_Slabs)
        ((SlabHeader*)slab)->FreeBytes = 0;
    for (size_t index = 1; index <= MaxPooledSize / SizeStep; index++) {
        for (FreeBlock* block = FreeLists[index]; block; block = block->Next)
            SlabOf(block)->FreeBytes += index * SizeStep;
    }
    // The blocks of an empty slab leave their lists before it goes.
    for (FreeBlock*& list : FreeLists) {
        FreeBlock** link = &list;
        while (FreeBlock* block = *link) {
            if (SlabIsEmpty(SlabOf(block)))
                *link = block->Next;
            else
                link = &block->Next;
        }
    }
    size_t kept = 0;
    for (void* slab : s_Slabs) {
        SlabHeader* header = (SlabHeader*)slab;
        if (!SlabIsEmpty(header)) {
            s_Slabs[kept++] = slab;
            continue;
        }
        if (s_SlabCursor > (char*)slab && s_SlabCursor <= (char*)slab + Platform::PoolBlockSize)
            s_SlabCursor = s_SlabEnd = nullptr;
        GiveBackFreshBytes(header->CutBytes);
        Platform::FreePoolBlock(slab);
    }
    s_Slabs.resize(kept);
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
    LargeBlockBytes = 0;
    s_SlabCursor = s_SlabEnd = nullptr;
    for (FreeBlock*& list : FreeLists)
        list = nullptr;
    FreshBytesLeft = SIZE_MAX;
}
