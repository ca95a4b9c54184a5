// SDL file streams, which read the data packs and the settings file.
#include <gtest/gtest.h>

#include <string>

#include "core/io/SDLStream.h"
#include "support/StreamHelpers.h"
#include "support/TempDir.h"

namespace {

// Wraps SDLStream::New so the stream closes on reset; a failed open tests as false.
StreamPtr<SDLStream> Open(const std::string& path, uint32_t mode) {
    return StreamPtr<SDLStream>(SDLStream::New(path.c_str(), mode));
}

TEST(SDLStream, ReadsWritesAndAppends) {
    TempDir dir;
    // As the file contents show, mode 1 creates the file for writing, mode 2 below appends and
    // mode 0 reads; mode 3 is refused.
    StreamPtr<SDLStream> stream = Open("pack.bin", 1);
    ASSERT_TRUE(stream);
    stream->WriteUInt32(0x4E524551);  // "QERN"
    stream->WriteUInt16BE(0x0102);
    EXPECT_EQ(stream->Position(), 6u);
    // Unlike FileStream, Length here counts the bytes written since opening.
    EXPECT_EQ(stream->Length(), 6u);
    stream.reset();

    stream = Open("pack.bin", 2);
    ASSERT_TRUE(stream);
    stream->WriteByte('!');
    stream.reset();
    EXPECT_EQ(ReadWholeFile("pack.bin"), "QERN\x01\x02!");

    stream = Open("pack.bin", 0);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Length(), 7u);
    stream->SeekEnd(-1);
    EXPECT_EQ(stream->ReadByte(), '!');
    stream->Seek(4);
    EXPECT_EQ(stream->ReadUInt16BE(), 0x0102);
    // After the 16-bit read at 4 the position is 6, so skipping -6 returns to the start.
    stream->Skip(-6);
    EXPECT_EQ(stream->ReadUInt32(), 0x4E524551u);
    // Past the 7 bytes, a zero-length read and a 32-bit read both give 0.
    stream->Seek(50);
    EXPECT_EQ(stream->ReadBytes(nullptr, 0), 0u);
    EXPECT_EQ(stream->ReadUInt32(), 0u);
}

TEST(SDLStream, FailuresGiveNull) {
    TempDir dir;
    EXPECT_FALSE(Open("missing.bin", 0));
    EXPECT_FALSE(Open("no-such-folder/x.bin", 1));
    WriteWholeFile("x.bin", "x");
    EXPECT_FALSE(Open("x.bin", 3));
    EXPECT_EQ(SDLStream::New(nullptr, 0), nullptr);
}

}  // namespace
