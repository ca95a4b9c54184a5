// Child processes, for the tools, tests and benchmarks that run the engine
// or a peer from outside: started in a folder of their own with changes to
// the environment and their output redirected, then read, signalled and
// reaped. Also copies of the engine itself running one function, for work
// that may never end and must be stoppable.
#ifndef QUERN_PLATFORM_PROCESS_H
#define QUERN_PLATFORM_PROCESS_H

#include "Prelude.h"

#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct ProcessSetup {
    // The child's working folder; empty: the parent's.
    std::string WorkingDirectory;
    // Standard output goes to this file (created or emptied), or with
    // OutputToPipe to a pipe read through ReadProcessOutput; otherwise it is
    // the parent's. ErrorToOutput sends standard error along with it.
    std::string OutputFile;
    bool OutputToPipe = false;
    bool ErrorToOutput = false;
    // Without ErrorToOutput, standard error goes to this file (created or
    // emptied) when one is named.
    std::string ErrorFile;
    // Applied in the child in order; a null value removes the variable.
    std::vector<std::pair<std::string, const char*>> Environment;
};

struct Process {
    int ID = -1;
    int Output = -1;  // the read end of the output pipe, or -1
    bool Ended = false;
    // Once Ended: the exit status, or the signal that ended it (else 0).
    int ExitCode = -1;
    int Signal = 0;
};

// Results of ReadProcessOutput other than a byte count; 0 is the end of
// the output.
const long ProcessOutputError = -1;
const long ProcessOutputTimedOut = -2;

// The id of the running process.
int CurrentProcessId();
// A second descriptor for an open one (-1 when none can be made), and the
// redirection of one descriptor onto another's file, for capturing what the
// process itself writes to its standard streams.
int DuplicateDescriptor(int fd);
bool RedirectDescriptor(int from, int to);
void CloseDescriptor(int fd);
// Runs the program with the arguments after its own name. False when no
// child could be made; a child that cannot run the program exits with 127.
bool StartProcess(const std::string& program, const std::vector<std::string>& args, const ProcessSetup& setup,
                  Process* process);
// Runs work(data) in a copy of this process, which then exits with what it
// returns; only the calling thread is copied, so the work must take no lock
// that another thread may hold. Output is a pipe that the copy holds open
// while it runs: ReadProcessOutput gives 0 once it has ended. False when
// no child could be made.
bool ForkProcess(int (*work)(void*), void* data, Process* process);
// Seconds of processor time a child still running (or not yet reaped) has
// used; negative when it cannot be read.
double ProcessProcessorSeconds(const Process& process);
// Whether the child has ended, waiting up to timeoutMs for it (0: only
// looks; negative: no limit). The first time it has, reaps it and fills
// ExitCode and Signal.
bool WaitProcess(Process* process, int timeoutMs);
// Sends a signal (SIGINT, SIGTERM from <csignal>) to a child still running.
void SignalProcess(const Process& process, int signal);
// Ends a child still running at once (SIGKILL).
void KillProcess(const Process& process);
// Reads the pipe within timeoutMs (negative: no limit): the bytes read, 0
// at the end, ProcessOutputTimedOut or ProcessOutputError.
long ReadProcessOutput(const Process& process, void* buffer, size_t size, int timeoutMs);
// Closes the pipe; the child, if still running, is left to run.
void CloseProcessOutput(Process* process);

}  // namespace Platform

#endif
