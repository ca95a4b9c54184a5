/*
 * Drives the qslc tool and picks out what scripts printed. RunQslc starts the tool at
 * QUERN_QSLC_TOOL in a folder with standard output and standard error in two files, which are read
 * back and removed. PrintedLines splits standard output into lines and keeps those PrintedLine
 * accepts, stripped of the log prefix. ScriptFilesIn lists a folder's .qsl files.
 */
#include "support/QslcProcess.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/PlatformProcess.h"
#include "support/TempDir.h"

QslcResult RunQslc(const std::string& folder, const std::vector<std::string>& args) {
    std::string out = folder + "/qslc.stdout", err = folder + "/qslc.stderr";
    Platform::ProcessSetup setup;
    setup.WorkingDirectory = folder;
    setup.OutputFile = out;
    setup.ErrorFile = err;
    Platform::Process process;
    QslcResult result;
    // QslcResult has no default for Status, so it is set here before the run may overwrite it.
    result.Status = -1;
    if (Platform::StartProcess(QUERN_QSLC_TOOL, args, setup, &process) && Platform::WaitProcess(&process, -1) &&
        !process.Signal)
        result.Status = process.ExitCode;
    result.Stdout = ReadWholeFile(out);
    result.Stderr = ReadWholeFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

bool PrintedLine(const std::string& line, std::string* text) {
    // The prefix must start the line, its five spaces included; "     INFO: hello" gives "hello".
    const std::string prefix = "     INFO: ";
    // The collector's between-frame report is the engine's line, not the program's.
    bool collector = line.find(": Freed garbage from ") != std::string::npos;
    // A collector report is refused even though it carries the prefix; text is left untouched on
    // refusal.
    if (line.compare(0, prefix.size(), prefix) != 0 || collector)
        return false;
    *text = line.substr(prefix.size());
    return true;
}

std::vector<std::string> PrintedLines(const std::string& stdoutText) {
    std::vector<std::string> lines;
    std::istringstream stream(stdoutText);
    // text is reused across lines and written only when a line is accepted.
    for (std::string line, text; std::getline(stream, line);) {
        if (PrintedLine(line, &text))
            lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> ScriptFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With an error code given, a missing folder yields no entries instead of throwing, so the
    // list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // The name must be longer than ".qsl", so a file named just ".qsl" is skipped; sorting
        // removes any dependence on directory order.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qsl") == 0)
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}
