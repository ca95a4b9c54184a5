#include "support/QslcProcess.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <sys/wait.h>

#include "support/TempDir.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

QslcResult RunQslc(const std::string& folder, const std::vector<std::string>& args) {
    std::string out = folder + "/qslc.stdout", err = folder + "/qslc.stderr";
    std::string command = "cd " + Quoted(folder) + " && " + Quoted(QUERN_QSLC_TOOL);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
    int status = std::system(command.c_str());
    QslcResult result;
    result.Status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Stdout = ReadWholeFile(out);
    result.Stderr = ReadWholeFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

bool PrintedLine(const std::string& line, std::string* text) {
    const std::string prefix = "     INFO: ";
    // The collector's between-frame report is the engine's line, not the program's.
    bool collector = line.find(": Freed garbage from ") != std::string::npos;
    if (line.compare(0, prefix.size(), prefix) != 0 || collector)
        return false;
    *text = line.substr(prefix.size());
    return true;
}

std::vector<std::string> PrintedLines(const std::string& stdoutText) {
    std::vector<std::string> lines;
    std::istringstream stream(stdoutText);
    for (std::string line, text; std::getline(stream, line);) {
        if (PrintedLine(line, &text))
            lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> ScriptFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qsl") == 0)
                files.push_back(name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}
