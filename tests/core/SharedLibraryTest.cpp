#include <gtest/gtest.h>

#include <string>
#include <zlib.h>

#include "core/SharedLibrary.h"
#include "support/LogFixture.h"

namespace {

class SharedLibraryTest : public LogFixture {};

decltype(&zlibVersion) s_Version;
decltype(&zlibVersion) s_Missing;

void BindVersion(SharedLibrary& library) {
    library.Bind(s_Version, "zlibVersion");
}

void BindVersionAndMissing(SharedLibrary& library) {
    library.Bind(s_Version, "zlibVersion");
    library.Bind(s_Missing, "quernNoSuchFunction");
    library.Bind(s_Missing, "quernNoSuchFunctionEither");
}

// zlib, which the engine also links, opened a second time by its SONAME.
TEST_F(SharedLibraryTest, BoundFunctionsAreTheLibrarysOwn) {
    SharedLibrary zlib("libz.so.1", "compression");
    ASSERT_TRUE(zlib.Load(BindVersion));
    EXPECT_STREQ(s_Version(), zlibVersion());
    EXPECT_TRUE(zlib.Load(BindVersion));
    EXPECT_EQ(LogFileText().find("ERROR"), std::string::npos);
}

// A library that lacks one function fails as a whole, for good, and the
// loader's reason for the first missing one is logged once.
TEST_F(SharedLibraryTest, AMissingFunctionFailsTheLibraryWithOneLogLine) {
    SharedLibrary zlib("libz.so.1", "compression");
    EXPECT_FALSE(zlib.Load(BindVersionAndMissing));
    EXPECT_FALSE(zlib.Load(BindVersionAndMissing));
    std::string log = LogFileText();
    const std::string error = "    ERROR: Couldn't load libz.so.1 for compression: ";
    size_t first = log.find(error);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(error, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("undefined symbol: quernNoSuchFunction\n", first), std::string::npos) << log;
}

}  // namespace
