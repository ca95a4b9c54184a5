/*
 * Starts the engine executable in a folder with the display variables removed and SDL set to
 * offscreen video and dummy audio, and can preload the frame tracer. Tests then poll files in that
 * folder, signal the engine and wait for it. Ended reaps the process and records its status, which
 * Wait returns; the destructor kills and reaps an engine that is still running.
 */
#include "support/EngineProcess.h"

#include <chrono>
#include <thread>

#include "support/TempDir.h"

EngineProcess::EngineProcess(const std::string& workFolder, const std::vector<std::string>& args, bool frametrace,
                             const std::vector<std::pair<std::string, std::string>>& environment)
    : folder(workFolder) {
    std::string tracePath = folder + "/frametrace.txt";
    Platform::ProcessSetup setup;
    setup.WorkingDirectory = folder;
    setup.OutputFile = folder + "/stdout.txt";
    // Under the sanitizer build: the GL driver leaks from modules it has
    // already unloaded, which no suppression can name, and the preloaded
    // tracer comes before the sanitizer runtime. The engine's own leaks are
    // checked in process by the unit tests.
    setup.Environment = {
        {"DISPLAY", nullptr},
        {"WAYLAND_DISPLAY", nullptr},
        {"SDL_VIDEODRIVER", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"},
    };
    if (frametrace) {
        setup.Environment.push_back({"LD_PRELOAD", QUERN_BINARY_DIR "/tools/frametrace/libquern_frametrace.so"});
        setup.Environment.push_back({"QUERN_FRAMETRACE", tracePath.c_str()});
    }
    for (const auto& variable : environment)
        setup.Environment.push_back({variable.first, variable.second.c_str()});
    Platform::StartProcess(QUERN_EXECUTABLE, args, setup, &process);
}

EngineProcess::~EngineProcess() {
    // An engine already reaped by Ended is left alone; otherwise it is killed and reaped, so no
    // child outlives the test.
    if (!process.Ended) {
        Platform::KillProcess(process);
        Platform::WaitProcess(&process, -1);
    }
}

bool EngineProcess::Ended(int timeoutMs) {
    if (!Platform::WaitProcess(&process, timeoutMs))
        return false;
    // A signal is stored below -1000, so SIGKILL (9) gives -1009 and cannot be mistaken for an
    // exit code.
    status = process.Signal ? -1000 - process.Signal : process.ExitCode;
    return true;
}

bool EngineProcess::WaitForText(const std::string& file, const std::string& text, double seconds) {
    // Polls every 10 ms and counts time by these steps, not by a clock, so slow file reads make
    // the real wait longer than seconds.
    for (double waited = 0; waited < seconds; waited += 0.01) {
        if (FileText(file).find(text) != std::string::npos)
            return true;
        // Once the engine has ended, the file is read one last time, since the engine may have
        // written the text just before it exited.
        if (Ended(0))
            return FileText(file).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void EngineProcess::Signal(int signal) {
    Platform::SignalProcess(process, signal);
}

int EngineProcess::Wait(double seconds) {
    // If the engine has not ended in time, status keeps its earlier value, which is -1 when it was
    // never reaped.
    Ended((int)(seconds * 1000));
    return status;
}

std::string EngineProcess::Stdout() const {
    return FileText("stdout.txt");
}

std::string EngineProcess::FileText(const std::string& file) const {
    return ReadWholeFile(folder + "/" + file);
}

int CountText(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        count++;
    return count;
}
