// LZSS blocks. No decoder is built in, so every block is refused.
#ifndef QUERN_CORE_CODEC_LZSS_H
#define QUERN_CORE_CODEC_LZSS_H

#include "Prelude.h"

class LZSS {
public:
    // Always false: nothing is decoded.
    static bool Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize);
};

#endif
