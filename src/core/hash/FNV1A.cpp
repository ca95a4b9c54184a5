/*
 * Computes 32-bit FNV-1a. The string and two-argument forms start from OffsetBasis and hand off to
 * the loop that takes a start value.
 */
#include "Prelude.h"

#include "core/hash/FNV1A.h"

#include <cstring>

uint32_t FNV1A::EncryptString(char* text) {
    return EncryptData(text, (uint32_t)strlen(text), OffsetBasis);
}

uint32_t FNV1A::EncryptString(const char* text) {
    return EncryptData(text, (uint32_t)strlen(text), OffsetBasis);
}

uint32_t FNV1A::EncryptData(const void* data, uint32_t length) {
    return EncryptData(data, length, OffsetBasis);
}

uint32_t FNV1A::EncryptData(const void* data, uint32_t length, uint32_t start) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t h = start;
    for (uint32_t i = 0; i < length; i++) {
        h ^= (uint32_t)(int32_t)(int8_t)p[i];
        // Unsigned multiplication wraps modulo 2^32, which keeps the hash within 32 bits without
        // masking.
        h *= 16777619u;
    }
    return h;
}
