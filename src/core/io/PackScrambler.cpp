#include "Prelude.h"

#include "core/io/PackScrambler.h"

#include "core/hash/CRC32.h"

// Each byte goes through the same three steps, which depend on the byte's
// position only, never on the data, so scrambling is the same steps undone
// in reverse order:
//   descramble: b ^= running ^ sizeKey[j]; swap nibbles while in a swapped
//               stretch; b ^= pathKey[i]
// Between bytes, i steps by 1 and j by 5 around their 16-byte key blocks
// (5 is odd, so j visits every byte of its block), the 7-bit running value
// takes one step of the full-period sequence r' = (5r + 3) mod 128, and the
// nibble swap turns on or off each time i wraps to 0: stretches of 16 bytes.

namespace {

struct ScrambleState {
    uint8_t PathKey[16];
    uint8_t SizeKey[16];
    int PathIndex;
    int SizeIndex;
    uint8_t Running;
    bool Swap;
};

// Sixteen bytes from a 32-bit seed: the high bytes of a linear congruential
// sequence, which never sticks at zero.
void MakeKeyBlock(uint32_t seed, uint8_t block[16]) {
    uint32_t x = seed;
    for (int i = 0; i < 16; i++) {
        x = x * 1664525u + 1013904223u;
        block[i] = (uint8_t)(x >> 24);
    }
}

ScrambleState Start(uint64_t size, const char* keyText) {
    // The size is hashed as 8 little-endian bytes on every host.
    uint8_t sizeBytes[8];
    for (int i = 0; i < 8; i++)
        sizeBytes[i] = (uint8_t)(size >> (8 * i));

    ScrambleState state;
    MakeKeyBlock(CRC32::EncryptString(keyText), state.PathKey);
    MakeKeyBlock(CRC32::EncryptData(sizeBytes, 8), state.SizeKey);
    state.PathIndex = state.SizeKey[0] & 15;
    state.SizeIndex = state.PathKey[0] & 15;
    state.Running = (uint8_t)((size ^ (size >> 7) ^ (size >> 14) ^ (size >> 21)) & 0x7F);
    state.Swap = false;
    return state;
}

void Step(ScrambleState& state) {
    state.PathIndex = (state.PathIndex + 1) & 15;
    state.SizeIndex = (state.SizeIndex + 5) & 15;
    state.Running = (uint8_t)((state.Running * 5 + 3) & 0x7F);
    if (state.PathIndex == 0)
        state.Swap = !state.Swap;
}

inline uint8_t SwapNibbles(uint8_t b) {
    return (uint8_t)((b << 4) | (b >> 4));
}

}  // namespace

void PackScrambler::Scramble(uint8_t* data, uint64_t size, const char* keyText) {
    if (!data || !size || !keyText)
        return;
    ScrambleState state = Start(size, keyText);
    for (uint64_t n = 0; n < size; n++) {
        uint8_t b = (uint8_t)(data[n] ^ state.PathKey[state.PathIndex]);
        if (state.Swap)
            b = SwapNibbles(b);
        data[n] = (uint8_t)(b ^ state.Running ^ state.SizeKey[state.SizeIndex]);
        Step(state);
    }
}

void PackScrambler::Descramble(uint8_t* data, uint64_t size, const char* keyText) {
    if (!data || !size || !keyText)
        return;
    ScrambleState state = Start(size, keyText);
    for (uint64_t n = 0; n < size; n++) {
        uint8_t b = (uint8_t)(data[n] ^ state.Running ^ state.SizeKey[state.SizeIndex]);
        if (state.Swap)
            b = SwapNibbles(b);
        data[n] = (uint8_t)(b ^ state.PathKey[state.PathIndex]);
        Step(state);
    }
}
