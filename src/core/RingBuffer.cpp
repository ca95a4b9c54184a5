/*
 * Keeps bytes in one block with read and write positions and a Length count, and each copy in or
 * out splits in two at the block's end. Read is Peek plus moving the read position.
 */
#include "Prelude.h"

#include "core/RingBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Host.h"
#include "core/Log.h"

RingBuffer::RingBuffer(int32_t size) {
    // At least one byte is asked for, so a zero size still gets a block; a negative size ends the
    // process.
    Data = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
    if (!Data || size < 0) {
        Log::Print(LOG_ERROR, "Something went horribly wrong. (Ran out of memory at RingBuffer::RingBuffer)");
        Host::FatalExitNow();
    }
    Size = size;
}

RingBuffer::~RingBuffer() {
    free(Data);
}

int RingBuffer::Write(const void* src, int len) {
    // This also turns away every write to a zero-size buffer, so the modulo below never divides by
    // zero.
    if (Length >= Size)
        return 0;
    int count = std::max(0, std::min(len, Size - Length));
    if (count == 0)
        return 0;
    // With Size 8, WritePos 6 and count 5, two bytes go to 6 and 7, three go to 0 through 2, and
    // WritePos becomes 3.
    int first = std::min(count, Size - WritePos);
    memcpy(Data + WritePos, src, (size_t)first);
    memcpy(Data, (const uint8_t*)src + first, (size_t)(count - first));
    WritePos = (WritePos + count) % Size;
    Length += count;
    return count;
}

int RingBuffer::Read(void* dst, int len) {
    int count = Peek(dst, len);
    if (count == 0)
        return 0;
    ReadPos = (ReadPos + count) % Size;
    Length -= count;
    return count;
}

int RingBuffer::Peek(void* dst, int len) {
    if (Length == 0)
        return 0;
    int count = std::max(0, std::min(len, Length));
    if (count > 0)
        CopyOut(dst, count);
    return count;
}

int RingBuffer::Advance(int n) {
    if (Length == 0)
        return 0;
    int count = std::max(0, std::min(n, Length));
    ReadPos = (ReadPos + count) % Size;
    Length -= count;
    return count;
}

void RingBuffer::ReadData(void* dst, int len) {
    if (len > 0)
        CopyOut(dst, std::min(len, Size));
}

// Copies len bytes (at most Size) from the read position, wrapping.
void RingBuffer::CopyOut(void* dst, int len) const {
    int first = std::min(len, Size - ReadPos);
    memcpy(dst, Data + ReadPos, (size_t)first);
    memcpy((uint8_t*)dst + first, Data, (size_t)(len - first));
}
