// The readers and writers every stream shares: both byte orders checked
// against Python's struct, the string forms, and compressed blocks made by
// Python's zlib.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io/MemoryStream.h"
#include "support/PythonTool.h"
#include "support/StreamHelpers.h"
#include "support/TempDir.h"

namespace {

// Each shared reader test runs over a memory stream, a file stream and an SDL stream holding the
// same bytes.
const StreamKind AllKinds[] = {StreamKind::Memory, StreamKind::File, StreamKind::SDL};

// One record of every typed field, packed by Python in the order the
// readers below take them.
const char* const RecordScript = R"(
import struct, sys
out = b''
out += struct.pack('<B', 0xFE)
out += struct.pack('<H', 0xBEEF) + struct.pack('<h', -2)
out += struct.pack('>H', 0xBEEF) + struct.pack('>h', -300)
out += struct.pack('<I', 0xDEADBEEF) + struct.pack('<i', -123456789)
out += struct.pack('>I', 0xDEADBEEF) + struct.pack('>i', -123456789)
out += struct.pack('<Q', 0x0123456789ABCDEF) + struct.pack('<q', -9000000000000000000)
out += struct.pack('<f', 1.5) + struct.pack('<f', -0.1)
sys.stdout.buffer.write(out)
)";

// Writes the same fields, in the same order and byte orders, as RecordScript packs them.
void WriteRecord(Stream* stream) {
    stream->WriteByte(0xFE);
    stream->WriteUInt16(0xBEEF);
    stream->WriteInt16(-2);
    stream->WriteUInt16BE(0xBEEF);
    stream->WriteInt16BE(-300);
    stream->WriteUInt32(0xDEADBEEF);
    stream->WriteInt32(-123456789);
    stream->WriteUInt32BE(0xDEADBEEF);
    stream->WriteInt32BE(-123456789);
    stream->WriteUInt64(0x0123456789ABCDEFull);
    stream->WriteInt64(-9000000000000000000ll);
    stream->WriteFloat(1.5f);
    stream->WriteFloat(-0.1f);
}

// The trace names the stream kind in failures, and the final check proves the record ends exactly
// at the end of the data.
void ExpectRecord(Stream* stream, const char* kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(stream->ReadByte(), 0xFE);
    EXPECT_EQ(stream->ReadUInt16(), 0xBEEF);
    EXPECT_EQ(stream->ReadInt16(), -2);
    EXPECT_EQ(stream->ReadUInt16BE(), 0xBEEF);
    EXPECT_EQ(stream->ReadInt16BE(), -300);
    EXPECT_EQ(stream->ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(stream->ReadInt32(), -123456789);
    EXPECT_EQ(stream->ReadUInt32BE(), 0xDEADBEEFu);
    EXPECT_EQ(stream->ReadInt32BE(), -123456789);
    EXPECT_EQ(stream->ReadUInt64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(stream->ReadInt64(), -9000000000000000000ll);
    EXPECT_EQ(stream->ReadFloat(), 1.5f);
    EXPECT_EQ(stream->ReadFloat(), -0.1f);
    EXPECT_EQ(stream->Position(), stream->Length());
}

TEST(Stream, TypedReadersAndWritersMatchPythonStruct) {
    TempDir dir;
    std::string expected = RunPython(RecordScript);
    // One byte, four 16-bit fields, four 32-bit fields, two 64-bit fields and two floats: 1 + 8 +
    // 16 + 16 + 8 = 49 bytes.
    ASSERT_EQ(expected.size(), 49u);

    for (StreamKind kind : AllKinds) {
        StreamPtr<> stream = OpenStreamOver(kind, expected, dir.Path());
        ASSERT_TRUE(stream) << StreamKindName(kind);
        ExpectRecord(stream.get(), StreamKindName(kind));
    }

    // Writing past a zero-length block grows it without raising Length, so the bytes are taken up
    // to Position instead.
    StreamPtr<MemoryStream> written(MemoryStream::New((size_t)0));
    WriteRecord(written.get());
    std::string bytes((const char*)written->Start, written->Position());
    EXPECT_EQ(bytes, expected);
}

TEST(Stream, MissingBytesAtTheEndReadAsZero) {
    TempDir dir;
    struct Case {
        std::string bytes;
        // little and big are the 32-bit values expected in each byte order; "\x12\x34" gives
        // 0x3412 and 0x12340000 because the two missing bytes read as zero at the high or low end.
        uint32_t little, big;
    } cases[] = {
        {"\x12\x34\x56\x78", 0x78563412, 0x12345678},
        {"\x12\x34", 0x3412, 0x12340000},
        {"", 0, 0},
    };
    for (StreamKind kind : AllKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(StreamKindName(kind)) + " over " + std::to_string(c.bytes.size()) + " bytes");
            StreamPtr<> stream = OpenStreamOver(kind, c.bytes, dir.Path());
            EXPECT_EQ(stream->ReadUInt32(), c.little);
            stream->Seek(0);
            EXPECT_EQ(stream->ReadUInt32BE(), c.big);
            // After the big-endian read the position is at or past the end, so an 8-byte read
            // finds nothing and gives 0.
            EXPECT_EQ(stream->ReadUInt64(), 0u);
        }
    }
}

