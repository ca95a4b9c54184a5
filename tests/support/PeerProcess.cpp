#include "support/PeerProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::string path = QUERN_SOURCE_DIR "/tests/" + script;
    pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        std::vector<char*> argv;
        argv.push_back((char*)"/usr/bin/python3");
        argv.push_back((char*)path.c_str());
        for (const std::string& arg : args)
            argv.push_back((char*)arg.c_str());
        argv.push_back(nullptr);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    close(fds[1]);
    output = fds[0];
}

PeerProcess::~PeerProcess() {
    if (output >= 0)
        close(output);
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 100; waited++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool PeerProcess::ReadLine(std::string* line, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            *line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (output < 0 || left.count() <= 0)
            return false;
        pollfd watched = {output, POLLIN, 0};
        if (poll(&watched, 1, (int)left.count()) <= 0)
            continue;
        char buffer[512];
        ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending.append(buffer, (size_t)got);
    }
}
