/*
 * Encodes bytes as padded Base64 text and decodes it back. Encoding packs each 3-byte group into
 * 24 bits and reads off four 6-bit indices into Alphabet; a short last group is zero-filled and
 * its unused characters become "=". Decoding gathers alphabet characters and "=" into groups of
 * four, turns each group into bytes through base64_decode_triple, and stops after a group that
 * yields fewer than 3.
 */
#include "Prelude.h"

#include "core/codec/Base64.h"

#include <cstring>

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void base64_encode_triple(const unsigned char triple[3], char result[4]) {
    uint32_t bits = (uint32_t)triple[0] << 16 | (uint32_t)triple[1] << 8 | triple[2];
    for (int i = 0; i < 4; i++)
        result[i] = Alphabet[(bits >> (18 - 6 * i)) & 63];
}

bool base64_encode(const unsigned char* in, unsigned inLength, char* out, unsigned outSize) {
    // Four characters per started group, counted in 64 bits so a length near UINT_MAX cannot
    // overflow; 4 input bytes need 8 characters, so outSize must be at least 9.
    uint64_t needed = 4 * ((uint64_t)inLength / 3 + (inLength % 3 != 0));
    if (outSize == 0 || outSize - 1 < needed)
        return false;
    for (unsigned i = 0; i < inLength; i += 3, out += 4) {
        unsigned left = inLength - i;
        unsigned char triple[3] = {in[i], left > 1 ? in[i + 1] : (unsigned char)0,
                                   left > 2 ? in[i + 2] : (unsigned char)0};
        base64_encode_triple(triple, out);
        if (left < 3)
            out[3] = '=';
        if (left < 2)
            out[2] = '=';
    }
    *out = 0;
    return true;
}

int base64_char_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int base64_decode_triple(const char quad[4], unsigned char* out) {
    int count = quad[3] != '=' ? 3 : quad[2] != '=' ? 2 : 1;
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++) {
        // Only the first count + 1 characters carry bits. For "QQ==", count is 1, so indices 0 and
        // 1 are read and the rest read as 0.
        int value = i <= count ? base64_char_value(quad[i]) : 0;
        if (value < 0)
            return 0;
        bits = bits << 6 | (uint32_t)value;
    }
    for (int i = 0; i < count; i++)
        out[i] = (unsigned char)(bits >> (16 - 8 * i));
    return count;
}

int base64_decode(const char* text, unsigned char* out, unsigned outSize) {
    // The text continues with "====", so a short last group reads as padded.
    size_t length = strlen(text);
    unsigned written = 0;
    char quad[4];
    int filled = 0;
    for (size_t i = 0; i < length + 4; i++) {
        char c = i < length ? text[i] : '=';
        if (c != '=' && base64_char_value(c) < 0)
            continue;
        quad[filled++] = c;
        if (filled < 4)
            continue;
        filled = 0;
        unsigned char bytes[3];
        int count = base64_decode_triple(quad, bytes);
        // written never passes outSize, so the subtraction cannot wrap.
        if ((unsigned)count > outSize - written)
            return -1;
        memcpy(out + written, bytes, (size_t)count);
        written += (unsigned)count;
        // For complete input such as "QUJD", the appended "====" forms a group that decodes to 0
        // bytes, which ends the loop here.
        if (count < 3)
            break;
    }
    return (int)written;
}
