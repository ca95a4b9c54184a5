/*
 * Computes the SHA-1 digest in one call, with no state kept between calls. Each whole 64-byte
 * block of input goes through ProcessBlock, which expands it into 80 big-endian words and mixes
 * them into five state words. The leftover bytes are then padded into one or two final blocks, and
 * the five state words are written out big-endian.
 */
#include "Prelude.h"

#include "core/hash/SHA1.h"

#include <cstring>

// ---- block function ---------------------------------------------------------

namespace {

// n must lie in 1..31, because n = 0 would shift by 32, which C++ leaves undefined; the shown
// calls use 1, 5 and 30.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t ReadWord(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

inline void WriteWord(uint8_t* p, uint32_t value) {
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

void ProcessBlock(uint32_t state[5], const uint8_t* block) {
    uint32_t words[80];
    for (int i = 0; i < 16; i++)
        words[i] = ReadWord(block + i * 4);
    for (int i = 16; i < 80; i++)
        words[i] = RotateLeft(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // i / 20 picks the mixing function and constant for each group of 20 rounds; rounds 20..39 and
    // 60..79 both use the XOR of b, c and d.
    for (int i = 0; i < 80; i++) {
        uint32_t f, k;
        // clang-format off
        switch (i / 20) {
        case 0: f = (b & c) | (~b & d); k = 0x5A827999; break;
        case 1: f = b ^ c ^ d; k = 0x6ED9EBA1; break;
        case 2: f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; break;
        default: f = b ^ c ^ d; k = 0xCA62C1D6; break;
        }
        // clang-format on
        uint32_t next = RotateLeft(a, 5) + f + e + k + words[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    // Adding the block's result onto the previous state makes every block's outcome depend on all
    // blocks processed before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

// ---- digest -----------------------------------------------------------------

uint8_t* SHA1::EncryptData(uint8_t* out, const void* data, size_t length) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const uint8_t* p = (const uint8_t*)data;

    // Clearing the low six bits rounds down to a multiple of 64: a 130-byte input gives 128 whole
    // bytes, two blocks, and a 2-byte tail.
    size_t whole = length & ~(size_t)63;
    for (size_t offset = 0; offset < whole; offset += 64)
        ProcessBlock(state, p + offset);

    // The tail, 0x80, zero padding and the 64-bit big-endian bit length fill
    // one final block, or two when fewer than 9 bytes are left for them.
    uint8_t tail[128] = {};
    size_t tailLength = length - whole;
    if (tailLength)
        memcpy(tail, p + whole, tailLength);
    tail[tailLength] = 0x80;
    // The padding needs 9 bytes after the tail, one for 0x80 and eight for the length: a 55-byte
    // tail fits one block (55 + 1 + 8 = 64), while a 56-byte tail takes two.
    size_t paddedLength = tailLength < 56 ? 64 : 128;
    // The length is stored in bits, so a 3-byte input writes 24 into the last eight bytes of the
    // padded area.
    uint64_t bits = (uint64_t)length << 3;
    WriteWord(tail + paddedLength - 8, (uint32_t)(bits >> 32));
    WriteWord(tail + paddedLength - 4, (uint32_t)bits);
    ProcessBlock(state, tail);
    if (paddedLength == 128)
        ProcessBlock(state, tail + 64);

    for (int i = 0; i < 5; i++)
        WriteWord(out + i * 4, state[i]);
    return out;
}