// ---- strings ------------------------------------------------------------------

TEST(Stream, StringReadersScanThenReadOnEveryKind) {
    TempDir dir;
    for (StreamKind kind : AllKinds) {
        SCOPED_TRACE(StreamKindName(kind));
        StreamPtr<> stream = OpenStreamOver(kind, std::string("ab\0c", 4), dir.Path());
        // The terminator is consumed, so after "ab" the position is 3, not 2.
        EXPECT_EQ(TakeString(stream->ReadString()), "ab");
        EXPECT_EQ(stream->Position(), 3u);
        EXPECT_EQ(TakeString(stream->ReadString()), "c");  // ends with the data
        EXPECT_EQ(TakeString(stream->ReadString()), "");   // nothing left

        stream = OpenStreamOver(kind, "a\r\nb", dir.Path());
        // ReadLine keeps the line ending, the \r included.
        EXPECT_EQ(TakeString(stream->ReadLine()), "a\r\n");
        EXPECT_EQ(TakeString(stream->ReadLine()), "b");

        stream = OpenStreamOver(kind, std::string("one\0two\0x", 9), dir.Path());
        // Each skip passes a text and its 0, leaving the position at x.
        stream->SkipString();
        stream->SkipString();
        EXPECT_EQ(stream->ReadByte(), 'x');
    }
}

// The bounded forms stop scanning one byte past the limit, so that a file
// without a terminator is never read whole; a text within it reads as the
// plain forms give it. The limit counts the terminator.
TEST(Stream, BoundedStringReadersStopAtTheLimit) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string data;
        size_t limit;
        bool line;
        const char* text;  // null: too long
        size_t position;   // after the read
    } cases[] = {
        {"string within", std::string("abc\0d", 5), 4, false, "abc", 4},
        {"string past", std::string("abcde\0", 6), 4, false, nullptr, 0},
        {"string without end", "abcdefgh", 4, false, nullptr, 0},
        {"string at the end", "abc", 4, false, "abc", 3},
        {"line within", "ab\ncd", 3, true, "ab\n", 3},
        {"line past", "abcd\n", 3, true, nullptr, 0},
    };
    for (StreamKind kind : AllKinds) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(StreamKindName(kind)) + ": " + c.name);
            StreamPtr<> stream = OpenStreamOver(kind, c.data, dir.Path());
            bool tooLong = false;
            // The bounded forms report an overlong text through tooLong and then return null.
            char* text = c.line ? stream->ReadLine(c.limit, &tooLong) : stream->ReadString(c.limit, &tooLong);
            EXPECT_EQ(tooLong, c.text == nullptr);
            if (c.text)
                EXPECT_EQ(TakeString(text), c.text);
            else
                EXPECT_EQ(text, nullptr);
            // A refused read leaves the position at its start, 0; "string within" ends after its
            // terminator at 4, "string at the end" at the data's end, 3.
            EXPECT_EQ(stream->Position(), c.position);
        }
    }
}

// ReadUnicodeString reads 2-byte units up to a zero unit and returns a block ending in an added
// zero unit, whether the stream held a terminator or not.
TEST(Stream, UnicodeStringsAlwaysEndWithAZeroUnit) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::string result;  // every byte of the block returned
        size_t position;
    } cases[] = {
        {std::string("h\0i\0\0\0x\0", 8), std::string("h\0i\0\0\0\0\0", 8), 6},
        {std::string("h\0i\0", 4), std::string("h\0i\0\0\0", 6), 4},
        {std::string("h\0i", 3), std::string("h\0i\0\0\0", 6), 3},
        {"", std::string("\0\0", 2), 0},
    };
    for (const Case& c : cases) {
        StreamPtr<> stream = OpenStreamOver(StreamKind::Memory, c.bytes, dir.Path());
        EXPECT_EQ(TakeBytes(stream->ReadUnicodeString(), c.result.size()), c.result);
        // In the first case the terminator at bytes 4 and 5 is consumed, so the position is 6; the
        // lone trailing byte of "h\0i" is padded with a zero byte while the position stops at 3.
        EXPECT_EQ(stream->Position(), c.position);
    }
}

