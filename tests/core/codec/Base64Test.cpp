/*
 * Tests a base64 codec through two helpers that wrap its C-style calls in fixed buffers. Encode
 * returns "(refused)" when the encoder reports failure, and Decode returns "(-1)" when the decoder
 * gives a negative length. The cases check the RFC 4648 examples in both directions, how much
 * output room encoding needs, how decoding treats whitespace, missing padding and a misplaced "=",
 * the per-character and per-group helpers, and round trips at every length below 40.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/codec/Base64.h"

namespace {

std::string Encode(const std::string& data, unsigned outSize = 256) {
    char out[256];
    if (!base64_encode((const unsigned char*)data.data(), (unsigned)data.size(), out, outSize))
        return "(refused)";
    // The encoder's output is read back as a terminated C string.
    return out;
}

// The decoded text, or "(-1)".
std::string Decode(const char* text, unsigned outSize = 64) {
    unsigned char out[64];
    int length = base64_decode(text, out, outSize);
    return length < 0 ? "(-1)" : std::string((char*)out, (size_t)length);
}

TEST(Base64, EncodesTheRFC4648Examples) {
    const char* cases[][2] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Encode(c[0]), c[1]) << c[0];
        EXPECT_EQ(Decode(c[1]), c[0]) << c[1];
    }
}

TEST(Base64, EncodingNeedsRoomForEveryStartedGroupAndTheTerminator) {
    // "foob" takes two four-character groups plus a terminator, so 9 bytes fit and 8 are refused.
    // The empty input still needs its one terminator byte.
    EXPECT_EQ(Encode("foob", 9), "Zm9vYg==");
    EXPECT_EQ(Encode("foob", 8), "(refused)");
    EXPECT_EQ(Encode("", 1), "");
    EXPECT_EQ(Encode("", 0), "(refused)");
}

TEST(Base64, DecodingSkipsStrayCharactersAndStopsAtTheFirstShortGroup) {
    struct Case {
        const char* Text;
        std::string Expected;
        unsigned OutSize;
    };
    // "Zm9vYmFy" decodes to 6 bytes, so an output size of 5 yields -1 and a size of 6 fits
    // exactly.
    const Case cases[] = {
        {"Zm9v\r\nYm Fy", "foobar", 64},
        {"Zm9vYg", "foob", 64},       // the end of the text pads
        {"Zm8=Zm9v", "fo", 64},       // nothing after a padded group
        {"Zm9vZ", "foo", 64},         // a single character decodes to nothing
        {"Zm=v", "", 64},             // "=" inside a group
        {"=Zm9v", "", 64},
        {"Zm9vYmFy", "(-1)", 5},
        {"Zm9vYmFy", "foobar", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.Text, c.OutSize), c.Expected) << c.Text;
}

TEST(Base64, CharacterValuesFollowTheAlphabet) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(base64_char_value(alphabet[i]), i);
    for (char c : {'=', '-', '_', ' ', '\0', (char)0xC3})
        EXPECT_EQ(base64_char_value(c), -1);
    unsigned char out[3];
    EXPECT_EQ(base64_decode_triple("Zm9v", out), 3);
    EXPECT_EQ(base64_decode_triple("Zm8=", out), 2);
    EXPECT_EQ(base64_decode_triple("Zg==", out), 1);
    // A group with one data character gives no bytes, and so does a group with "=" in its second
    // position.
    EXPECT_EQ(base64_decode_triple("Z===", out), 0);
    EXPECT_EQ(base64_decode_triple("Z=8v", out), 0);
}

TEST(Base64, RoundTripsEveryLength) {
    for (size_t length = 0; length < 40; length++) {
        std::string data;
        for (size_t i = 0; i < length; i++)
            data += (char)(i * 53 + length);
        EXPECT_EQ(Decode(Encode(data).c_str()), data) << length;
    }
}

}  // namespace
