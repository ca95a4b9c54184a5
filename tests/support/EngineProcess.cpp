#include "support/EngineProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TempDir.h"

EngineProcess::EngineProcess(const std::string& workFolder, const std::vector<std::string>& args, bool frametrace)
    : folder(workFolder) {
    std::string stdoutPath = folder + "/stdout.txt";
    std::string tracePath = folder + "/frametrace.txt";
    pid = fork();
    if (pid != 0)
        return;

    if (chdir(folder.c_str()) != 0)
        _exit(127);
    int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Under the sanitizer build: the GL driver leaks from modules it has
    // already unloaded, which no suppression can name, and the preloaded
    // tracer comes before the sanitizer runtime. The engine's own leaks are
    // checked in process by the unit tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
    if (frametrace) {
        setenv("LD_PRELOAD", QUERN_BINARY_DIR "/tools/frametrace/libquern_frametrace.so", 1);
        setenv("QUERN_FRAMETRACE", tracePath.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back((char*)QUERN_EXECUTABLE);
    for (const std::string& arg : args)
        argv.push_back((char*)arg.c_str());
    argv.push_back(nullptr);
    execv(QUERN_EXECUTABLE, argv.data());
    _exit(127);
}

EngineProcess::~EngineProcess() {
    if (pid > 0 && status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool EngineProcess::WaitForText(const std::string& file, const std::string& text, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.01) {
        if (FileText(file).find(text) != std::string::npos)
            return true;
        int childStatus;
        if (waitpid(pid, &childStatus, WNOHANG) == pid) {
            status = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : -1000 - WTERMSIG(childStatus);
            return FileText(file).find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void EngineProcess::Signal(int signal) {
    if (status == -1)
        kill(pid, signal);
}

int EngineProcess::Wait(double seconds) {
    for (double waited = 0; status == -1 && waited < seconds; waited += 0.01) {
        int childStatus;
        if (waitpid(pid, &childStatus, WNOHANG) == pid) {
            status = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : -1000 - WTERMSIG(childStatus);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

std::string EngineProcess::Stdout() const {
    return FileText("stdout.txt");
}

std::string EngineProcess::FileText(const std::string& file) const {
    return ReadWholeFile(folder + "/" + file);
}
