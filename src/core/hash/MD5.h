// The MD5 digest of RFC 1321. The engine's own scene files name classes and
// properties by it, and CombinedHash builds on it.
#ifndef QUERN_CORE_HASH_MD5_H
#define QUERN_CORE_HASH_MD5_H

#include "Prelude.h"

class MD5 {
public:
    static const int DigestSize = 16;

    // Each writes the 16-byte digest to out and returns out. Strings are
    // hashed up to, not including, their NUL.
    static uint8_t* EncryptString(uint8_t* out, char* text);
    static uint8_t* EncryptString(uint8_t* out, const char* text);
    static uint8_t* EncryptData(uint8_t* out, const void* data, uint32_t length);
};

#endif
