#include "Prelude.h"

#include "core/codec/Huffman.h"

#include <cstdlib>
#include <cstring>

// The tree's first byte T gives its size, (T + 1) * 2 bytes including T; the
// root node is the byte after T. A node byte N at offset P has its child pair
// at (P & ~1) + (N & 0x1F) * 2 + 2: a 1 bit takes the first child, a symbol
// when N's bit 7 is set; a 0 bit the second, a symbol when N's bit 6 is set.
// The bit stream follows the tree as 32-bit little-endian words, each read
// from its most significant bit down.

namespace {

const unsigned TreeBufferSize = 512;
const unsigned SymbolCount = 512;

class BitReader {
public:
    BitReader(const uint8_t* bytes, unsigned length) : data(bytes), size(length) {}

    // False when the next word is not all there.
    bool Next(unsigned* bit) {
        if (left == 0) {
            if (size - at < 4)
                return false;
            word = (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16 |
                   (uint32_t)data[at + 3] << 24;
            at += 4;
            left = 32;
        }
        left--;
        *bit = word >> left & 1;
        return true;
    }

private:
    const uint8_t* data;
    unsigned size;
    unsigned at = 0;
    uint32_t word = 0;
    unsigned left = 0;
};

bool Decode(const uint8_t* tree, unsigned treeSize, BitReader& bits, uint8_t* output, unsigned count) {
    unsigned node = 1;
    for (unsigned out = 0; out < count;) {
        unsigned bit;
        if (!bits.Next(&bit))
            return false;
        uint8_t n = tree[node];
        unsigned child = (node & ~1u) + (n & 0x1Fu) * 2 + 2 + (bit ? 0 : 1);
        if (child >= treeSize)
            return false;
        bool symbol = bit ? (n & 0x80) : (n & 0x40);
        if (symbol) {
            output[out++] = tree[child];
            node = 1;
        }
        else {
            node = child;
        }
    }
    return true;
}

}  // namespace

bool Huffman::Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize) {
    if (inputSize < 1)
        return false;
    unsigned treeSize = ((unsigned)input[0] + 1) * 2;
    if (treeSize > inputSize)
        return false;
    uint8_t* tree = (uint8_t*)malloc(TreeBufferSize);
    if (!tree)
        return false;
    memcpy(tree, input, treeSize);

    BitReader bits(input + treeSize, inputSize - treeSize);
    bool done = Decode(tree, treeSize, bits, output, outputSize < SymbolCount ? outputSize : SymbolCount);
    free(tree);
    return done;
}
