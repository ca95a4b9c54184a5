// A growable text buffer for runtime-error reports, printed values and
// compiler diagnostics. The caller owns the storage: it mallocs the first
// block, points Buffer at its own char* and frees the text when done; the
// buffer reallocates through that pointer as it grows.
#ifndef QUERN_SCRIPT_PRINT_BUFFER_H
#define QUERN_SCRIPT_PRINT_BUFFER_H

#include "Prelude.h"

struct PrintBuffer {
    char** Buffer;
    int WriteIndex;
    int BufferSize;
    // Set once a piece was dropped because the text would have passed
    // STRING_LENGTH_MAX; every later piece is dropped too, so that the text
    // is a whole prefix.
    bool Cut = false;
};

// Appends formatted text, doubling the storage until it fits. A null buffer,
// or one without storage, prints to standard output instead. Returns 0, or
// -1 when the piece was cut off (see Cut) or the storage could not grow (the
// caller's pointer is then null).
int buffer_printf(PrintBuffer* buffer, const char* format, ...) QUERN_PRINTF(2, 3);

#endif
