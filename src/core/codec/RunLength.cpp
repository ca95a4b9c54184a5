#include "Prelude.h"

#include "core/codec/RunLength.h"

#include <cstring>

// A flag byte F with bit 7 set is a run of (F & 0x7F) + 3 copies of the next
// byte; with bit 7 clear, the next F + 1 bytes are copied as they are. Runs
// are cut to the output still to fill.

bool RunLength::Decompress(uint8_t* input, unsigned inputSize, uint8_t* output, unsigned outputSize) {
    unsigned in = 0, out = 0;
    while (out < outputSize) {
        if (in >= inputSize)
            return false;
        unsigned flag = input[in++];
        unsigned length = flag & 0x80 ? (flag & 0x7F) + 3 : flag + 1;
        if (length > outputSize - out)
            length = outputSize - out;
        if (flag & 0x80) {
            if (in >= inputSize)
                return false;
            memset(output + out, input[in++], length);
        }
        else {
            if (length > inputSize - in)
                return false;
            memcpy(output + out, input + in, length);
            in += length;
        }
        out += length;
    }
    return true;
}
