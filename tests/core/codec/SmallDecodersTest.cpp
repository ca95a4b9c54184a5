// LZ11, run-length, Huffman and LZSS blocks: encoded here by small encoders of
// the block formats, or built by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/codec/Huffman.h"
#include "core/codec/LZ11.h"
#include "core/codec/LZSS.h"
#include "core/codec/RunLength.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Bytes with some repetition, from a fixed-seed generator.
Bytes Sample(size_t size, int alphabet) {
    Bytes data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; i++) {
        // This linear congruential step feeds bits 16 and up into a letter offset from 'a'. An
        // alphabet of 4 gives many repeats and 200 gives few; offsets past 255 wrap when cast to a
        // byte.
        state = state * 214013 + 2531011;
        data[i] = (uint8_t)('a' + (state >> 16) % alphabet);
    }
    return data;
}

// ---- LZ11 -----------------------------------------------------------------------

const size_t LZ11MaxLength = 65808;
// The encoder looks back at most 4096 bytes, which is the reach of the twelve distance bits that
// EmitReference writes.
const size_t LZ11Window = 4096;

// The distance is stored minus one in 12 bits. Lengths up to 16 take two bytes, with length-1 in
// the top nibble. Lengths 17 to 272 take three bytes, with a zero top nibble and length-17 in the
// next 8 bits. Longer lengths take four bytes, with top nibble 1 and length-273 in 16 bits, which
// caps them at 65808. For example, length 200 at distance 1 gives l=183, written as 0x0B 0x70
// 0x00.
void EmitReference(Bytes& out, size_t length, size_t distance) {
    size_t d = distance - 1;
    if (length <= 16) {
        out.push_back((uint8_t)((length - 1) << 4 | d >> 8));
        out.push_back((uint8_t)d);
    }
    else if (length <= 272) {
        size_t l = length - 17;
        out.push_back((uint8_t)(l >> 4));
        out.push_back((uint8_t)((l & 0xF) << 4 | d >> 8));
        out.push_back((uint8_t)d);
    }
    else {
        size_t l = length - 273;
        out.push_back((uint8_t)(0x10 | l >> 12));
        out.push_back((uint8_t)(l >> 4));
        out.push_back((uint8_t)((l & 0xF) << 4 | d >> 8));
        out.push_back((uint8_t)d);
    }
}

// Greedy LZ11 encoder: the longest match in the window, else a literal.
Bytes EncodeLZ11(const Bytes& data) {
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        // Each group starts with a flag byte whose bits, from high to low, mark which of the next
        // eight items are references. Its bits are set after each item is chosen.
        size_t flagAt = out.size();
        out.push_back(0);
        for (int bit = 7; bit >= 0 && i < data.size(); bit--) {
            size_t bestLength = 0, bestDistance = 0;
            // Requiring d <= i keeps the source inside bytes already encoded. A match may still
            // run past its start when d is shorter than the length, which repeats a pattern. The
            // search stops early once a match reaches the maximum length.
            for (size_t d = 1; d <= i && d <= LZ11Window && bestLength < LZ11MaxLength; d++) {
                size_t length = 0;
                while (i + length < data.size() && length < LZ11MaxLength &&
                       data[i + length] == data[i + length - d])
                    length++;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = d;
                }
            }
            // A reference costs at least two bytes, so matches of one or two bytes go out as
            // literals.
            if (bestLength >= 3) {
                out[flagAt] |= (uint8_t)(1 << bit);
                EmitReference(out, bestLength, bestDistance);
                i += bestLength;
            }
            else {
                out.push_back(data[i++]);
            }
        }
    }
    return out;
}

TEST(LZ11, DecodesWhatTheEncoderMade) {
    Bytes longRun = FromText("head:");
    // After the first 'z' goes out as a literal, 69999 bytes remain, which is more than one
    // reference can hold. They go out as a 65808-byte reference followed by a second four-byte
    // one.
    longRun.insert(longRun.end(), 70000, 'z');
    Bytes tail = FromText(":tail, tail, tail");
    longRun.insert(longRun.end(), tail.begin(), tail.end());
    Bytes text = FromText("the rain in the plain stays mainly in the plain; the rain in the plain");
    Bytes mid(200, 'q');  // a three-byte reference
    std::vector<Bytes> inputs = {text, Sample(5000, 4), Sample(300, 200), mid, longRun, Bytes()};

    for (const Bytes& data : inputs) {
        Bytes packed = EncodeLZ11(data);
        // The decoder is told only data.size(), so the extra byte, preset to 0xEE, detects any
        // write past the end.
        Bytes out(data.size() + 1, 0xEE);
        EXPECT_TRUE(LZ11::Decompress(packed.data(), (unsigned)packed.size(), out.data(), (unsigned)data.size()));
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), data);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the output";
    }
}

