// Golden script tests: every program under tests/script/golden is run with
// `qslc run` and must print exactly what its comments expect:
//   // expect: TEXT                  the next line that `print` logs
//   // expect runtime error: TEXT    a runtime error whose text holds TEXT
//   // frames: N                     run with --frames N (Update per frame)
// The program must end with status 0.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

const std::string GoldenDir = std::string(QUERN_SOURCE_DIR) + "/tests/script/golden";

struct Expectations {
    std::vector<std::string> Printed;
    std::vector<std::string> RuntimeErrors;
    std::string Frames;
};

// The text after a directive, or false when the line holds none.
bool Directive(const std::string& line, const std::string& directive, std::string* rest) {
    size_t at = line.find("// " + directive);
    if (at == std::string::npos)
        return false;
    *rest = line.substr(at + 3 + directive.size());
    return true;
}

Expectations ReadExpectations(const std::string& source) {
    Expectations expect;
    std::istringstream lines(source);
    for (std::string line, rest; std::getline(lines, line);) {
        if (Directive(line, "expect runtime error: ", &rest))
            expect.RuntimeErrors.push_back(rest);
        else if (Directive(line, "expect: ", &rest))
            expect.Printed.push_back(rest);
        else if (Directive(line, "frames: ", &rest))
            expect.Frames = rest;
    }
    return expect;
}

class GoldenScriptTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenScriptTest, PrintsWhatItsCommentsExpect) {
    TempDir dir;
    std::string source = ReadWholeFile(GoldenDir + "/" + GetParam());
    ASSERT_FALSE(source.empty());
    WriteWholeFile(dir.File(GetParam()), source);
    Expectations expect = ReadExpectations(source);

    std::vector<std::string> args = {"run"};
    if (!expect.Frames.empty())
        args.insert(args.end(), {"--frames", expect.Frames});
    args.push_back(GetParam());
    QslcResult result = RunQslc(dir.Path(), args);

    EXPECT_EQ(result.Status, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");
    std::vector<std::string> printed = PrintedLines(result.Stdout);
    EXPECT_EQ(printed, expect.Printed) << result.Stdout;
    for (const std::string& error : expect.RuntimeErrors)
        EXPECT_NE(result.Stdout.find(error), std::string::npos) << "no runtime error: " << error;
    if (expect.RuntimeErrors.empty()) {
        EXPECT_EQ(result.Stdout.find("ERROR: "), std::string::npos) << result.Stdout;
    }
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum((unsigned char)c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenScriptTest, testing::ValuesIn(ScriptFilesIn(GoldenDir)), TestName);

}  // namespace
