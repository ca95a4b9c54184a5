// Huffman blocks of 8-bit symbols as handheld-console data packs them: the
// tree, then the bit stream. The block has no header: the caller knows both
// sizes.
#ifndef QUERN_CORE_CODEC_HUFFMAN_H
#define QUERN_CORE_CODEC_HUFFMAN_H

#include "Prelude.h"

class Huffman {
public:
    // Decodes 512 symbols, or fewer when the output is smaller; false when
    // the tree or the bit stream ends early or the tree points outside
    // itself.
    static bool Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize);
};

#endif
