// File natives on files that a golden program cannot make: a sparse file
// larger than any string.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/support/ScriptFixture.h"
#include "stdlib/FileNatives.h"

namespace {

class FileNativesTest : public ScriptTest {};

// 4 GiB and 16 bytes, which a 32-bit length would take for 16 bytes, 2 GiB,
// one more than a script integer can count, and one byte past the string
// limit: each is a script error, refused rather than read in part. The
// files are sparse, so they take no disk.
TEST_F(FileNativesTest, FilesTooLargeForAStringAreRefused) {
    for (uintmax_t size : {(uintmax_t)4294967296u + 16, (uintmax_t)2147483648u, (uintmax_t)STRING_LENGTH_MAX + 1}) {
        { std::ofstream create("large.bin"); }
        std::filesystem::resize_file("large.bin", size);
        VMValue path = ObjectVal(CopyString("large.bin"));
        NewLog();
        VMValue text = File_ReadAllText(1, &path, 0);
        EXPECT_EQ(text.Type, (uint32_t)VAL_NULL) << size;
        EXPECT_EQ(Count(NewLog(), "Cannot make a string longer than 1073741824 bytes."), 1) << size;
        std::filesystem::remove("large.bin");
    }
}

}  // namespace
