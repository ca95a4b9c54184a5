/*
 * Runs child processes on Linux. StartProcess forks and execs a program with optional redirections
 * and a pipe for its output. ForkProcess forks a copy of this process that runs a function under
 * limits and talks over a socket pair. Both fill a Process whose Output descriptor
 * ReadProcessOutput and WriteProcessInput poll before use. WaitProcess reaps the child and records
 * its exit code or signal; after that, signalling does nothing.
 */
#include "Prelude.h"

#include "platform/PlatformProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PlatformTime.h"

namespace Platform {

int CurrentProcessId() {
    return (int)getpid();
}

int CurrentThreadId() {
    return (int)gettid();
}

// Linux lists the children of each thread in /proc.
void EndChildProcesses(int threadId) {
    // Only the thread's direct children are listed, so their own children are not signalled.
    std::string path = "/proc/self/task/" + std::to_string(threadId) + "/children";
    FILE* file = fopen(path.c_str(), "r");
    if (!file)
        return;
    int child;
    while (fscanf(file, "%d", &child) == 1) {
        if (child > 0)
            kill((pid_t)child, SIGKILL);
    }
    fclose(file);
}

int DuplicateDescriptor(int fd) {
    return dup(fd);
}

bool RedirectDescriptor(int from, int to) {
    return dup2(from, to) >= 0;
}

void CloseDescriptor(int fd) {
    close(fd);
}

namespace {

// Everything here runs in the child between fork and exec.
[[noreturn]] void RunChild(const std::string& program, char* const argv[], const ProcessSetup& setup,
                           int pipeWrite) {
    // Exit code 127 reports a failed chdir or exec to the parent, and _exit skips the stdio
    // buffers the child inherited.
    if (!setup.WorkingDirectory.empty() && chdir(setup.WorkingDirectory.c_str()) != 0)
        _exit(127);
    if (!setup.OutputFile.empty()) {
        // O_CLOEXEC closes only the original on exec; its dup2 copy on descriptor 1 stays open.
        int file = open(setup.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file >= 0)
            dup2(file, 1);
    }
    // A pipe replaces an output file given as well, and error output joins whatever descriptor 1
    // then is.
    if (pipeWrite >= 0)
        dup2(pipeWrite, 1);
    if (setup.ErrorToOutput) {
        dup2(1, 2);
    } else if (!setup.ErrorFile.empty()) {
        int file = open(setup.ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file >= 0)
            dup2(file, 2);
    }
    // A null value removes the variable instead of setting it.
    for (const auto& change : setup.Environment) {
        if (change.second)
            setenv(change.first.c_str(), change.second, 1);
        else
            unsetenv(change.first.c_str());
    }
    execv(program.c_str(), argv);
    _exit(127);
}

// Reaps the child if it has ended; blocking waits for it.
bool Reap(Process* process, bool blocking) {
    int status = 0;
    pid_t reaped;
    do
        reaped = waitpid(process->ID, &status, blocking ? 0 : WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped != process->ID)
        return false;
    process->Ended = true;
    // A child ended by a signal gets exit code -1 and that signal; one that exited gets Signal 0.
    process->ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    process->Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

}  // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& args, const ProcessSetup& setup,
                  Process* process) {
    *process = Process();
    std::vector<char*> argv;
    argv.push_back((char*)program.c_str());
    for (const std::string& arg : args)
        argv.push_back((char*)arg.c_str());
    // execv needs the argument list null-terminated. The pointers point into program and args,
    // which outlive the fork in the parent and are copied with it into the child.
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    // Both ends close on exec; the write end survives in the child only as its copy on descriptor
    // 1.
    if (setup.OutputToPipe && pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0)
        RunChild(program, argv.data(), setup, fds[1]);
    // The parent drops its write end so reads see end of file once the child closes its own.
    if (fds[1] >= 0)
        close(fds[1]);
    if (pid < 0) {
        if (fds[0] >= 0)
            close(fds[0]);
        return false;
    }
    process->ID = pid;
    process->Output = fds[0];
    return true;
}

namespace {

// The bytes of address space the process has mapped; 0 when unknown.
uint64_t MappedBytes() {
    char text[64] = {};
    int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    unsigned long long pages = 0;
    if (got <= 0 || sscanf(text, "%llu", &pages) != 1)
        return 0;
    // statm's first field counts the pages of the whole address space, e.g. 50000 pages of 4096
    // bytes give 204,800,000 bytes.
    return (uint64_t)pages * (uint64_t)sysconf(_SC_PAGESIZE);
}

// In the copy, before its work: only system calls, as the copy may not
// take a lock. The parent-death signal is set after the fork, so a parent
// that ended in between is seen by the copy having been handed to another.
void LimitCopy(pid_t parent, uint64_t addressSpace) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (addressSpace) {
        rlimit space = {(rlim_t)addressSpace, (rlim_t)addressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
}

}  // namespace

bool ForkProcess(int (*work)(void*, int), void* data, const CopyLimits& limits, Process* process) {
    *process = Process();
    uint64_t addressSpace = 0;
    if (limits.MemoryAllowance) {
        uint64_t mapped = MappedBytes();
        // The limit is what is mapped now plus the allowance, e.g. 200 MB plus 64 MB gives 264 MB.
        // When the mapped size is unknown, no limit is set.
        addressSpace = mapped ? mapped + limits.MemoryAllowance : 0;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        LimitCopy(parent, addressSpace);
        // The work's return value becomes the copy's exit code.
        _exit(work(data, fds[1]));
    }
    // errno is saved because close may overwrite the reason fork failed.
    int error = errno;
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        errno = error;
        return false;
    }
    process->ID = pid;
    process->Output = fds[0];
    return true;
}

namespace {

// Runs step (a send or a receive) until all size bytes have gone through;
// false when the other end is gone.
template <typename Step>
bool TransferAll(char* next, size_t size, Step step) {
    while (size > 0) {
        ssize_t done = step(next, size);
        if (done < 0 && errno == EINTR)
            continue;
        // A return of 0 means the peer closed the connection; partial transfers just advance.
        if (done <= 0)
            return false;
        next += done;
        size -= (size_t)done;
    }
    return true;
}

}  // namespace

bool SendToParent(int channel, const void* data, size_t size) {
    // MSG_NOSIGNAL turns a closed peer into a false return instead of a SIGPIPE.
    return TransferAll((char*)data, size,
                       [channel](char* next, size_t left) { return send(channel, next, left, MSG_NOSIGNAL); });
}

bool ReceiveFromParent(int channel, void* data, size_t size) {
    return TransferAll((char*)data, size, [channel](char* next, size_t left) { return recv(channel, next, left, 0); });
}

double ProcessProcessorSeconds(const Process& process) {
    clockid_t clock;
    timespec used;
    // Returns -1 for a child not started, already reaped, or whose clock cannot be read.
    if (process.ID <= 0 || process.Ended || clock_getcpuclockid(process.ID, &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return -1.0;
    return (double)used.tv_sec + (double)used.tv_nsec / 1e9;
}

bool WaitProcess(Process* process, int timeoutMs) {
    if (process->Ended || process->ID < 0)
        return process->Ended;
    if (timeoutMs < 0)
        return Reap(process, true);
    // Polls every 10 ms, e.g. a 25 ms timeout reaps at 0, 10, 20 and 30 ms before giving up.
    for (int waited = 0;; waited += 10) {
        if (Reap(process, false))
            return true;
        if (waited >= timeoutMs)
            return false;
        SleepNanoseconds(10000000ull);
    }
}

void SignalProcess(const Process& process, int signal) {
    // An ended child is skipped, since its reaped ID may belong to another process.
    if (process.ID > 0 && !process.Ended)
        kill(process.ID, signal);
}

void KillProcess(const Process& process) {
    SignalProcess(process, SIGKILL);
}

namespace {

// Waits within timeoutMs (negative: no limit) until the child's pipe is
// ready for the events: 0 when it is, else ProcessOutputTimedOut or
// ProcessOutputError.
long AwaitOutput(const Process& process, short events, int timeoutMs) {
    if (process.Output < 0)
        return ProcessOutputError;
    pollfd watched = {process.Output, events, 0};
    int ready;
    do
        ready = poll(&watched, 1, timeoutMs < 0 ? -1 : timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return ready == 0 ? ProcessOutputTimedOut : ProcessOutputError;
    return 0;
}

}  // namespace

long ReadProcessOutput(const Process& process, void* buffer, size_t size, int timeoutMs) {
    if (long waited = AwaitOutput(process, POLLIN, timeoutMs))
        return waited;
    ssize_t got;
    do
        got = read(process.Output, buffer, size);
    while (got < 0 && errno == EINTR);
    // A return of 0 is end of file.
    return got < 0 ? ProcessOutputError : (long)got;
}

long WriteProcessInput(const Process& process, const void* buffer, size_t size, int timeoutMs) {
    if (long waited = AwaitOutput(process, POLLOUT, timeoutMs))
        return waited;
    ssize_t sent;
    do
        sent = send(process.Output, buffer, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN ? ProcessOutputTimedOut : ProcessOutputError;
    return (long)sent;
}

void CloseProcessOutput(Process* process) {
    if (process->Output >= 0)
        close(process->Output);
    // Marks the descriptor closed, so a second call does nothing and later waits report an error.
    process->Output = -1;
}

}  // namespace Platform
