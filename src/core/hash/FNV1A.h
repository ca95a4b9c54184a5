// 32-bit FNV-1a over sign-extended bytes: the hash kept in every script
// string. Bytes 0x80..0xFF enter as 0xFFFFFF80..0xFFFFFFFF, so non-ASCII text
// hashes differently from textbook FNV-1a; stored values rely on that.
#ifndef QUERN_CORE_HASH_FNV1A_H
#define QUERN_CORE_HASH_FNV1A_H

#include "Prelude.h"

class FNV1A {
public:
    static const uint32_t OffsetBasis = 0x811C9DC5;

    // Hashes the text up to, not including, its NUL.
    static uint32_t EncryptString(char* text);
    static uint32_t EncryptString(const char* text);
    static uint32_t EncryptData(const void* data, uint32_t length);
    // Continues from start instead of the offset basis.
    static uint32_t EncryptData(const void* data, uint32_t length, uint32_t start);
};

#endif
