// The golden programs of the standard library's native classes, under
// tests/stdlib/golden.
#include <gtest/gtest.h>

#include "support/GoldenProgram.h"
#include "support/QslcProcess.h"

namespace {

const std::string GoldenDir = std::string(QUERN_SOURCE_DIR) + "/tests/stdlib/golden";

class StandardLibraryGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(StandardLibraryGoldenTest, PrintsAndReportsWhatItsCommentsExpect) {
    CheckGoldenProgram(GoldenDir, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, StandardLibraryGoldenTest, testing::ValuesIn(ScriptFilesIn(GoldenDir)),
                         GoldenProgramName);

}  // namespace
