/*
 * Hashes in two stages. MD5 writes a digest into a stack buffer, and the CRC-32 of that digest,
 * with the default seed, is the 32-bit result.
 */
#include "Prelude.h"

#include "core/hash/CombinedHash.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "core/hash/MD5.h"

uint32_t CombinedHash::EncryptString(char* text) {
    return EncryptData(text, (uint32_t)strlen(text));
}

uint32_t CombinedHash::EncryptString(const char* text) {
    return EncryptData(text, (uint32_t)strlen(text));
}

uint32_t CombinedHash::EncryptData(const void* data, uint32_t length) {
    uint8_t digest[MD5::DigestSize];
    MD5::EncryptData(digest, data, length);
    return CRC32::EncryptData(digest, MD5::DigestSize);
}
