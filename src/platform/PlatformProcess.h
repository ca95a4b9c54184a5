// Child processes, for the tools, tests and benchmarks that run the engine
// or a peer from outside: started in a folder of their own with changes to
// the environment and their output redirected, then read, signalled and
// reaped. Also copies of the engine itself running one function, for work
// that may never end or may crash and must be stoppable.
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
    int Output = -1;  // the read end of the output pipe (a copy's channel), or -1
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
// The operating system's id of the calling thread.
int CurrentThreadId();
// Ends at once (SIGKILL) every child process that the thread of this
// process with that id has started and that still runs.
void EndChildProcesses(int threadId);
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
// What a copy made by ForkProcess may use.
struct CopyLimits {
    // Bytes of address space the copy may map beyond what this process had
    // mapped when it was made; 0: no limit.
    uint64_t MemoryAllowance = 0;
};
// Runs work(data, channel) in a copy of this process, which then exits with
// what it returns; only the calling thread is copied, so the work must take
// no lock that another thread may hold. channel is the copy's end of a
// two-way channel whose other end is the process's Output: the copy uses
// SendToParent and ReceiveFromParent, the caller ReadProcessOutput (0 once
// the copy has ended) and WriteProcessInput. The copy dumps no core, is
// ended (SIGKILL) when the calling thread ends, and keeps to the limits.
// False when no child could be made.
bool ForkProcess(int (*work)(void* data, int channel), void* data, const CopyLimits& limits, Process* process);
// In a copy: sends or receives exactly size bytes over its channel; false
// when the other end is gone.
bool SendToParent(int channel, const void* data, size_t size);
bool ReceiveFromParent(int channel, void* data, size_t size);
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
// Writes to the channel of a copy within timeoutMs (negative: no limit): the
// bytes written (some, not always all), ProcessOutputTimedOut or
// ProcessOutputError (the copy has gone).
long WriteProcessInput(const Process& process, const void* buffer, size_t size, int timeoutMs);
// Closes the pipe; the child, if still running, is left to run.
void CloseProcessOutput(Process* process);

}  // namespace Platform

#endif
