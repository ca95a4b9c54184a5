// LZ77 blocks with 8-bit flag groups, as handheld-console data packs them.
// The block has no header: the caller knows both sizes.
#ifndef QUERN_CORE_CODEC_LZ11_H
#define QUERN_CORE_CODEC_LZ11_H

#include "Prelude.h"

class LZ11 {
public:
    // Fills the output exactly; false when the input ends early or a
    // back-reference reaches before the start of the output.
    static bool Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize);
};

#endif
