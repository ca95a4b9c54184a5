#include "Prelude.h"

#include "core/codec/LZ11.h"

// Each flag byte describes the next eight blocks, most significant bit first:
// 0 is one literal byte, 1 a back-reference of two, three or four bytes
// whose first high nibble chooses the form.

namespace {

struct Reference {
    unsigned length;
    unsigned distance;
    unsigned size;  // bytes of input it takes
};

// Reads the reference at in; false when the input is too short for it.
bool ReadReference(const uint8_t* in, unsigned left, Reference* ref) {
    unsigned form = in[0] >> 4;
    ref->size = form == 0 ? 3 : form == 1 ? 4 : 2;
    if (left < ref->size)
        return false;
    if (form == 0) {
        ref->length = ((in[0] & 0x0Fu) << 4 | in[1] >> 4) + 17;
        ref->distance = ((in[1] & 0x0Fu) << 8 | in[2]) + 1;
    }
    else if (form == 1) {
        ref->length = ((in[0] & 0x0Fu) << 12 | (unsigned)in[1] << 4 | in[2] >> 4) + 273;
        ref->distance = ((in[2] & 0x0Fu) << 8 | in[3]) + 1;
    }
    else {
        ref->length = form + 1;
        ref->distance = ((in[0] & 0x0Fu) << 8 | in[1]) + 1;
    }
    return true;
}

}  // namespace

bool LZ11::Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize) {
    unsigned in = 0, out = 0;
    while (out < outputSize) {
        if (in >= inputSize)
            return false;
        unsigned flags = input[in++];
        for (int bit = 7; bit >= 0 && out < outputSize; bit--) {
            if (in >= inputSize)
                return false;
            if (!(flags >> bit & 1)) {
                output[out++] = input[in++];
                continue;
            }
            Reference ref;
            if (!ReadReference(input + in, inputSize - in, &ref) || ref.distance > out)
                return false;
            in += ref.size;
            unsigned length = ref.length < outputSize - out ? ref.length : outputSize - out;
            // Byte by byte: an overlapping copy repeats the recent bytes.
            for (unsigned i = 0; i < length; i++, out++)
                output[out] = output[out - ref.distance];
        }
    }
    return true;
}
