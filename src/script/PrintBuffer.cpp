#include "Prelude.h"

#include "script/PrintBuffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Memory.h"
#include "script/ObjectAllocator.h"
#include "script/Types.h"

uint32_t PrintBuffer::DefaultLimit = STRING_LENGTH_MAX;

namespace {

bool PrintsToStandardOutput(const PrintBuffer* buffer) {
    return !buffer || !buffer->Buffer || !*buffer->Buffer;
}

// Bytes that may still be appended. A limit past STRING_LENGTH_MAX would
// let the counts wrap: it counts as that.
size_t Room(const PrintBuffer* buffer) {
    uint64_t limit = std::min<uint64_t>(buffer->Limit, STRING_LENGTH_MAX);
    return limit > (uint64_t)buffer->WriteIndex ? (size_t)(limit - (uint64_t)buffer->WriteIndex) : 0;
}

// Grows the storage until the text, count more bytes and a NUL fit. False,
// with the storage freed, the caller's pointer null and the buffer cut,
// when it cannot: the walk that prints stops, and nothing more goes to
// standard output in the storage's place.
bool Reserve(PrintBuffer* buffer, size_t count) {
    // The text and its NUL stay within STRING_LENGTH_MAX + 1 bytes, which
    // an int counts.
    uint64_t needed = (uint64_t)buffer->WriteIndex + count;
    while (needed >= (uint64_t)buffer->BufferSize) {
        int64_t doubled = buffer->BufferSize > 0 ? (int64_t)buffer->BufferSize * 2 : 64;
        int size = (int)std::min<int64_t>(doubled, (int64_t)STRING_LENGTH_MAX + 1);
        char* grown = (char*)ObjectAllocator::Realloc(*buffer->Buffer, (size_t)size);
        // The owner reports it: a script's run ends with "Out of memory".
        if (!grown) {
            Memory::Free(*buffer->Buffer);
            *buffer->Buffer = nullptr;
            buffer->Cut = true;
            return false;
        }
        *buffer->Buffer = grown;
        buffer->BufferSize = size;
    }
    return true;
}

}  // namespace

int buffer_printf(PrintBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (buffer && buffer->Cut) {
        va_end(args);
        return -1;
    }
    if (PrintsToStandardOutput(buffer)) {
        vprintf(format, args);
        va_end(args);
        return 0;
    }

    // Most pieces are a few bytes that fit in the storage already there:
    // they are formatted once, straight into it, unless the limit falls
    // within that storage.
    size_t free = *buffer->Buffer && buffer->BufferSize > buffer->WriteIndex
                      ? (size_t)(buffer->BufferSize - buffer->WriteIndex)
                      : 0;
    if (free > Room(buffer))
        free = 0;
    va_list first;
    va_copy(first, args);
    // Negative also when the piece alone is longer than an int can count.
    int length = vsnprintf(free ? *buffer->Buffer + buffer->WriteIndex : nullptr, free, format, first);
    va_end(first);
    if (length >= 0 && (size_t)length < free) {
        buffer->WriteIndex += length;
        va_end(args);
        return 0;
    }
    if (free)
        (*buffer->Buffer)[buffer->WriteIndex] = '\0';
    if (length < 0 || (size_t)length > Room(buffer)) {
        buffer->Cut = true;
        va_end(args);
        return -1;
    }
    if (!Reserve(buffer, (size_t)length)) {
        va_end(args);
        return -1;
    }
    int written = vsnprintf(*buffer->Buffer + buffer->WriteIndex,
                            (size_t)(buffer->BufferSize - buffer->WriteIndex), format, args);
    va_end(args);
    buffer->WriteIndex += written;
    return 0;
}

int buffer_print_text(PrintBuffer* buffer, const char* text, size_t length) {
    if (buffer && buffer->Cut)
        return -1;
    if (PrintsToStandardOutput(buffer)) {
        fwrite(text, 1, strnlen(text, length), stdout);
        return 0;
    }

    size_t room = Room(buffer);
    size_t count = strnlen(text, std::min(length, room + 1));
    bool fits = count <= room;
    if (!fits)
        count = room;
    if (!Reserve(buffer, count))
        return -1;
    memcpy(*buffer->Buffer + buffer->WriteIndex, text, count);
    buffer->WriteIndex += (int)count;
    (*buffer->Buffer)[buffer->WriteIndex] = '\0';
    if (!fits) {
        buffer->Cut = true;
        return -1;
    }
    return 0;
}
