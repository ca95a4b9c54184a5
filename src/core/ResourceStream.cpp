/*
 * Reads from a resource loaded whole into one block: New loads it, ReadBytes copies from the
 * cursor, and Close frees it. Every seek goes through MoveTo, measured from the start, the end or
 * the cursor.
 */
#include "Prelude.h"

#include "core/ResourceStream.h"

#include <cstring>

#include "core/Memory.h"
#include "core/ResourceManager.h"

ResourceStream* ResourceStream::New(const char* path) {
    if (!path)
        return nullptr;
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!ResourceManager::LoadResource(path, &data, &size))
        return nullptr;
    ResourceStream* stream = new ResourceStream();
    stream->Start = stream->Cursor = data;
    stream->Size = size;
    return stream;
}

void ResourceStream::Close() {
    Memory::Free(Start);
    Start = Cursor = nullptr;
    Stream::Close();
}

void ResourceStream::MoveTo(size_t base, int64_t offset) {
    // An offset that would reach before the start is refused. With base 10, offset -12 leaves the
    // cursor where it is, while -10 puts it at Start.
    if (offset < 0 && (uint64_t)-offset > base)
        return;
    Cursor = Start + base + offset;
}

void ResourceStream::Seek(int64_t offset) {
    MoveTo(0, offset);
}

void ResourceStream::SeekEnd(int64_t offset) {
    MoveTo(Size, offset);
}

void ResourceStream::Skip(int64_t offset) {
    MoveTo(Position(), offset);
}

size_t ResourceStream::Position() {
    return (size_t)(Cursor - Start);
}

size_t ResourceStream::Length() {
    return Size;
}

size_t ResourceStream::ReadBytes(void* data, size_t n) {
    size_t position = Position();
    if (position >= Size)
        return 0;
    // For example, Size 100, position 90 and n 20 copy 10 bytes.
    if (n > Size - position)
        n = Size - position;
    memcpy(data, Cursor, n);
    Cursor += n;
    return n;
}

size_t ResourceStream::WriteBytes(const void*, size_t) {
    return 0;
}
