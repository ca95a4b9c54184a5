// Learns natives' argument rules by calling them as a script would, with
// every argument count up to a limit and one far beyond it, all arguments
// null, and reading the errors they report. The calls run in a child process, so whatever a native goes
// on to do with the nulls (a crash included) leaves the caller untouched.
#ifndef QUERN_TOOLS_NATIVE_PROBE_H
#define QUERN_TOOLS_NATIVE_PROBE_H

#include "Prelude.h"

#include <map>
#include <string>
#include <vector>

#include "script/Types.h"

// Counts up to this many are tried one by one; above it only TooManyArguments.
const int MostArgumentsTried = 24;
// A count no native takes.
const int TooManyArguments = 99;

struct NativeRules {
    // Whether the native accepts each count from 0 to MostArgumentsTried,
    // and TooManyArguments, without an argument-count report.
    std::vector<bool> Accepts;
    bool AcceptsTooMany = false;
    // The type each argument getter wanted when given null, by argument
    // number from 1; only arguments read before the native stopped appear.
    std::map<int, std::string> Types;
    // How the call given the most nulls ended when it did not return:
    // "crashed", "timed out" or "exited".
    std::string Trouble;
};

// The rules of each native, in order. The runtime (script manager, thread 0)
// must be set up with errors ignored, so that reports are logged without a
// dialog. Natives of one call share a child process (one after the other,
// each given its own nulls), so probe one class at a time.
std::vector<NativeRules> ProbeNatives(const std::vector<NativeFn>& natives);

#endif
