#include <gtest/gtest.h>

#include <string>
#include <zlib.h>

#include "core/SharedLibrary.h"
#include "support/EngineProcess.h"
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
    EXPECT_EQ(CountText(log, "    ERROR: Couldn't load libz.so.1 for compression: "), 1) << log;
    EXPECT_EQ(CountText(log, "undefined symbol: quernNoSuchFunction\n"), 1) << log;
}

}  // namespace
