// A growable text buffer for runtime-error reports, printed values and
// compiler diagnostics. The caller owns the storage: it mallocs the first
// block, points Buffer at its own char* and frees the text when done; the
// buffer reallocates through that pointer as it grows.
#ifndef QUERN_SCRIPT_PRINT_BUFFER_H
#define QUERN_SCRIPT_PRINT_BUFFER_H

#include "Prelude.h"

#include <cstddef>

struct PrintBuffer {
    char** Buffer;
    int WriteIndex;
    int BufferSize;
    // Set once a piece did not fit under Limit, or the storage could not
    // grow; every later piece is dropped, so that the text is a prefix of
    // what was asked for, and a walk that builds the text can stop there.
    bool Cut = false;
    // The most bytes the text may hold: STRING_LENGTH_MAX unless the owner
    // wants a shorter text (a report's short form of a value).
    uint32_t Limit = DefaultLimit;

    // The Limit of every buffer made after it is set. Only tests change it,
    // so that the walks that build text meet their limit after a few bytes
    // rather than after a gigabyte.
    static uint32_t DefaultLimit;
};

// Appends formatted text, doubling the storage until it fits. A null buffer,
// or one without storage, prints to standard output instead. A piece that
// would pass the limit is dropped whole. Returns 0, or -1 when the piece was
// cut off (see Cut) or the storage could not grow (the caller's pointer is
// then null, and the buffer cut as well).
int buffer_printf(PrintBuffer* buffer, const char* format, ...) QUERN_PRINTF(2, 3);

// Appends text up to its first NUL or its first length bytes, whichever
// comes first, reading no further into it than the limit leaves room for:
// a text of a gigabyte costs no more than the room left. When it does not
// fit, the bytes that do are kept and the buffer is cut. Returns as
// buffer_printf does.
int buffer_print_text(PrintBuffer* buffer, const char* text, size_t length);

#endif