TEST(Stream, HeaderedStrings) {
    StreamPtr<MemoryStream> stream(MemoryStream::New((size_t)0));
    // The count byte is the text length plus its 0, so "abc" writes 0x04, abc and 0.
    EXPECT_TRUE(stream->WriteHeaderedString("abc"));
    EXPECT_EQ(std::string((const char*)stream->Start, 5), std::string("\x04" "abc\0", 5));

    // The longest text the count byte can describe, and one byte more.
    std::string longest(254, 'x');
    stream->Seek(0);
    // 254 characters give a count of 255, the largest a byte holds, and 1 + 254 + 1 = 256 bytes.
    EXPECT_TRUE(stream->WriteHeaderedString(longest.c_str()));
    EXPECT_EQ(stream->Position(), 256u);
    // 255 characters would need a count of 256, so the write is refused.
    EXPECT_FALSE(stream->WriteHeaderedString((longest + "y").c_str()));
    EXPECT_EQ(stream->Position(), 256u) << "a refused text writes nothing";

    TempDir dir;
    StreamPtr<> read = OpenStreamOver(StreamKind::File, std::string("\x04" "abc\0" "\x09" "ab", 8), dir.Path());
    // The returned block holds the count's bytes followed by one added 0, so a count of 4 yields
    // five bytes.
    EXPECT_EQ(TakeBytes(read->ReadHeaderedString(), 5), std::string("abc\0\0", 5));
    // A count beyond the data: what is missing reads as zeroes.
    EXPECT_EQ(TakeBytes(read->ReadHeaderedString(), 10), std::string("ab\0\0\0\0\0\0\0\0", 10));
}

TEST(Stream, CopyToCopiesFromThePositionToTheEnd) {
    TempDir dir;
    StreamPtr<> source = OpenStreamOver(StreamKind::File, "0123456789", dir.Path());
    source->Seek(4);
    StreamPtr<MemoryStream> dest(MemoryStream::New((size_t)0));
    // From position 4 of ten bytes, six are copied and counted; a second call at the end copies
    // nothing.
    EXPECT_EQ(source->CopyTo(dest.get()), 6u);
    EXPECT_EQ(std::string((const char*)dest->Start, dest->Position()), "456789");
    EXPECT_EQ(source->CopyTo(dest.get()), 0u);
}

// ---- compressed blocks -------------------------------------------------------------

// Blocks as the engine's data files hold them, made by Python: a
// little-endian length of what follows, the big-endian uncompressed size,
// one zlib stream. Every block is followed by a 4-byte marker so the tests
// see where the reader leaves the stream.
const char* const BlockScript = R"(
import struct, sys, zlib
payload = bytes(range(256)) * 3 + b'compressed block'
z = zlib.compress(payload, 9)
def block(data, size, length=None):
    if length is None:
        length = len(data) + 4
    return struct.pack('<I', length) + struct.pack('>I', size) + data
corrupt = bytearray(z); corrupt[len(z) // 2] ^= 0xFF
cases = [
    block(z, len(payload)),                   # whole
    block(z, len(payload) + 1),               # claims one byte more
    block(z, len(payload) - 1),               # claims one byte less
    block(bytes(corrupt), len(payload)),      # damaged data
    block(z[:-6], len(payload)),              # cut short, length agrees
    block(b'', len(payload)),                 # length 4: no data at all
    block(z, len(payload), length=2),         # length below the size field
]
out = b''.join(struct.pack('<I', len(c)) + c for c in cases)
sys.stdout.buffer.write(struct.pack('<I', len(payload)) + payload + out)
)";

// The payload the script compressed, and each case's block bytes in the script's order.
struct Blocks {
    std::string payload;
    std::vector<std::string> blocks;
};

// The payload comes first in the script output, then one block per case until the output runs out.
Blocks MakeBlocks() {
    std::string out = RunPython(BlockScript);
    Blocks result;
    size_t at = 0;
    // take copies a 4-byte length prefix, cuts that many bytes after it and moves at past both.
    auto take = [&](std::string* into) {
        uint32_t size;
        memcpy(&size, out.data() + at, 4);
        *into = out.substr(at + 4, size);
        at += 4 + size;
    };
    take(&result.payload);
    while (at < out.size()) {
        result.blocks.emplace_back();
        take(&result.blocks.back());
    }
    return result;
}

// Appended after each block so the tests can check the reader stopped exactly at the block's end.
const uint32_t Marker = 0x4B52414D;

std::string WithMarker(const std::string& block) {
    return block + std::string((const char*)&Marker, 4);
}

