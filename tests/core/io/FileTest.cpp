// Whole-file reads and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/io/File.h"
#include "core/Memory.h"
#include "support/TempDir.h"

namespace {

TEST(File, WritesAndReadsWholeFiles) {
    TempDir dir;
    // The data holds a 0 byte and a byte above 0x7F, so the whole-file calls must go by length,
    // not by C-string rules.
    const std::string data("bin\0ary\xff", 8);
    ASSERT_TRUE(File::WriteAllBytes("data.bin", data.data(), data.size()));
    EXPECT_EQ(ReadWholeFile("data.bin"), data);

    char* read = nullptr;
    // ReadAllBytes returns the byte count and hands back a buffer one byte longer than the data,
    // which the caller frees with Memory::Free.
    ASSERT_EQ(File::ReadAllBytes("data.bin", &read), data.size());
    EXPECT_EQ(std::string(read, data.size()), data);
    EXPECT_EQ(read[data.size()], '\0') << "a 0 byte follows the data";
    Memory::Free(read);

    // Writing again truncates.
    ASSERT_TRUE(File::WriteAllBytes("data.bin", "ab", 2));
    EXPECT_EQ(ReadWholeFile("data.bin"), "ab");

    // An empty file still reads as a non-null buffer holding only the 0 byte.
    ASSERT_TRUE(File::WriteAllBytes("empty.bin", "", 0));
    EXPECT_EQ(File::ReadAllBytes("empty.bin", &read), 0u);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[0], '\0');
    Memory::Free(read);
}

TEST(File, FailuresAreReportedByTheResult) {
    TempDir dir;
    std::filesystem::create_directory("folder");
    // Preset to a non-null value so the test sees that a failed read sets the pointer to null.
    char* read = (char*)"untouched";
    EXPECT_EQ(File::ReadAllBytes("missing.bin", &read), 0u);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(File::ReadAllBytes("missing.bin", nullptr), 0u);

    EXPECT_FALSE(File::WriteAllBytes(nullptr, "x", 1));
    EXPECT_FALSE(File::WriteAllBytes("", "x", 1));
    EXPECT_FALSE(File::WriteAllBytes("x.bin", nullptr, 1));
    // A directory and a path whose parent folder is missing both fail, and the x.bin attempt
    // leaves no file behind.
    EXPECT_FALSE(File::WriteAllBytes("folder", "x", 1));
    EXPECT_FALSE(File::WriteAllBytes("no-folder/x.bin", "x", 1));
    EXPECT_FALSE(File::Exists("x.bin"));
}

}  // namespace
