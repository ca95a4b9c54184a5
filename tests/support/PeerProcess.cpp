/*
 * Starts a Python script from the test tree with its standard output on a pipe, and hands back the
 * lines it prints one at a time, each read with a deadline. Destruction closes the pipe, then
 * signals the child and reaps it.
 */
#include "support/PeerProcess.h"

#include <chrono>
#include <csignal>

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> arguments = {QUERN_SOURCE_DIR "/tests/" + script};
    arguments.insert(arguments.end(), args.begin(), args.end());
    Platform::ProcessSetup setup;
    setup.OutputToPipe = true;
    Platform::StartProcess("/usr/bin/python3", arguments, setup, &process);
}

PeerProcess::~PeerProcess() {
    Platform::CloseProcessOutput(&process);
    // A child that never started has no ID, so only the pipe is closed.
    if (process.ID <= 0)
        return;
    Platform::SignalProcess(process, SIGTERM);
    if (!Platform::WaitProcess(&process, 1000)) {
        Platform::KillProcess(process);
        Platform::WaitProcess(&process, -1);
    }
}

bool PeerProcess::ReadLine(std::string* line, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Lines already buffered are returned before reading again, so a read that brought several
        // lines serves several calls.
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            *line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        // The time left is worked out again on each pass, so repeated reads never run past the one
        // deadline; once it reaches zero, the call gives false.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (process.Output < 0 || left.count() <= 0)
            return false;
        char buffer[512];
        long got = Platform::ReadProcessOutput(process, buffer, sizeof buffer, (int)left.count());
        // A timed-out read loops back, and the deadline check then ends the call; zero or less
        // means the output ended or failed.
        if (got == Platform::ProcessOutputTimedOut)
            continue;
        if (got <= 0)
            return false;
        pending.append(buffer, (size_t)got);
    }
}
