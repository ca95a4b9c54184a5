// Runs the engine executable headless with the frame-trace library preloaded
// and reports, from the trace's monotonic timestamps:
//   startup      time from spawning the process to its window being shown
//   interval     the intervals between presented frames of an empty loop
//   first-frame  time from spawning the process to its first buffer swap,
//                side by side with LOVE running an empty game (a folder
//                holding main.lua), the two started in turn
//
//   bench_frame startup [runs]                     (default 20 runs)
//   bench_frame interval [seconds]                 (default 10 seconds)
//   bench_frame first-frame RUNS LOVE_GAME_FOLDER
#include "Prelude.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlatformFiles.h"
#include "platform/PlatformProcess.h"

namespace {

// The tracer's clock (CLOCK_MONOTONIC), which spawn times are compared with.
double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

struct Trace {
    double showMs = -1;
    std::vector<double> swapsMs;
};

Trace ReadTrace(const std::string& path) {
    Trace trace;
    std::ifstream in(path);
    unsigned long long ns;
    std::string what, rest;
    while (in >> ns >> what) {
        std::getline(in, rest);
        if (what == "show")
            trace.showMs = ns * 1e-6;
        else if (what == "swap")
            trace.swapsMs.push_back(ns * 1e-6);
    }
    return trace;
}

Platform::Process Spawn(const std::string& folder, const std::string& tracePath,
                        const std::string& program = QUERN_EXECUTABLE, const std::vector<std::string>& args = {}) {
    Platform::ProcessSetup setup;
    setup.WorkingDirectory = folder;
    setup.OutputFile = "/dev/null";
    setup.Environment.push_back({"DISPLAY", nullptr});
    // Drivers already chosen in the environment are kept.
    if (!getenv("SDL_VIDEODRIVER"))
        setup.Environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
    if (!getenv("SDL_AUDIODRIVER"))
        setup.Environment.push_back({"SDL_AUDIODRIVER", "dummy"});
    setup.Environment.push_back({"LD_PRELOAD", QUERN_FRAMETRACE_LIBRARY});
    setup.Environment.push_back({"QUERN_FRAMETRACE", tracePath.c_str()});
    Platform::Process process;
    Platform::StartProcess(program, args, setup, &process);
    return process;
}

void Stop(Platform::Process* process, int signal = SIGTERM) {
    Platform::SignalProcess(*process, signal);
    Platform::WaitProcess(process, -1);
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t rank = (size_t)std::ceil(p * values.size());
    size_t index = rank > 0 ? rank - 1 : 0;
    return values[std::min(index, values.size() - 1)];
}

void Startup(const std::string& folder, int runs) {
    std::string tracePath = folder + "/trace.txt";
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        remove(tracePath.c_str());
        double start = NowMs();
        Platform::Process engine = Spawn(folder, tracePath);
        Trace trace;
        while ((trace = ReadTrace(tracePath)).showMs < 0 && NowMs() - start < 10000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        Stop(&engine);
        if (trace.showMs >= 0)
            times.push_back(trace.showMs - start);
    }
    if (times.empty()) {
        printf("startup: the window was never shown\n");
        return;
    }
    printf("startup to first shown frame over %zu runs: min %.1f ms, median %.1f ms, max %.1f ms\n",
           times.size(), Percentile(times, 0), Percentile(times, 0.5), Percentile(times, 1));
}

// Milliseconds from spawning the program to its first buffer swap; -1 when
// none came within 10 seconds.
double FirstSwapMs(const std::string& folder, const std::string& program, const std::vector<std::string>& args) {
    std::string tracePath = folder + "/trace.txt";
    remove(tracePath.c_str());
    double start = NowMs();
    Platform::Process process = Spawn(folder, tracePath, program, args);
    Trace trace;
    while ((trace = ReadTrace(tracePath)).swapsMs.empty() && NowMs() - start < 10000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // LOVE does not end on SIGTERM; only the first frame counts here anyway.
    Stop(&process, SIGKILL);
    return trace.swapsMs.empty() ? -1 : trace.swapsMs[0] - start;
}

void PrintTimes(const char* name, const std::vector<double>& times) {
    if (times.empty()) {
        printf("%-8s never presented a frame\n", name);
        return;
    }
    printf("%-8s %8.1f %8.1f %8.1f\n", name, Percentile(times, 0), Percentile(times, 0.5), Percentile(times, 1));
}

void FirstFrame(const std::string& folder, int runs, const std::string& loveGame) {
    std::vector<double> engine, love;
    for (int i = 0; i < runs; i++) {
        double ms = FirstSwapMs(folder, QUERN_EXECUTABLE, {});
        if (ms >= 0)
            engine.push_back(ms);
        ms = FirstSwapMs(folder, "/usr/bin/love", {loveGame});
        if (ms >= 0)
            love.push_back(ms);
    }
    printf("start-up to first frame (spawn to first buffer swap), empty game, %d runs each in turn, ms:\n", runs);
    printf("%-8s %8s %8s %8s\n", "program", "min", "median", "max");
    PrintTimes("quern", engine);
    PrintTimes("love", love);
    if (!engine.empty() && !love.empty())
        printf("ratio of the medians quern / love: %.2f\n", Percentile(engine, 0.5) / Percentile(love, 0.5));
}

void Interval(const std::string& folder, double seconds) {
    std::string tracePath = folder + "/trace.txt";
    remove(tracePath.c_str());
    Platform::Process engine = Spawn(folder, tracePath);
    std::this_thread::sleep_for(std::chrono::microseconds((int64_t)(seconds * 1e6) + 500000));
    Stop(&engine);

    Trace trace = ReadTrace(tracePath);
    std::vector<double> intervals, deviations;
    // The first present precedes the window being shown; the loop starts after.
    for (size_t i = 2; i < trace.swapsMs.size(); i++) {
        double interval = trace.swapsMs[i] - trace.swapsMs[i - 1];
        intervals.push_back(interval);
        deviations.push_back(std::fabs(interval - 1000.0 / 60.0));
    }
    if (intervals.empty()) {
        printf("interval: no frames\n");
        return;
    }
    double sum = 0;
    for (double interval : intervals)
        sum += interval;
    printf("frame interval over %zu frames: mean %.4f ms (target 16.6667), p50 %.4f, p99 %.4f, "
           "max %.4f; |deviation| p99 %.4f ms\n",
           intervals.size(), sum / intervals.size(), Percentile(intervals, 0.5), Percentile(intervals, 0.99),
           Percentile(intervals, 1), Percentile(deviations, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "startup";
    char folder[64];
    if (!Platform::CreateTempDirectory("/tmp/quern-bench-", folder, sizeof folder))
        return 1;
    if (strcmp(mode, "interval") == 0)
        Interval(folder, argc > 2 ? atof(argv[2]) : 10.0);
    else if (strcmp(mode, "first-frame") == 0 && argc > 3)
        FirstFrame(folder, atoi(argv[2]), argv[3]);
    else
        Startup(folder, argc > 2 ? atoi(argv[2]) : 20);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return error ? 1 : 0;
}
