// Memory streams: owned and borrowed blocks, growth past the content, and
// positions outside the block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/io/MemoryStream.h"
#include "support/StreamHelpers.h"
#include "support/TempDir.h"

namespace {

// Reads raw bytes from Start, which may go past Length, so tests can see what writes beyond the
// content left in the block.
std::string Content(MemoryStream* stream, size_t size) {
    return std::string((const char*)stream->Start, size);
}

TEST(MemoryStream, WritesPastTheContentGrowTheBlockNotTheLength) {
    StreamPtr<MemoryStream> stream(MemoryStream::New(10));
    stream->Seek(10);
    // Writing at position 10 of a 10-byte stream grows the block by one byte, but Length stays 10.
    stream->WriteByte(0);
    EXPECT_EQ(stream->Length(), 10u);
    EXPECT_EQ(stream->Position(), 11u);
    // The little-endian write lays its four bytes at positions 11 to 14, after the zero byte at
    // 10.
    stream->WriteUInt32(0x64636261);
    EXPECT_EQ(Content(stream.get(), 15), std::string(10, '\0') + std::string("\0abcd", 5));
}

TEST(MemoryStream, TerminatingTheContentKeepsItsLength) {
    char text[] = "key=value";
    StreamPtr<MemoryStream> borrowed(MemoryStream::New(text, 9));
    // This form copies the rest of the borrowed stream into a block of its own.
    StreamPtr<MemoryStream> stream(MemoryStream::New(borrowed.get()));
    stream->SeekEnd(0);
    // A 0 written at the end makes Start usable as a C string without counting in Length.
    stream->WriteByte(0);
    stream->Seek(0);
    EXPECT_EQ(stream->Length(), 9u);
    EXPECT_STREQ((const char*)stream->Start, "key=value");
}

TEST(MemoryStream, ABorrowedBlockIsCopiedBeforeItGrows) {
    char block[4] = {'a', 'b', 'c', 'd'};
    StreamPtr<MemoryStream> stream(MemoryStream::New(block, sizeof block));
    ASSERT_FALSE(stream->Owned);
    stream->WriteByte('A');  // within the block: written through
    EXPECT_EQ(block[0], 'A');
    EXPECT_EQ(stream->Start, (uint8_t*)block);

    // Two bytes at position 3 need positions 3 and 4 of a 4-byte block, so the stream moves to
    // owned memory before writing.
    stream->Seek(3);
    stream->WriteUInt16(0x5a59);  // runs past the block
    EXPECT_TRUE(stream->Owned);
    EXPECT_NE(stream->Start, (uint8_t*)block);
    EXPECT_EQ(std::string(block, 4), "Abcd") << "the caller's block is not touched";
    EXPECT_EQ(Content(stream.get(), 5), "AbcYZ");
    EXPECT_EQ(stream->Length(), 4u);

    EXPECT_EQ(MemoryStream::New(nullptr, 4), nullptr);
}

TEST(MemoryStream, PositionsOutsideTheBlock) {
    char block[8] = "abcdefg";
    StreamPtr<MemoryStream> stream(MemoryStream::New(block, 7));

    // Beyond the end: nothing to read, never a wrap-around.
    stream->Seek(20);
    // Seeking past the 7 bytes is allowed and kept as is; reads there return 0 and leave the
    // caller's buffer unchanged.
    EXPECT_EQ(stream->Position(), 20u);
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(stream->ReadBytes(out, 4), 0u);
    EXPECT_EQ(std::string(out, 4), "xxxx");
    EXPECT_EQ(stream->ReadUInt32(), 0u);
    EXPECT_EQ(TakeString(stream->ReadString()), "");

    // At the end: nothing copied.
    stream->SeekEnd(0);
    EXPECT_EQ(stream->ReadBytes(out, 4), 0u);
    stream->SeekEnd(-2);
    // Two bytes remain from position 5, so only "fg" is copied although 4 were asked for.
    EXPECT_EQ(stream->ReadBytes(out, 4), 2u);
    EXPECT_EQ(std::string(out, 2), "fg");

    // Before the start: refused, the position stays.
    stream->Seek(3);
    stream->Seek(-1);
    EXPECT_EQ(stream->Position(), 3u);
    // From 3, skipping -4 and seeking 8 back from the end of 7 would both give -1, so both are
    // refused; Skip(-3) reaching exactly 0 is allowed.
    stream->Skip(-4);
    EXPECT_EQ(stream->Position(), 3u);
    stream->SeekEnd(-8);
    EXPECT_EQ(stream->Position(), 3u);
    stream->Skip(-3);
    EXPECT_EQ(stream->Position(), 0u);

    // A write after a seek beyond the end fills the gap with zeroes.
    stream->Seek(10);
    stream->WriteByte('!');
    // Positions 7 to 9 are filled with zeroes before the '!' at 10.
    EXPECT_EQ(Content(stream.get(), 11), std::string("abcdefg\0\0\0!", 11));
}

TEST(MemoryStream, CopiesTheRestOfAnotherStream) {
    TempDir dir;
    // "header:" is 7 bytes, so seeking 7 leaves "body" as the rest, copied into a new owned stream
    // that starts at position 0.
    StreamPtr<> file = OpenStreamOver(StreamKind::File, "header:body", dir.Path());
    file->Seek(7);
    StreamPtr<MemoryStream> stream(MemoryStream::New(file.get()));
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->Owned);
    EXPECT_EQ(stream->Position(), 0u);
    EXPECT_EQ(stream->Length(), 4u);
    EXPECT_EQ(Content(stream.get(), 4), "body");
}

}  // namespace
