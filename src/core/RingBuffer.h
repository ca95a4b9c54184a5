// A fixed-size circular byte buffer: writes append at the write position and
// reads take from the read position, both wrapping at the end of the block.
#ifndef QUERN_CORE_RING_BUFFER_H
#define QUERN_CORE_RING_BUFFER_H

#include "Prelude.h"

class RingBuffer {
public:
    int32_t Size = 0;
    int32_t Length = 0;
    int32_t WritePos = 0;
    int32_t ReadPos = 0;
    uint8_t* Data = nullptr;

    // Ends the process when the block cannot be allocated.
    explicit RingBuffer(int32_t size);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Appends as much of len bytes as there is room for; returns the count.
    int Write(const void* src, int len);
    // Takes up to len bytes; returns the count.
    int Read(void* dst, int len);
    // As Read, leaving the bytes in the buffer.
    int Peek(void* dst, int len);
    // Drops up to n bytes from the read side; returns the count.
    int Advance(int n);
    // Copies len bytes (at most Size) from the read position whatever is
    // stored, changing nothing.
    void ReadData(void* dst, int len);

    int GetLength() const { return Length; }
    int GetSize() const { return Size; }
    int GetFree() const { return Size - Length; }

private:
    void CopyOut(void* dst, int len) const;
};

#endif
