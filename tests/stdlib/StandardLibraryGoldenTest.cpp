// Golden programs of the standard library: every program under
// tests/stdlib/golden is run with `qslc run`, and what it prints and the
// runtime errors it raises must come out in exactly the order its comments
// give:
//   // expect: TEXT          the next line that `print` logs
//   // expect error: TEXT    the next runtime error's message, whole
// The program must end with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

const std::string GoldenDir = std::string(QUERN_SOURCE_DIR) + "/tests/stdlib/golden";

// "print: TEXT" and "error: TEXT" events, in order.
std::vector<std::string> ExpectedEvents(const std::string& source) {
    std::vector<std::string> events;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        size_t at;
        if ((at = line.find("// expect error: ")) != std::string::npos)
            events.push_back("error: " + line.substr(at + 17));
        else if ((at = line.find("// expect: ")) != std::string::npos)
            events.push_back("print: " + line.substr(at + 11));
    }
    return events;
}

// The events of a run: each printed line, and each runtime error's message,
// which is the line after the error's heading.
std::vector<std::string> ActualEvents(const std::string& output) {
    const std::string printPrefix = "     INFO: ";
    std::vector<std::string> events;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, printPrefix.size(), printPrefix) == 0) {
            events.push_back("print: " + line.substr(printPrefix.size()));
        }
        else if (line.find("ERROR: ") != std::string::npos && std::getline(lines, line)) {
            line.erase(0, line.find_first_not_of(' '));
            events.push_back("error: " + line);
        }
    }
    return events;
}

class StandardLibraryGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(StandardLibraryGoldenTest, PrintsAndReportsWhatItsCommentsExpect) {
    TempDir dir;
    std::string source = ReadWholeFile(GoldenDir + "/" + GetParam());
    ASSERT_FALSE(source.empty());
    WriteWholeFile(dir.File(GetParam()), source);

    QslcResult result = RunQslc(dir.Path(), {"run", GetParam()});

    EXPECT_EQ(result.Status, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");
    std::vector<std::string> expected = ExpectedEvents(source), actual = ActualEvents(result.Stdout);
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); i++) {
        std::string want = i < expected.size() ? expected[i] : "(nothing)";
        std::string got = i < actual.size() ? actual[i] : "(nothing)";
        ASSERT_EQ(got, want) << "event " << i + 1 << " of " << GetParam();
    }
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum((unsigned char)c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, StandardLibraryGoldenTest, testing::ValuesIn(ScriptFilesIn(GoldenDir)), TestName);

}  // namespace