TEST(LZ11, AShortOutputTakesThePrefixAndCutsTheReference) {
    Bytes data(5000, 'k');
    data[0] = 'a';
    Bytes packed = EncodeLZ11(data);
    Bytes out(100);
    // The output is far shorter than the data, yet decoding succeeds: it stops partway through the
    // long reference after the first 'a'.
    ASSERT_TRUE(LZ11::Decompress(packed.data(), (unsigned)packed.size(), out.data(), 100));
    EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 100));
}

TEST(LZ11, MalformedBlocksFailCleanly) {
    struct Case {
        const char* what;
        Bytes input;
        unsigned outputSize;
        bool ok;
    } cases[] = {
        {"nothing to fill", {}, 0, true},
        {"overlapping copy of the byte just written", {0x40, 'a', 0x20, 0x00}, 4, true},
        {"no flag byte", {}, 1, false},
        {"flag byte only", {0x00}, 1, false},
        {"group ends early", {0x00, 'a'}, 2, false},
        {"reference before any output", {0x80, 0x20, 0x00}, 3, false},
        {"reference further back than written", {0x20, 'a', 'b', 0x20, 0x02}, 5, false},
        {"two-byte reference cut short", {0x40, 'a', 0x20}, 4, false},
        {"three-byte reference cut short", {0x40, 'a', 0x00, 0x10}, 20, false},
        {"four-byte reference cut short", {0x40, 'a', 0x10, 0x00, 0x00}, 300, false},
    };
    // As an example, {0x40, 'a', 0x20, 0x00} reads as flag bit 6 for the second item, a literal
    // 'a', then length 3 at distance 1. That copies 'a' three times and fills all four output
    // bytes.
    for (const Case& c : cases) {
        Bytes input = c.input;
        Bytes out(c.outputSize + 1);
        EXPECT_EQ(LZ11::Decompress(input.data(), (unsigned)input.size(), out.data(), c.outputSize), c.ok)
            << c.what;
    }
}

// ---- RunLength ------------------------------------------------------------------

// Runs of 3 to 130 equal bytes, literal stretches of 1 to 128.
Bytes EncodeRunLength(const Bytes& data) {
    Bytes out;
    size_t i = 0, literalStart = 0;
    // Pending bytes from literalStart up to end go out in chunks of at most 128. Each chunk is
    // headed by its count minus one, with the top bit clear.
    auto flushLiterals = [&](size_t end) {
        while (literalStart < end) {
            size_t n = std::min<size_t>(end - literalStart, 128);
            out.push_back((uint8_t)(n - 1));
            out.insert(out.end(), data.begin() + literalStart, data.begin() + literalStart + n);
            literalStart += n;
        }
    };
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 130)
            run++;
        if (run >= 3) {
            flushLiterals(i);
            // A run header sets the top bit and stores run-3 in the low seven bits, so runs of 3
            // to 130 map onto 0 to 127.
            out.push_back((uint8_t)(0x80 | (run - 3)));
            out.push_back(data[i]);
            i += run;
            literalStart = i;
        }
        else {
            // Runs of one or two bytes stay pending, because literalStart is not moved, and are
            // later flushed as literals.
            i += run;
        }
    }
    flushLiterals(data.size());
    return out;
}

TEST(RunLength, DecodesWhatTheEncoderMade) {
    // The 400 'r' bytes encode as three 130-byte runs and one 10-byte run.
    Bytes runs = FromText("aaaaabbbbbbbbbbbbbc");
    runs.insert(runs.end(), 400, 'r');
    std::vector<Bytes> inputs = {runs, Sample(1000, 3), Sample(700, 250), Bytes(1, 'x'), Bytes()};
    for (const Bytes& data : inputs) {
        Bytes packed = EncodeRunLength(data);
        Bytes out(data.size() + 1, 0xEE);
        EXPECT_TRUE(
            RunLength::Decompress(packed.data(), (unsigned)packed.size(), out.data(), (unsigned)data.size()));
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), data);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the output";
    }
}

