// The SHA-1 digest of FIPS 180-4. The WebSocket handshake checks the
// server's Sec-WebSocket-Accept with it; nothing relies on it for security.
#ifndef QUERN_CORE_HASH_SHA1_H
#define QUERN_CORE_HASH_SHA1_H

#include "Prelude.h"

class SHA1 {
public:
    static const int DigestSize = 20;

    // Writes the 20-byte digest to out and returns out.
    static uint8_t* EncryptData(uint8_t* out, const void* data, size_t length);
};

#endif
