// Runs the qslc tool as a child process in a given folder, with its standard
// output and standard error captured apart.
#ifndef QUERN_TESTS_QSLC_PROCESS_H
#define QUERN_TESTS_QSLC_PROCESS_H

#include <string>
#include <vector>

struct QslcResult {
    // The exit status, or -1 when the tool could not be run or was killed.
    int Status;
    std::string Stdout;
    std::string Stderr;
};

QslcResult RunQslc(const std::string& folder, const std::vector<std::string>& args);

// The names of the .qsl files in a folder, sorted.
std::vector<std::string> ScriptFilesIn(const std::string& folder);

// Whether one line of standard output is one that `print` logged; text gets
// it without its log prefix.
bool PrintedLine(const std::string& line, std::string* text);
// The lines that `print` logged, without their log prefix.
std::vector<std::string> PrintedLines(const std::string& stdoutText);

#endif
