// Learns natives' argument rules by calling them as a script would, with
// wrong argument counts and with null arguments, and reading the errors
// they report. The calls run in a child process, so whatever a native goes
// on to do with the nulls (a crash included) leaves the caller untouched.
#ifndef QUERN_TOOLS_NATIVE_PROBE_H
#define QUERN_TOOLS_NATIVE_PROBE_H

#include "Prelude.h"

#include <map>
#include <string>
#include <vector>

#include "script/Types.h"

enum class CountRule { Exact, AtLeast, Unchecked };

struct NativeRules {
    CountRule Rule = CountRule::Unchecked;
    // The count of an exact rule, the minimum of an at-least rule.
    int Count = 0;
    // The type each argument getter wanted when given null, by argument
    // number from 1; only arguments read before the native stopped appear.
    std::map<int, std::string> Types;
    // How the call given nulls ended when it did not return: "crashed",
    // "timed out" or "exited".
    std::string Trouble;
};

// The rules of each native, in order. The runtime (script manager, thread 0)
// must be set up with errors ignored, so that reports are logged without a
// dialog. Natives of one call share a child process (one after the other,
// each given its own nulls), so probe one class at a time.
std::vector<NativeRules> ProbeNatives(const std::vector<NativeFn>& natives);

#endif
