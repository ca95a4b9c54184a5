/*
 * Checks SHA1::EncryptData against published test vectors, against Python's hashlib for every
 * input length from 0 to 192, and through a WebSocket accept key encoded with Base64. SHA1Hex
 * hashes a string and renders the digest as lowercase hex for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/codec/Base64.h"
#include "core/hash/SHA1.h"

namespace {

std::string SHA1Hex(const std::string& data) {
    uint8_t digest[SHA1::DigestSize];
    // EncryptData must return the digest buffer it was given, which is checked on every call.
    EXPECT_EQ(SHA1::EncryptData(digest, data.data(), data.size()), digest);
    std::string text;
    char pair[3];
    for (uint8_t byte : digest) {
        snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

TEST(SHA1, MatchesTheFIPSExamples) {
    EXPECT_EQ(SHA1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(SHA1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SHA1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(SHA1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Every tail length around the padding boundaries, against Python's hashlib.
TEST(SHA1, MatchesHashlibForEveryLengthUpToThreeBlocks) {
    // The Python side builds the same (i * 37 + 11) mod 256 byte pattern for each length n that
    // the loop below builds. Lengths 0 to 192 span three 64-byte blocks, so every point where
    // padding spills into a new block is covered.
    FILE* pipe = popen("/usr/bin/python3 -c \"import hashlib\n"
                       "for n in range(193): print(hashlib.sha1(bytes((i * 37 + 11) % 256 for i in range(n)))"
                       ".hexdigest())\"",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[64];
    size_t length = 0;
    for (; fgets(line, sizeof line, pipe); length++) {
        std::string data;
        for (size_t i = 0; i < length; i++)
            data += (char)((i * 37 + 11) % 256);
        // fgets keeps the line's newline, so one is appended before comparing.
        EXPECT_EQ(SHA1Hex(data) + "\n", line) << length;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // All 193 lines must arrive; otherwise a truncated output would pass unnoticed.
    EXPECT_EQ(length, 193u);
}

TEST(SHA1, GivesTheWebSocketAcceptOfTheRFCExample) {
    std::string text = "dGhlIHNhbXBsZSBub25jZQ==258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    uint8_t digest[SHA1::DigestSize];
    SHA1::EncryptData(digest, text.data(), text.size());
    // Twenty digest bytes encode to 28 Base64 characters, plus one for the terminator.
    char accept[29];
    ASSERT_TRUE(base64_encode(digest, sizeof digest, accept, sizeof accept));
    EXPECT_STREQ(accept, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

}  // namespace
