// Runs the engine executable headless with the frame-trace library preloaded
// and reports, from the trace's monotonic timestamps:
//   startup   time from spawning the process to its window being shown
//   interval  the intervals between presented frames of an empty loop
//
//   bench_frame startup [runs]      (default 20 runs)
//   bench_frame interval [seconds]  (default 10 seconds)
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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

pid_t Spawn(const std::string& folder, const std::string& tracePath) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(folder.c_str()) != 0)
        _exit(127);
    freopen("/dev/null", "w", stdout);
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LD_PRELOAD", QUERN_FRAMETRACE_LIBRARY, 1);
    setenv("QUERN_FRAMETRACE", tracePath.c_str(), 1);
    execl(QUERN_EXECUTABLE, QUERN_EXECUTABLE, (char*)nullptr);
    _exit(127);
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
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
        pid_t pid = Spawn(folder, tracePath);
        Trace trace;
        while ((trace = ReadTrace(tracePath)).showMs < 0 && NowMs() - start < 10000)
            usleep(200);
        Stop(pid);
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

void Interval(const std::string& folder, double seconds) {
    std::string tracePath = folder + "/trace.txt";
    remove(tracePath.c_str());
    pid_t pid = Spawn(folder, tracePath);
    usleep((useconds_t)(seconds * 1e6) + 500000);
    Stop(pid);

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
    char pattern[] = "/tmp/quern-bench-XXXXXX";
    std::string folder = mkdtemp(pattern);
    if (strcmp(mode, "interval") == 0)
        Interval(folder, argc > 2 ? atof(argv[2]) : 10.0);
    else
        Startup(folder, argc > 2 ? atoi(argv[2]) : 20);
    std::string cleanup = "rm -rf " + folder;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
