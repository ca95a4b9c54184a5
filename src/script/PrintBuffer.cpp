#include "Prelude.h"

#include "script/PrintBuffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "script/ObjectAllocator.h"
#include "script/Types.h"

int buffer_printf(PrintBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!buffer || !buffer->Buffer || !*buffer->Buffer) {
        vprintf(format, args);
        va_end(args);
        return 0;
    }

    if (buffer->Cut) {
        va_end(args);
        return -1;
    }

    va_list measure;
    va_copy(measure, args);
    // Negative also when the piece alone is longer than an int can count.
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    uint64_t needed = (uint64_t)buffer->WriteIndex + (uint64_t)length;
    if (length < 0 || needed > STRING_LENGTH_MAX) {
        buffer->Cut = true;
        va_end(args);
        return -1;
    }

    // The text and its NUL stay within STRING_LENGTH_MAX + 1 bytes, which
    // an int counts.
    while (needed >= (uint64_t)buffer->BufferSize) {
        int64_t doubled = buffer->BufferSize > 0 ? (int64_t)buffer->BufferSize * 2 : 64;
        int size = (int)std::min<int64_t>(doubled, (int64_t)STRING_LENGTH_MAX + 1);
        char* grown = (char*)ObjectAllocator::Realloc(*buffer->Buffer, (size_t)size);
        if (!grown) {
            Log::Print(LOG_ERROR, "Could not reallocate print buffer of size %d!", size);
            free(*buffer->Buffer);
            *buffer->Buffer = nullptr;
            va_end(args);
            return -1;
        }
        *buffer->Buffer = grown;
        buffer->BufferSize = size;
    }

    int written = vsnprintf(*buffer->Buffer + buffer->WriteIndex,
                            (size_t)(buffer->BufferSize - buffer->WriteIndex), format, args);
    va_end(args);
    buffer->WriteIndex += written;
    return 0;
}
