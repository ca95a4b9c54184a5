// The script language's golden programs, under tests/script/golden.
#include <gtest/gtest.h>

#include "support/GoldenProgram.h"
#include "support/QslcProcess.h"

namespace {

// Golden programs are read from the source tree, whose path is fixed at compile time through
// QUERN_SOURCE_DIR.
const std::string GoldenDir = std::string(QUERN_SOURCE_DIR) + "/tests/script/golden";

class GoldenScriptTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenScriptTest, PrintsWhatItsCommentsExpect) {
    CheckGoldenProgram(GoldenDir, GetParam());
}

// Each file that ScriptFilesIn lists in GoldenDir becomes its own test instance, named by
// GoldenProgramName, so a failure points at its program.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenScriptTest, testing::ValuesIn(ScriptFilesIn(GoldenDir)), GoldenProgramName);

}  // namespace
