/*
 * Checks the CRC32, FNV-1a, Murmur, MD5 and combined hashes in three ways: against published check
 * values, for agreement between their string and data overloads, and against a table printed by a
 * Python script run through popen. LoadReferences parses that table, one line per input, with the
 * input's hex bytes or "-" for empty followed by the expected values. The last test feeds each
 * input at four starting offsets in a buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash/CombinedHash.h"
#include "core/hash/CRC32.h"
#include "core/hash/FNV1A.h"
#include "core/hash/MD5.h"
#include "core/hash/Murmur.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t length) {
    std::string text;
    // Three bytes hold the two hex digits plus the terminator that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < length; i++) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::vector<uint8_t> FromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    // The i + 1 < size bound drops a trailing odd digit.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back((uint8_t)std::stoul(text.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string MD5Hex(const char* text) {
    uint8_t digest[MD5::DigestSize];
    // EncryptString must return the same digest pointer it was given.
    EXPECT_EQ(MD5::EncryptString(digest, text), digest);
    return Hex(digest, sizeof digest);
}

// ---- well-known check values -------------------------------------------------

TEST(HashFunctions, MD5MatchesTheRFC1321TestSuite) {
    struct Case {
        const char* Text;
        const char* Digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MD5Hex(c.Text), c.Digest) << '"' << c.Text << '"';
}

TEST(HashFunctions, CheckValuesAndEmptyInputs) {
    // An empty input gives the complement of the start value: the start 0xFFFFFFFF gives 0, and
    // 0x1234ABCD gives ~0x1234ABCD.
    EXPECT_EQ(CRC32::EncryptString("123456789"), 0xCBF43926u);
    EXPECT_EQ(CRC32::EncryptString(""), 0u);
    EXPECT_EQ(CRC32::EncryptData("x", 0), 0u);
    EXPECT_EQ(CRC32::EncryptData("123456789", 9, 0xFFFFFFFF), 0xCBF43926u);
    EXPECT_EQ(CRC32::EncryptData("x", 0, 0xFFFFFFFF), 0u);
    EXPECT_EQ(CRC32::EncryptData("x", 0, 0x1234ABCD), ~0x1234ABCDu);

    // An empty input returns the seed unchanged, whether that is the default or 0x12345678.
    EXPECT_EQ(FNV1A::EncryptString(""), 0x811C9DC5u);
    EXPECT_EQ(FNV1A::EncryptData("x", 0, 0x12345678), 0x12345678u);
    EXPECT_EQ(FNV1A::EncryptString("abc"), 0x1A47E90Bu);
    // Sign-extended bytes: textbook FNV-1a gives 0x1E9DE8C1 here.
    EXPECT_EQ(FNV1A::EncryptString("\xC3\xA9"), 0x3CFA68C1u);

    // The empty text still runs the final mix of the seed.
    EXPECT_EQ(Murmur::EncryptString(""), 0x5C8EFDB6u);
}

TEST(HashFunctions, StringOverloadsAgreeWithData) {
    // The euro sign's bytes are above 0x7F, so every overload must treat high bytes alike. The
    // array and the const char* pointer reach different string overloads.
    char text[] = "Player.Update \xE2\x82\xAC";
    const char* constant = text;
    uint32_t length = (uint32_t)strlen(text);
    uint8_t a[16], b[16], c[16];

    EXPECT_EQ(Murmur::EncryptString(text), Murmur::EncryptString(constant));
    EXPECT_EQ(Murmur::EncryptString(text), Murmur::EncryptData(text, length));
    EXPECT_EQ(CRC32::EncryptString(text), CRC32::EncryptString(constant));
    EXPECT_EQ(CRC32::EncryptString(text), CRC32::EncryptData(text, length));
    EXPECT_EQ(FNV1A::EncryptString(text), FNV1A::EncryptString(constant));
    EXPECT_EQ(FNV1A::EncryptString(text), FNV1A::EncryptData(text, length));
    EXPECT_EQ(CombinedHash::EncryptString(text), CombinedHash::EncryptString(constant));
    EXPECT_EQ(CombinedHash::EncryptString(text), CombinedHash::EncryptData(text, length));
    MD5::EncryptString(a, text);
    MD5::EncryptString(b, constant);
    MD5::EncryptData(c, text, length);
    EXPECT_EQ(Hex(a, 16), Hex(b, 16));
    EXPECT_EQ(Hex(a, 16), Hex(c, 16));
}

// ---- against the Python reference ------------------------------------------

struct Reference {
    std::vector<uint8_t> Bytes;
    uint32_t Crc, Murmur, MurmurSeeded, Fnv, FnvContinued, Combined, CrcContinued;
    std::string Digest;
};

std::vector<Reference> LoadReferences() {
    // QUERN_SOURCE_DIR must expand to a string literal, since it is joined to the others at
    // compile time.
    std::string command = "/usr/bin/python3 " QUERN_SOURCE_DIR "/tests/core/hash/HashReference.py";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    size_t got;
    while (pipe && (got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    // A failed popen or a nonzero exit status fails the test, but whatever output was read is
    // still parsed.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);

    std::vector<Reference> references;
    std::istringstream lines(output);
    std::string hex;
    while (lines >> hex) {
        Reference r;
        r.Bytes = hex == "-" ? std::vector<uint8_t>() : FromHex(hex);
        // std::hex stays set on the stream, so every later number is read as hex. The order of
        // these reads, not the order of the fields, must match the script's columns.
        lines >> std::hex >> r.Crc >> r.Digest >> r.Murmur >> r.MurmurSeeded >> r.Fnv >>
            r.FnvContinued >> r.Combined >> r.CrcContinued;
        references.push_back(r);
    }
    return references;
}

TEST(HashFunctions, MatchPythonReferenceAtEveryLengthAndAlignment) {
    std::vector<Reference> references = LoadReferences();
    // Requiring at least 140 lines catches a script that printed little or nothing.
    ASSERT_GE(references.size(), 140u);

    std::vector<uint8_t> buffer;
    for (const Reference& r : references) {
        uint32_t n = (uint32_t)r.Bytes.size();
        // Blocks are read as little-endian words at any address.
        for (size_t offset = 0; offset < 4; offset++) {
            // The offset bytes of 0xAA come first, so each input starts 0 to 3 bytes past the
            // buffer's start.
            buffer.assign(offset, 0xAA);
            buffer.insert(buffer.end(), r.Bytes.begin(), r.Bytes.end());
            const uint8_t* p = buffer.data() + offset;
            SCOPED_TRACE("length " + std::to_string(n) + ", offset " + std::to_string(offset));

            uint8_t digest[16];
            EXPECT_EQ(CRC32::EncryptData(p, n), r.Crc);
            EXPECT_EQ(CRC32::EncryptData(p, n, 0x1234ABCD), r.CrcContinued);
            EXPECT_EQ(Hex(MD5::EncryptData(digest, p, n), 16), r.Digest);
            EXPECT_EQ(Murmur::EncryptData(p, n), r.Murmur);
            EXPECT_EQ(Murmur::EncryptData(p, n, 0x9747B28C), r.MurmurSeeded);
            EXPECT_EQ(FNV1A::EncryptData(p, n), r.Fnv);
            EXPECT_EQ(FNV1A::EncryptData(p, n, 0x12345678), r.FnvContinued);
            EXPECT_EQ(CombinedHash::EncryptData(p, n), r.Combined);
        }
    }
}

}  // namespace
