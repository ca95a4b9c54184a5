#include "Prelude.h"

#include "script/PrintBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/Log.h"

int buffer_printf(PrintBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!buffer || !buffer->Buffer || !*buffer->Buffer) {
        vprintf(format, args);
        va_end(args);
        return 0;
    }

    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return 0;
    }

    while (buffer->WriteIndex + length >= buffer->BufferSize) {
        int size = buffer->BufferSize > 0 ? buffer->BufferSize * 2 : 64;
        char* grown = (char*)realloc(*buffer->Buffer, (size_t)size);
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
