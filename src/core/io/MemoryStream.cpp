/*
 * Moves a cursor over one block, either borrowed from the caller or owned and freed on Close;
 * reads stop at the fixed Size, and writes past Capacity move the data into a larger owned block.
 */
#include "Prelude.h"

#include "core/io/MemoryStream.h"

#include <cstring>

#include "core/Memory.h"

MemoryStream* MemoryStream::New(void* data, size_t size) {
    if (!data)
        return nullptr;
    MemoryStream* stream = new MemoryStream();
    stream->Start = stream->Cursor = (uint8_t*)data;
    stream->Size = stream->Capacity = size;
    return stream;
}

MemoryStream* MemoryStream::New(Stream* source) {
    if (!source)
        return nullptr;
    size_t position = source->Position();
    size_t length = source->Length();
    size_t count = length > position ? length - position : 0;
    MemoryStream* stream = New(count);
    if (!stream)
        return nullptr;
    // The copy is written over the zeroed block, which it exactly fills.
    source->CopyTo(stream);
    stream->Seek(0);
    return stream;
}

MemoryStream* MemoryStream::New(size_t size) {
    // At least one byte is asked for, so a size of 0 still yields a block to own.
    uint8_t* block = (uint8_t*)Memory::Calloc(size ? size : 1, 1);
    if (!block)
        return nullptr;
    MemoryStream* stream = New(block, size);
    stream->Owned = true;
    return stream;
}

void MemoryStream::Close() {
    if (Owned)
        Memory::Free(Start);
    Start = Cursor = nullptr;
    Stream::Close();
}

// ---- positioning ----------------------------------------------------------------

void MemoryStream::MoveTo(size_t base, int64_t offset) {
    // Moving before the start leaves the cursor where it is: base 10 with offset -11 is refused,
    // while -10 lands on the start.
    if (offset < 0 && (uint64_t)-offset > base)
        return;
    Cursor = Start + base + offset;
}

void MemoryStream::Seek(int64_t offset) {
    MoveTo(0, offset);
}

void MemoryStream::SeekEnd(int64_t offset) {
    MoveTo(Size, offset);
}

void MemoryStream::Skip(int64_t offset) {
    MoveTo(Position(), offset);
}

size_t MemoryStream::Position() {
    return (size_t)(Cursor - Start);
}

size_t MemoryStream::Length() {
    return Size;
}

// ---- reading and writing -----------------------------------------------------------

size_t MemoryStream::ReadBytes(void* data, size_t n) {
    size_t position = Position();
    if (position >= Size)
        return 0;
    // Reads are clamped to Size, not Capacity: with Size 8 at position 6, asking for 5 reads 2.
    if (n > Size - position)
        n = Size - position;
    memcpy(data, Cursor, n);
    Cursor += n;
    return n;
}

bool MemoryStream::Grow(size_t capacity) {
    size_t position = Position();
    uint8_t* block;
    if (Owned) {
        block = (uint8_t*)Memory::Realloc(Start, capacity);
    }
    else {
        // The caller's block is not ours to resize.
        block = (uint8_t*)Memory::Malloc(capacity);
        if (block)
            memcpy(block, Start, Capacity);
    }
    if (!block)
        return false;
    // Bytes skipped over by a seek past the end read as zeroes.
    memset(block + Capacity, 0, capacity - Capacity);
    Start = block;
    // The block may have moved, so the cursor is rebuilt from its offset.
    Cursor = block + position;
    Capacity = capacity;
    Owned = true;
    return true;
}

size_t MemoryStream::WriteBytes(const void* data, size_t n) {
    size_t position = Position();
    if (n > SIZE_MAX - position)
        return 0;
    // The block grows to exactly the write's end: with Capacity 8 and the cursor at 12, writing 4
    // bytes grows it to 16 and zeroes bytes 8 to 11. On failure nothing is written and 0 is
    // returned.
    if (position + n > Capacity && !Grow(position + n))
        return 0;
    memcpy(Cursor, data, n);
    Cursor += n;
    return n;
}

// ---- compressed blocks ----------------------------------------------------------------

bool MemoryStream::InflateAtCursor(void* out, size_t room, uint32_t* size) {
    uint32_t dataSize;
    if (!ReadCompressedHeader(room, &dataSize, size))
        return false;
    bool inflated = InflateBlock(out, *size, Cursor, dataSize);
    // The cursor passes the compressed data even when inflation fails.
    Cursor += dataSize;
    return inflated;
}

size_t MemoryStream::ReadCompressed(void* out) {
    uint32_t size;
    return InflateAtCursor(out, SIZE_MAX, &size) ? size : 0;
}

size_t MemoryStream::ReadCompressed(void* out, size_t outSize) {
    uint32_t size;
    // Reports outSize on success, not the inflated size.
    return InflateAtCursor(out, outSize, &size) ? outSize : 0;
}
