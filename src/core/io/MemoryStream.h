// A stream over a block of memory, owned or borrowed.
//
// Size is the content length and never changes: writes past it grow the
// block but Length() keeps reporting the content alone, so a reader may
// append a terminator after the content and still see its true length.
#ifndef QUERN_CORE_IO_MEMORY_STREAM_H
#define QUERN_CORE_IO_MEMORY_STREAM_H

#include "Prelude.h"

#include "core/io/Stream.h"

class MemoryStream : public Stream {
public:
    uint8_t* Cursor = nullptr;
    uint8_t* Start = nullptr;
    size_t Size = 0;
    // The block came from Memory and is freed by Close.
    bool Owned = false;

    // Wraps the caller's block without taking it; null for a null block.
    static MemoryStream* New(void* data, size_t size);
    // A copy of the source from its current position to its end, positioned
    // at the start; null when memory runs out.
    static MemoryStream* New(Stream* source);
    // An owned, zeroed block of size bytes.
    static MemoryStream* New(size_t size);

    void Close() override;
    // A seek to before the start is refused; one beyond the end leaves
    // nothing to read.
    void Seek(int64_t offset) override;
    void SeekEnd(int64_t offset) override;
    void Skip(int64_t offset) override;
    size_t Position() override;
    size_t Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t ReadCompressed(void* out) override;
    size_t ReadCompressed(void* out, size_t outSize) override;
    // Grows the block when the write runs past it; a borrowed block is first
    // copied into an owned one.
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~MemoryStream() override {}

private:
    // Bytes the block holds, at least Size.
    size_t Capacity = 0;

    void MoveTo(size_t base, int64_t offset);
    bool Grow(size_t capacity);
    // Inflates the block at the cursor in place, without a temporary copy.
    bool InflateAtCursor(void* out, size_t room, uint32_t* size);
};

#endif