TEST(Stream, CompressedBlocksFromPython) {
    Blocks made = MakeBlocks();
    // One block per case of the script, in the same order as cases below.
    ASSERT_EQ(made.blocks.size(), 7u);
    // The payload is 256 * 3 + 16 = 784 bytes.
    const size_t size = made.payload.size();
    struct Case {
        const char* what;
        bool accepted;
    } cases[] = {
        {"whole block", true},
        {"size one too large", false},
        {"size one too small", false},
        {"damaged zlib data", false},
        {"zlib stream cut short", false},
        {"length 4, no data", false},
        {"length below the size field", false},
    };
    TempDir dir;
    const StreamKind kinds[] = {StreamKind::Memory, StreamKind::File};
    for (StreamKind kind : kinds) {
        for (size_t i = 0; i < made.blocks.size(); i++) {
            SCOPED_TRACE(std::string(StreamKindName(kind)) + ": " + cases[i].what);
            // Sixteen spare bytes beyond the claimed size, all preset to 0x55, so a stray write
            // would show.
            std::vector<char> out(size + 16, '\x55');
            StreamPtr<> stream = OpenStreamOver(kind, WithMarker(made.blocks[i]), dir.Path());
            size_t result = stream->ReadCompressed(out.data());
            if (cases[i].accepted) {
                // A whole block returns the payload size and fills the front of the buffer with
                // it.
                EXPECT_EQ(result, size);
                EXPECT_EQ(std::string(out.data(), size), made.payload);
            }
            else {
                EXPECT_EQ(result, 0u);
            }
            // Never written beyond the size the block claims.
            EXPECT_EQ(out[size + 1], '\x55');
            // A length below 4 leaves the size field unaccounted for.
            if (i != 6) {
                // Every refused block but the last is still skipped whole, since its length field
                // says where it ends.
                EXPECT_EQ(stream->ReadUInt32(), Marker) << "the reader must end after the block";
            }
        }
    }
}

TEST(Stream, CompressedBlockLimitedToTheCallersBuffer) {
    Blocks made = MakeBlocks();
    const size_t size = made.payload.size();
    const std::string& whole = made.blocks[0];
    TempDir dir;
    const StreamKind kinds[] = {StreamKind::Memory, StreamKind::File};
    for (StreamKind kind : kinds) {
        SCOPED_TRACE(StreamKindName(kind));
        // Room to spare: the block fills the front and the result is the room.
        std::vector<char> out(size + 100, '\x55');
        StreamPtr<> stream = OpenStreamOver(kind, WithMarker(whole), dir.Path());
        // With 884 bytes of room for a 784-byte payload the call returns the room, 884, not the
        // payload size.
        EXPECT_EQ(stream->ReadCompressed(out.data(), out.size()), out.size());
        EXPECT_EQ(std::string(out.data(), size), made.payload);
        EXPECT_EQ(out[size], '\x55');
        EXPECT_EQ(stream->ReadUInt32(), Marker);

        // Too little room: refused before anything is written.
        std::vector<char> small(size - 1, '\x55');
        stream = OpenStreamOver(kind, WithMarker(whole), dir.Path());
        // 783 bytes are one short of the claimed size, so nothing is written, yet the block is
        // passed over and the marker still follows.
        EXPECT_EQ(stream->ReadCompressed(small.data(), small.size()), 0u);
        EXPECT_EQ(std::string(small.data(), small.size()), std::string(size - 1, '\x55'));
        EXPECT_EQ(stream->ReadUInt32(), Marker);

        // A length running past the data: refused, the stream left at its end.
        stream = OpenStreamOver(kind, whole.substr(0, whole.size() - 1), dir.Path());
        EXPECT_EQ(stream->ReadCompressed(out.data(), out.size()), 0u);
        EXPECT_EQ(stream->Position(), whole.size() - 1);
    }
}

TEST(Stream, ConsecutiveCompressedBlocks) {
    Blocks made = MakeBlocks();
    // Blocks 0, 3, 0: a whole block, the damaged one, then the whole block again.
    std::string data = made.blocks[0] + made.blocks[3] + made.blocks[0];
    TempDir dir;
    StreamPtr<> stream = OpenStreamOver(StreamKind::Memory, data, dir.Path());
    std::vector<char> out(made.payload.size());
    EXPECT_EQ(stream->ReadCompressed(out.data()), out.size());
    // The damaged block fails, but its length still moves the stream to the next block.
    EXPECT_EQ(stream->ReadCompressed(out.data()), 0u);
    std::fill(out.begin(), out.end(), 0);
    // Zeroed first, so the payload checked next can only have come from the third block.
    EXPECT_EQ(stream->ReadCompressed(out.data()), out.size());
    EXPECT_EQ(std::string(out.data(), out.size()), made.payload);
    // Three blocks read back to back end exactly at the end of the data.
    EXPECT_EQ(stream->Position(), data.size());
}

}  // namespace
