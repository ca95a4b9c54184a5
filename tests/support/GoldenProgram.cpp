#include "support/GoldenProgram.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

// The text after a directive, or false when the line holds none.
bool Directive(const std::string& line, const std::string& directive, std::string* rest) {
    size_t at = line.find("// " + directive);
    if (at == std::string::npos)
        return false;
    *rest = line.substr(at + 3 + directive.size());
    return true;
}

// "print: TEXT" and "error: TEXT" events, in order.
std::vector<std::string> ExpectedEvents(const std::string& source) {
    std::vector<std::string> events;
    std::istringstream lines(source);
    for (std::string line, rest; std::getline(lines, line);) {
        if (Directive(line, "expect error: ", &rest))
            events.push_back("error: " + rest);
        else if (Directive(line, "expect: ", &rest))
            events.push_back("print: " + rest);
    }
    return events;
}

std::vector<std::string> RunArguments(const std::string& source, const std::string& name) {
    std::vector<std::string> args = {"run"};
    std::istringstream lines(source);
    for (std::string line, frames; std::getline(lines, line);) {
        if (Directive(line, "frames: ", &frames))
            args.insert(args.end(), {"--frames", frames});
    }
    args.push_back(name);
    return args;
}

// A runtime error's heading ("On line 12:", "In Update of a.qsl, line 3:")
// ends in a colon and its message is the next line that is not blank; any
// other logged error is its own message.
std::string ErrorMessage(const std::string& rest, std::istringstream& lines) {
    if (rest.empty() || rest.back() != ':')
        return rest;
    for (std::string line; std::getline(lines, line);) {
        size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos)
            return line.substr(first);
    }
    return "";
}

// The events of a run: each printed line and each error's message.
std::vector<std::string> ActualEvents(const std::string& output) {
    std::vector<std::string> events;
    std::istringstream lines(output);
    for (std::string line, text; std::getline(lines, line);) {
        size_t error = line.find("ERROR: ");
        if (PrintedLine(line, &text))
            events.push_back("print: " + text);
        else if (error != std::string::npos)
            events.push_back("error: " + ErrorMessage(line.substr(error + 7), lines));
    }
    return events;
}

}  // namespace

void CheckGoldenProgram(const std::string& folder, const std::string& name) {
    TempDir dir;
    std::string source = ReadWholeFile(folder + "/" + name);
    ASSERT_FALSE(source.empty()) << name;
    WriteWholeFile(dir.File(name), source);

    QslcResult result = RunQslc(dir.Path(), RunArguments(source, name));

    EXPECT_EQ(result.Status, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");
    std::vector<std::string> expected = ExpectedEvents(source), actual = ActualEvents(result.Stdout);
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); i++) {
        std::string want = i < expected.size() ? expected[i] : "(nothing)";
        std::string got = i < actual.size() ? actual[i] : "(nothing)";
        ASSERT_EQ(got, want) << "event " << i + 1 << " of " << name;
    }
}

std::string GoldenProgramName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum((unsigned char)c); }, '_');
    return name;
}
