// Runs a Python 3 script with the system interpreter and captures what it
// writes to standard output, so tests can check the engine against Python's
// standard library (struct, zlib, ...).
#ifndef QUERN_TESTS_PYTHON_TOOL_H
#define QUERN_TESTS_PYTHON_TOOL_H

#include <string>

// The script's standard output as bytes; fails the calling test (and
// returns "") when the script cannot be run or exits with an error.
std::string RunPython(const std::string& script);

#endif
