// Runs the built engine executable as a child process, headless, in a given
// working folder, with its standard output captured to a file.
#ifndef QUERN_TESTS_ENGINE_PROCESS_H
#define QUERN_TESTS_ENGINE_PROCESS_H

#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformProcess.h"

class EngineProcess {
public:
    // Starts the engine; frametrace preloads the tracing library writing
    // to <folder>/frametrace.txt. The environment pairs come last and win
    // (the audio driver, for example).
    EngineProcess(const std::string& workFolder, const std::vector<std::string>& args = {}, bool frametrace = false,
                  const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~EngineProcess();

    // Waits until the file in the folder contains the text; false on timeout
    // or when the process ended first.
    bool WaitForText(const std::string& file, const std::string& text, double seconds = 20);
    void Signal(int signal);
    // Waits for the exit; the exit status, or -1000 - signal when killed.
    int Wait(double seconds = 20);
    std::string Stdout() const;
    std::string FileText(const std::string& file) const;

private:
    std::string folder;
    Platform::Process process;
    int status = -1;

    // Reaps the engine if it has ended within the time; status then holds
    // how.
    bool Ended(int timeoutMs);
};

// How often what occurs in text (an engine's output, a trace), counting
// overlapping occurrences.
int CountText(const std::string& text, const std::string& what);

#endif
