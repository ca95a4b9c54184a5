// Runs a program as a child process in a test's folder and keeps what it
// wrote, standard output and standard error together, for tests of the
// project's checking scripts.
#ifndef QUERN_TESTS_PROGRAM_RUN_H
#define QUERN_TESTS_PROGRAM_RUN_H

#include <string>
#include <vector>

#include "support/TempDir.h"

struct ProgramRun {
    // The exit status, or -1 when the program could not be run or was killed.
    int Status = -1;
    std::string Output;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& folder);

#endif
