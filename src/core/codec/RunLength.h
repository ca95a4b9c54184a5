// Run-length blocks as handheld-console data packs them. The block has no
// header: the caller knows both sizes.
#ifndef QUERN_CORE_CODEC_RUN_LENGTH_H
#define QUERN_CORE_CODEC_RUN_LENGTH_H

#include "Prelude.h"

class RunLength {
public:
    // Fills the output exactly; false when the input ends early.
    static bool Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize);
};

#endif
