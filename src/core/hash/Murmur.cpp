/*
 * Computes a seeded 32-bit hash by folding the input in four-byte little-endian blocks into a
 * running value, mixing in the zero to three leftover bytes, then scrambling the result; the
 * string and unseeded overloads all forward to the seeded EncryptData.
 */
#include "Prelude.h"

#include "core/hash/Murmur.h"

#include <cstring>

namespace {

const uint32_t M = 0x5BD1E995;

// Blocks are little-endian words whatever the host order or alignment.
inline uint32_t ReadWord(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

}  // namespace

uint32_t Murmur::EncryptString(char* text) {
    return EncryptData(text, (uint32_t)strlen(text), DefaultSeed);
}

uint32_t Murmur::EncryptString(const char* text) {
    return EncryptData(text, (uint32_t)strlen(text), DefaultSeed);
}

uint32_t Murmur::EncryptData(const void* data, uint32_t length) {
    return EncryptData(data, length, DefaultSeed);
}

uint32_t Murmur::EncryptData(const void* data, uint32_t length, uint32_t seed) {
    const uint8_t* p = (const uint8_t*)data;
    // The length is mixed into the start value, so it shapes the result along with the bytes.
    uint32_t h = seed ^ length;

    for (; length >= 4; length -= 4, p += 4) {
        uint32_t k = ReadWord(p) * M;
        k ^= k >> 24;
        k *= M;
        h *= M;
        h ^= k;
    }

    // A 7-byte input leaves length 3 here after one block and enters at case 3; with 0 left, no
    // tail byte or tail multiply is applied.
    switch (length) {
    case 3:
        h ^= (uint32_t)p[2] << 16;
        [[fallthrough]];
    case 2:
        h ^= (uint32_t)p[1] << 8;
        [[fallthrough]];
    case 1:
        h ^= p[0];
        h *= M;
    }

    h ^= h >> 13;
    h *= M;
    h ^= h >> 15;
    return h;
}