TEST(RunLength, RunsAreCutToTheOutputAndShortInputsFail) {
    struct Case {
        const char* what;
        Bytes input;
        std::string expected;  // empty: the decode fails
    } cases[] = {
        {"run cut", {0x85, 'x'}, "xxxxx"},
        {"literals cut", {0x04, 'a', 'b', 'c', 'd', 'e'}, "abc"},
        {"flag byte last", {0x05}, ""},
        {"run byte missing", {0x00, 'a', 0x80}, ""},
        {"literals past the input", {0x03, 'a', 'b'}, ""},
    };
    for (const Case& c : cases) {
        Bytes input = c.input;
        // The failing cases get a 4-byte output. In the passing cases, 0x85 asks for a run of 8
        // but is cut to 5, and 0x04 asks for 5 literals but is cut to 3.
        unsigned size = c.expected.empty() ? 4 : (unsigned)c.expected.size();
        Bytes out(size);
        bool ok = RunLength::Decompress(input.data(), (unsigned)input.size(), out.data(), size);
        EXPECT_EQ(ok, !c.expected.empty()) << c.what;
        if (ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.what;
        }
    }
}

// ---- Huffman --------------------------------------------------------------------

// Root: a 1 bit is 'A'; a 0 bit leads to a node whose 1 is 'B' and 0 is 'C'.
const Bytes AbcTree = {0x02, 0x80, 'A', 0xC0, 'B', 'C'};

// Packs codes ("1", "01", "00") into 32-bit little-endian words, most
// significant bit first.
Bytes PackBits(const std::string& bits) {
    Bytes out;
    for (size_t word = 0; word < bits.size(); word += 32) {
        uint32_t value = 0;
        for (size_t i = 0; i < 32; i++)
            if (word + i < bits.size() && bits[word + i] == '1')
                value |= 1u << (31 - i);
        // Each word is stored low byte first, so the first code bit is the top bit of the block's
        // fourth byte.
        for (int b = 0; b < 4; b++)
            out.push_back((uint8_t)(value >> (8 * b)));
    }
    return out;
}

Bytes Block(const Bytes& tree, const Bytes& stream) {
    Bytes block = tree;
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

TEST(Huffman, DecodesAHandBuiltBlock) {
    // "ABCA" is 1 01 00 1: the word 0xA4000000; its 26 zero bits read as C.
    Bytes block = Block(AbcTree, {0x00, 0x00, 0x00, 0xA4});
    Bytes out(17);
    ASSERT_TRUE(Huffman::Decompress(block.data(), (unsigned)block.size(), out.data(), 17));
    EXPECT_EQ(std::string(out.begin(), out.end()), "ABCA" + std::string(13, 'C'));

    // The eighteenth symbol needs a word the block does not have.
    Bytes more(18);
    EXPECT_FALSE(Huffman::Decompress(block.data(), (unsigned)block.size(), more.data(), 18));
}

TEST(Huffman, WritesAtMost512SymbolsAndNeverPastTheOutput) {
    std::string message, bits;
    for (int i = 0; i < 600; i++) {
        char symbol = "ABCAABAC"[(i * 5 + i / 7) % 8];
        message += symbol;
        bits += symbol == 'A' ? "1" : symbol == 'B' ? "01" : "00";
    }
    Bytes block = Block(AbcTree, PackBits(bits));

    Bytes big(700, '.');
    ASSERT_TRUE(Huffman::Decompress(block.data(), (unsigned)block.size(), big.data(), 700));
    // The stream holds 600 symbols, so the stop at 512 comes from the decoder's own limit rather
    // than from the stream running out. The bytes after it keep their '.'.
    EXPECT_EQ(std::string(big.begin(), big.begin() + 512), message.substr(0, 512));
    EXPECT_EQ(std::string(big.begin() + 512, big.end()), std::string(188, '.'));

    Bytes small(10);
    ASSERT_TRUE(Huffman::Decompress(block.data(), (unsigned)block.size(), small.data(), 10));
    EXPECT_EQ(std::string(small.begin(), small.end()), message.substr(0, 10));
}

TEST(Huffman, TreesThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        Bytes block;
    } cases[] = {
        {"empty block", {}},
        {"tree longer than the block", {0x10, 0x00, 'A', 'B'}},
        {"child pair outside the tree", {0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes block = c.block;
        Bytes out(4);
        EXPECT_FALSE(Huffman::Decompress(block.data(), (unsigned)block.size(), out.data(), 4)) << c.what;
    }
}

// ---- LZSS -----------------------------------------------------------------------

TEST(LZSS, DecodesNothingAndSaysSo) {
    Bytes block = {0x00, 'a', 'b', 'c'};
    Bytes out(3, 0);
    // The LZSS decoder reports failure and leaves the output untouched.
    EXPECT_FALSE(LZSS::Decompress(block.data(), (unsigned)block.size(), out.data(), 3));
    EXPECT_EQ(out, Bytes(3, 0));
}

}  // namespace
