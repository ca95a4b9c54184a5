// The standard CRC-32 (reflected polynomial 0xEDB88320, as zlib and PNG use
// it): the key of data-pack entries and scene resource paths.
#ifndef QUERN_CORE_HASH_CRC32_H
#define QUERN_CORE_HASH_CRC32_H

#include "Prelude.h"

class CRC32 {
public:
    // Hashes the text up to, not including, its NUL; "" gives 0.
    static uint32_t EncryptString(char* text);
    static uint32_t EncryptString(const char* text);
    static uint32_t EncryptData(const void* data, uint32_t length);
    // Runs the register from the raw value state (not inverted on entry) and
    // returns the inverted register, so a finished CRC can seed another run.
    static uint32_t EncryptData(const void* data, uint32_t length, uint32_t state);
};

#endif
