/*
 * Computes CRC-32 from a 256-entry table built at compile time. The string and two-argument forms
 * start the register at 0xFFFFFFFF and hand off to the three-argument loop.
 */
#include "Prelude.h"

#include "core/hash/CRC32.h"

#include <cstring>

namespace {

// The byte-at-a-time table gives exactly the bitwise register update.
struct CRCTable {
    uint32_t Entries[256];

    constexpr CRCTable() : Entries() {
        for (uint32_t i = 0; i < 256; i++) {
            // Each entry is byte i run through eight bitwise steps, where a set low bit XORs in
            // the polynomial after the shift.
            uint32_t r = i;
            for (int bit = 0; bit < 8; bit++)
                r = (r & 1) ? (r >> 1) ^ 0xEDB88320 : r >> 1;
            Entries[i] = r;
        }
    }
};

constexpr CRCTable Table;

}  // namespace

uint32_t CRC32::EncryptString(char* text) {
    return EncryptData(text, (uint32_t)strlen(text), 0xFFFFFFFF);
}

uint32_t CRC32::EncryptString(const char* text) {
    return EncryptData(text, (uint32_t)strlen(text), 0xFFFFFFFF);
}

uint32_t CRC32::EncryptData(const void* data, uint32_t length) {
    return EncryptData(data, length, 0xFFFFFFFF);
}

uint32_t CRC32::EncryptData(const void* data, uint32_t length, uint32_t state) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t r = state;
    // One table lookup consumes the register's low eight bits together with the next byte.
    for (uint32_t i = 0; i < length; i++)
        r = (r >> 8) ^ Table.Entries[(r ^ p[i]) & 0xFF];
    // With length 0 and the default seed, ~0xFFFFFFFF gives 0.
    return ~r;
}
