// File streams: access modes and the save folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/io/FileStream.h"
#include "core/net/NetworkStream.h"
#include "support/StreamHelpers.h"
#include "support/TempDir.h"

namespace {

// std::filesystem does not expand %appdata%, so this names a folder of that literal name beneath
// the working directory, the one SAVE_DATA paths go into.
const std::string SaveFolder = "%appdata%/PelioMorrow/Saves";

// Wraps the raw pointer from FileStream::New in a StreamPtr, so reset() or leaving the scope
// closes the file; a failed open gives an empty StreamPtr that tests as false.
StreamPtr<FileStream> Open(const std::string& path, uint32_t mode) {
    return StreamPtr<FileStream>(FileStream::New(path.c_str(), mode));
}

TEST(FileStream, AccessModes) {
    TempDir dir;
    StreamPtr<FileStream> stream = Open("a.bin", FileStream::WRITE_ACCESS);
    ASSERT_TRUE(stream);
    // WriteString also writes the terminating 0 byte, so "first" puts 6 bytes in the file.
    stream->WriteString("first");
    EXPECT_EQ(stream->Length(), 0u) << "the length is measured when the file opens";
    stream.reset();

    stream = Open("a.bin", FileStream::APPEND_ACCESS);
    ASSERT_TRUE(stream);
    // Reopening measures the 6 bytes already there; appending "second" with its 0 brings the file
    // to 6 + 7 = 13 bytes.
    EXPECT_EQ(stream->Length(), 6u);
    stream->WriteString("second");
    stream.reset();
    EXPECT_EQ(ReadWholeFile("a.bin"), std::string("first\0second\0", 13));

    stream = Open("a.bin", FileStream::READ_ACCESS);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Length(), 13u);
    stream->Seek(6);
    EXPECT_EQ(TakeString(stream->ReadString()), "second");
    // Seven back from the end of 13 bytes is position 6, and skipping 2 more gives 8.
    stream->SeekEnd(-7);
    stream->Skip(2);
    EXPECT_EQ(stream->Position(), 8u);
    EXPECT_EQ(stream->WriteBytes("x", 1), 0u) << "a read stream writes nothing";
    // Position 100 lies past the 13 bytes, so the read finds nothing and yields 0.
    stream->Seek(100);
    EXPECT_EQ(stream->ReadUInt32(), 0u);
    stream.reset();

    stream = Open("a.bin", FileStream::WRITE_ACCESS);
    stream.reset();
    EXPECT_EQ(ReadWholeFile("a.bin"), "") << "write access truncates";

    EXPECT_FALSE(Open("a.bin", 3)) << "no such access mode";
    EXPECT_FALSE(Open("missing.bin", FileStream::READ_ACCESS));
    EXPECT_EQ(FileStream::New(nullptr, 0), nullptr);
}

TEST(FileStream, SaveDataGoesIntoTheSaveFolderMadeOnDemand) {
    TempDir dir;
    // SAVE_DATA is ORed with an access mode and moves the path under SaveFolder.
    StreamPtr<FileStream> stream = Open("slot1.sav", FileStream::SAVE_DATA | FileStream::WRITE_ACCESS);
    ASSERT_TRUE(stream);
    stream->WriteString("progress");
    stream.reset();
    // The open made the save folder's parents on demand; nothing had created them before.
    EXPECT_TRUE(std::filesystem::is_directory("%appdata%/PelioMorrow"));
    EXPECT_EQ(ReadWholeFile(SaveFolder + "/slot1.sav"), std::string("progress\0", 9));
    // The plain path in the working directory is never created.
    EXPECT_FALSE(std::filesystem::exists("slot1.sav"));

    stream = Open("slot1.sav", FileStream::SAVE_DATA | FileStream::READ_ACCESS);
    ASSERT_TRUE(stream);
    EXPECT_EQ(TakeString(stream->ReadString()), "progress");
}

TEST(FileStream, ASavePathNeverFallsBackToThePlainPath) {
    TempDir dir;
    std::filesystem::create_directory("Data");
    WriteWholeFile("Data/game.dat", "the game's own data");

    // The save folder exists, but the path inside it cannot be opened.
    StreamPtr<FileStream> stream = Open("Data/game.dat", FileStream::SAVE_DATA | FileStream::WRITE_ACCESS);
    // Data does not exist inside the save folder, so both opens fail instead of reaching the
    // game's own Data/game.dat, which stays unchanged.
    EXPECT_FALSE(stream);
    EXPECT_FALSE(Open("Data/game.dat", FileStream::SAVE_DATA | FileStream::READ_ACCESS));
    EXPECT_EQ(ReadWholeFile("Data/game.dat"), "the game's own data");

    // A save path too long for its buffer.
    std::string longName(300, 'n');
    EXPECT_FALSE(Open(longName, FileStream::SAVE_DATA | FileStream::WRITE_ACCESS));
    std::error_code error;
    // The error_code overload keeps a name too long for the file system from throwing; the check
    // shows nothing of that name was made.
    EXPECT_FALSE(std::filesystem::exists(longName, error));
}

TEST(FileStream, SaveDataFailsWhenTheSaveFolderCannotBeMade) {
    TempDir dir;
    std::filesystem::create_directory("%appdata%");
    // A plain file stands where the save folder must go, so the folder cannot be made.
    WriteWholeFile("%appdata%/PelioMorrow", "a file where the folder should be");
    WriteWholeFile("slot1.sav", "the game's own data");
    EXPECT_FALSE(Open("slot1.sav", FileStream::SAVE_DATA | FileStream::WRITE_ACCESS));
    EXPECT_EQ(ReadWholeFile("slot1.sav"), "the game's own data");
}

TEST(NetworkStream, AlwaysOpensForWriting) {
    TempDir dir;
    WriteWholeFile("out.bin", "old");
    // READ_ACCESS is passed, yet the existing "old" is truncated to length 0 and the stream takes
    // writes.
    StreamPtr<NetworkStream> stream(NetworkStream::New("out.bin", FileStream::READ_ACCESS));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Length(), 0u);
    // Written big-endian, so the file's four bytes follow the constant from its most significant
    // byte down.
    stream->WriteUInt32BE(0x6E657721);
    stream.reset();
    EXPECT_EQ(ReadWholeFile("out.bin"), "new!");
}

}  // namespace
