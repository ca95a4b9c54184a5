#include "support/PythonTool.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TempDir.h"

std::string RunPython(const std::string& script) {
    char path[] = "/tmp/quern-python-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        ADD_FAILURE() << "cannot make a script file";
        return "";
    }
    close(fd);
    WriteWholeFile(path, script);
    std::string command = std::string("/usr/bin/python3 ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        int status = pclose(pipe);
        if (status != 0)
            ADD_FAILURE() << "python3 exited with status " << status;
    }
    else {
        ADD_FAILURE() << "cannot run python3";
    }
    unlink(path);
    return output;
}
