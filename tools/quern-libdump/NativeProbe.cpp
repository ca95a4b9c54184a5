#include "Prelude.h"

#include "NativeProbe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "script/VMThread.h"

namespace {

// More than any native reads, so that a call never reads past its nulls.
const int ProbeSlots = 128;
// A native given nulls returns at once or soon fails; a child still in one
// call after this long is stopped.
const unsigned CallSeconds = 10;
// Marks the start and the end of one call in the child's output.
const char CallMark = '\x1E';

struct Call {
    NativeFn Function;
    int ArgCount;
};

struct CallResult {
    std::string Output;
    std::string Trouble;
};

// Runs calls[first...] in order, marking each in the output.
[[noreturn]] void RunCalls(const std::vector<Call>& calls, size_t first, int output) {
    dup2(output, STDOUT_FILENO);
    close(output);
    for (size_t i = first; i < calls.size(); i++) {
        printf("%cbegin %zu\n", CallMark, i);
        fflush(stdout);
        alarm(CallSeconds);
        // Every call's reports are written out, even one the call before made.
        VMThread::ForgetReports();
        Log::ForgetRepeats();
        VMValue args[ProbeSlots];
        for (VMValue& arg : args)
            arg = NullVal();
        calls[i].Function(calls[i].ArgCount, args, 0);
        fflush(stdout);
        printf("%cend %zu\n", CallMark, i);
        fflush(stdout);
    }
    _exit(0);
}

std::string ReadAll(int input) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(input, buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)got);
    return text;
}

std::string DescribeEnd(int status) {
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timed out" : "crashed";
    return "exited";
}

// Shares the child's output out among the calls it began; the first call
// it did not finish (calls.size() when it finished them all).
size_t SplitOutput(const std::string& output, size_t first, std::vector<CallResult>* results) {
    size_t current = first, unfinished = first;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        std::string line = output.substr(at, end - at);
        size_t index = 0;
        if (line[0] == CallMark && sscanf(line.c_str() + 1, "begin %zu", &index) == 1)
            current = index;
        else if (line[0] == CallMark && sscanf(line.c_str() + 1, "end %zu", &index) == 1)
            unfinished = index + 1;
        else if (current < results->size())
            (*results)[current].Output += line;
        at = end;
    }
    return unfinished;
}

// Runs every call, in as few children as the calls' crashes allow: a child
// that stops in a call leaves the rest to the next one.
std::vector<CallResult> RunAll(const std::vector<Call>& calls) {
    std::vector<CallResult> results(calls.size());
    size_t next = 0;
    while (next < calls.size()) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            break;
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            RunCalls(calls, next, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        if (child < 0) {
            close(pipeEnds[0]);
            break;
        }
        std::string output = ReadAll(pipeEnds[0]);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        size_t stopped = SplitOutput(output, next, &results);
        if (stopped >= calls.size())
            break;
        results[stopped].Trouble = DescribeEnd(status);
        next = stopped + 1;
    }
    return results;
}

// Whether a call's output holds an argument-count report.
bool ReportsCount(const std::string& output) {
    int expected = 0, got = 0;
    for (const char* at = strstr(output.c_str(), "Expected "); at; at = strstr(at + 1, "Expected ")) {
        if (sscanf(at, "Expected at least %d arguments but got %d.", &expected, &got) == 2 ||
            sscanf(at, "Expected %d arguments but got %d.", &expected, &got) == 2)
            return true;
    }
    return false;
}

// Keeps the first wanted type reported for each argument.
void ReadTypes(const std::string& output, NativeRules* rules) {
    const char* const lead = "Expected argument ";
    for (const char* at = strstr(output.c_str(), lead); at; at = strstr(at + 1, lead)) {
        int number = 0, length = 0;
        if (sscanf(at, "Expected argument %d to be of type %n", &number, &length) != 1 || length == 0)
            continue;
        const char* type = at + length;
        const char* end = strstr(type, " instead of ");
        if (end && !rules->Types.count(number))
            rules->Types[number] = std::string(type, (size_t)(end - type));
    }
}

}  // namespace

// The types are read where the native was given the most arguments it takes
// below the limit, so that its optional arguments are read too.
std::vector<NativeRules> ProbeNatives(const std::vector<NativeFn>& natives) {
    const int tries = MostArgumentsTried + 2;
    std::vector<Call> calls;
    for (NativeFn native : natives) {
        for (int count = 0; count <= MostArgumentsTried; count++)
            calls.push_back({native, count});
        calls.push_back({native, TooManyArguments});
    }
    std::vector<CallResult> results = RunAll(calls);

    std::vector<NativeRules> rules(natives.size());
    for (size_t i = 0; i < natives.size(); i++) {
        const CallResult* first = &results[i * tries];
        const CallResult* most = nullptr;
        for (int count = 0; count <= MostArgumentsTried; count++) {
            bool accepts = !ReportsCount(first[count].Output);
            rules[i].Accepts.push_back(accepts);
            if (accepts)
                most = &first[count];
        }
        rules[i].AcceptsTooMany = !ReportsCount(first[tries - 1].Output);
        if (most) {
            ReadTypes(most->Output, &rules[i]);
            rules[i].Trouble = most->Trouble;
        }
    }
    return rules;
}
