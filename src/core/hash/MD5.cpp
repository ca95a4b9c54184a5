/*
 * Computes an MD5 digest. EncryptData feeds each whole 64-byte block of input to ProcessBlock. It
 * then packs the remaining bytes, the 0x80 marker, zero padding and the bit length into one or two
 * final blocks, and writes the four state words little-endian into out.
 */
#include "Prelude.h"

#include "core/hash/MD5.h"

#include <cstring>

// ---- block function ---------------------------------------------------------

namespace {

// These are the four chaining words carried from one block to the next, starting from the fixed
// values set in EncryptData.
struct MD5State {
    uint32_t A, B, C, D;
};

// Per-step left-rotation amounts, four for each round.
const int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(abs(sin(i + 1)) * 2^32), as RFC 1321 tabulates it.
const uint32_t Sines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Every shift in Shifts lies between 4 and 23, so neither shift here is ever by 32.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Words are little-endian whatever the host's byte order.
inline uint32_t ReadWord(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline void WriteWord(uint8_t* p, uint32_t value) {
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
    p[3] = (uint8_t)(value >> 24);
}

// Each of the 64 steps combines one round function, one constant and the message word chosen by g,
// then rotates the four working words.
void ProcessBlock(MD5State& state, const uint8_t* block) {
    uint32_t words[16];
    for (int i = 0; i < 16; i++)
        words[i] = ReadWord(block + i * 4);

    uint32_t a = state.A, b = state.B, c = state.C, d = state.D;
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        // clang-format off
        switch (i / 16) {
        // Round 1 takes words in order. Round 2 steps by 5, so i = 16 gives g = 81 % 16 = 1 and i
        // = 17 gives 6.
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // clang-format on
        uint32_t rotated = RotateLeft(a + f + Sines[i] + words[g], Shifts[i / 16][i % 4]);
        // The working words shift one place each step, and only b takes the new value.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // The block's result is added to the incoming state rather than replacing it.
    state.A += a;
    state.B += b;
    state.C += c;
    state.D += d;
}

}  // namespace

// ---- digest -----------------------------------------------------------------

uint8_t* MD5::EncryptString(uint8_t* out, char* text) {
    return EncryptData(out, text, (uint32_t)strlen(text));
}

uint8_t* MD5::EncryptString(uint8_t* out, const char* text) {
    return EncryptData(out, text, (uint32_t)strlen(text));
}

// Length 0 still produces a digest: the tail is empty, 0x80 lands at byte 0, and one padded block
// is processed.
uint8_t* MD5::EncryptData(uint8_t* out, const void* data, uint32_t length) {
    MD5State state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    const uint8_t* p = (const uint8_t*)data;

    // Input of length 70 gives whole = 64, one full block and a 6-byte tail.
    uint32_t whole = length & ~63u;
    for (uint32_t offset = 0; offset < whole; offset += 64)
        ProcessBlock(state, p + offset);

    // The tail, 0x80, zero padding and the 64-bit bit length fill one final
    // block, or two when fewer than 9 bytes are left for them.
    uint8_t tail[128] = {};
    uint32_t tailLength = length - whole;
    if (tailLength)
        memcpy(tail, p + whole, tailLength);
    // The tail is at most 63 bytes, so the marker always fits inside the 128-byte buffer.
    tail[tailLength] = 0x80;
    // A 55-byte tail puts 0x80 at byte 55 and the length at 56..63, which fits one block. A
    // 56-byte tail needs a second block.
    uint32_t paddedLength = tailLength < 56 ? 64 : 128;
    // The 64-bit bit count is length * 8: the low word is length << 3 and the high word is the
    // three bits shifted out, length >> 29.
    WriteWord(tail + paddedLength - 8, length << 3);
    WriteWord(tail + paddedLength - 4, length >> 29);
    ProcessBlock(state, tail);
    if (paddedLength == 128)
        ProcessBlock(state, tail + 64);

    // out must have room for 16 bytes, and it is also the return value.
    WriteWord(out, state.A);
    WriteWord(out + 4, state.B);
    WriteWord(out + 8, state.C);
    WriteWord(out + 12, state.D);
    return out;
}
