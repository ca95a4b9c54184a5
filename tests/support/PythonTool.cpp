/*
 * Writes the script into a fresh folder without changing into it, runs it with /usr/bin/python3
 * through popen, and collects all of its standard output; the folder and script are removed when
 * this returns.
 */
#include "support/PythonTool.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/TempDir.h"

std::string RunPython(const std::string& script) {
    TempDir folder(false);
    std::string path = folder.File("script.py");
    WriteWholeFile(path, script);
    std::string command = std::string("/usr/bin/python3 ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[4096];
        size_t got;
        // Reads in 4096-byte chunks until fread gives 0, appending by count so zero bytes in the
        // output are kept.
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        // A nonzero pclose status fails the test, but the output read so far is still returned.
        int status = pclose(pipe);
        if (status != 0)
            ADD_FAILURE() << "python3 exited with status " << status;
    }
    else {
        ADD_FAILURE() << "cannot run python3";
    }
    return output;
}
