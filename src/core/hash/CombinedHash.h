// The CRC-32 of a name's MD5 digest: the key of script file names and of the
// scene's class and registry maps.
#ifndef QUERN_CORE_HASH_COMBINED_HASH_H
#define QUERN_CORE_HASH_COMBINED_HASH_H

#include "Prelude.h"

class CombinedHash {
public:
    // Hashes the text up to, not including, its NUL.
    static uint32_t EncryptString(char* text);
    static uint32_t EncryptString(const char* text);
    static uint32_t EncryptData(const void* data, uint32_t length);
};

#endif
