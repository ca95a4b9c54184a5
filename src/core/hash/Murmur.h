// MurmurHash2 (32-bit): the hash of script identifiers and engine names, and
// the default string hash of every HashMap. Compiled scripts store these
// values, so the result must never change.
#ifndef QUERN_CORE_HASH_MURMUR_H
#define QUERN_CORE_HASH_MURMUR_H

#include "Prelude.h"

class Murmur {
public:
    static const uint32_t DefaultSeed = 0xDEADBEEF;

    // Hashes the text up to, not including, its NUL.
    static uint32_t EncryptString(char* text);
    static uint32_t EncryptString(const char* text);
    static uint32_t EncryptData(const void* data, uint32_t length);
    static uint32_t EncryptData(const void* data, uint32_t length, uint32_t seed);
};

#endif
