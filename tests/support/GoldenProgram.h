// Golden programs: a script run with `qslc run` whose comments give, in
// order, every line it prints and every error it raises:
//   // expect: TEXT          the next line that `print` logs
//   // expect error: TEXT    the next error's message, whole
//   // frames: N             run with --frames N (Update once per frame)
// The program must end with status 0 and write nothing to standard error.
#ifndef QUERN_TESTS_GOLDEN_PROGRAM_H
#define QUERN_TESTS_GOLDEN_PROGRAM_H

#include <gtest/gtest.h>

#include <string>

// Runs the program folder/name in a fresh folder and checks what it prints
// and raises against its comments.
void CheckGoldenProgram(const std::string& folder, const std::string& name);

// The program's name without ".qsl", as a test name.
std::string GoldenProgramName(const testing::TestParamInfo<std::string>& info);

#endif
