// The byte scrambling of data-pack entries marked with flag 2. It keeps an
// entry from being read as a plain file; it is not encryption.
//
// Packs already built depend on every constant of the routine: the engine's
// descrambler and the pack builder's scrambler are this one pair and must
// never change apart.
#ifndef QUERN_CORE_IO_PACK_SCRAMBLER_H
#define QUERN_CORE_IO_PACK_SCRAMBLER_H

#include "Prelude.h"

class PackScrambler {
public:
    // Both work in place over the whole entry: data holds size bytes, the
    // entry's uncompressed size, and keyText is the entry's normalised path.
    // Descramble(Scramble(x)) is x; an entry of 0 bytes is left unchanged.
    static void Scramble(uint8_t* data, uint64_t size, const char* keyText);
    static void Descramble(uint8_t* data, uint64_t size, const char* keyText);
};

#endif
