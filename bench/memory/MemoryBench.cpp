// The C library's handling of freed memory, in three settings side by side,
// each in a child process of its own (its thresholds cannot be set back):
//   defaults        glibc as it starts: the mmap threshold rises to the
//                   largest block freed, the trim threshold with it
//   trim-only       M_TRIM_THRESHOLD alone set to 256 MiB, which also fixes
//                   the mmap threshold at its starting 128 KiB
//   retain          Platform::RetainFreedMemory(256 MiB), as the OpenGL
//                   renderer calls it
// and two workloads:
//   large blocks    a 1 MiB block allocated, written whole and freed, 100
//                   times: how many of them were mapped from the system,
//                   page faults and time per block
//   frame memory    32 MiB in 64 KiB blocks allocated, written and freed as a
//                   software rasterizer bins a frame, 50 frames: page faults
//                   and time per frame (the first frame left out)
//
//   bench_memory [SETTING]     (one setting only, to count its system
//                              calls with strace -f -c)
#include "Prelude.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PlatformMemory.h"

namespace {

const size_t RetainedBytes = 256 * 1024 * 1024;
const size_t LargeBlock = 1024 * 1024;
const int LargeRounds = 100;
const size_t FrameBlock = 64 * 1024;
const int FrameBlocks = 512;
const int Frames = 50;

struct Setting {
    const char* Name;
    void (*Apply)();
};

const Setting Settings[] = {
    {"defaults", [] {}},
    {"trim-only", [] { mallopt(M_TRIM_THRESHOLD, (int)RetainedBytes); }},
    {"retain", [] { Platform::RetainFreedMemory(RetainedBytes); }},
};

// Keeps the compiler from leaving out a block it sees freed unread.
void Keep(void* block) {
    asm volatile("" : : "r"(block) : "memory");
}

long PageFaults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double NowUs() {
    using namespace std::chrono;
    return (double)duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() * 1e-3;
}

// Blocks mapped from the system, of the 1 MiB blocks allocated; page faults
// and microseconds per block.
void RunLargeBlocks(const char* setting) {
    void* first = malloc(LargeBlock);  // what the defaults learn from a first free
    Keep(first);
    free(first);
    int mapped = 0;
    long faults = PageFaults();
    double start = NowUs();
    for (int i = 0; i < LargeRounds; i++) {
        char* block = (char*)malloc(LargeBlock);
        memset(block, i, LargeBlock);
        Keep(block);
        mapped += mallinfo2().hblks > 0;
        free(block);
    }
    double elapsed = NowUs() - start;
    printf("%-10s large blocks: %3d of %d mapped, %7.1f page faults and %8.1f us per block\n", setting, mapped,
           LargeRounds, (double)(PageFaults() - faults) / LargeRounds, elapsed / LargeRounds);
}

void RunFrame(std::vector<char*>& blocks) {
    for (char*& block : blocks) {
        block = (char*)malloc(FrameBlock);
        memset(block, 1, FrameBlock);
        Keep(block);
    }
    for (char* block : blocks)
        free(block);
}

// Page faults and milliseconds per frame of binned memory.
void RunFrameMemory(const char* setting) {
    std::vector<char*> blocks(FrameBlocks);
    RunFrame(blocks);
    long faults = PageFaults();
    double start = NowUs();
    for (int frame = 1; frame < Frames; frame++)
        RunFrame(blocks);
    double elapsed = NowUs() - start;
    printf("%-10s frame memory: %7.1f page faults and %6.2f ms per frame\n", setting,
           (double)(PageFaults() - faults) / (Frames - 1), elapsed / (Frames - 1) * 1e-3);
}

// Runs a workload under each setting (or the one named), each in a fresh
// child process.
void RunSideBySide(void (*workload)(const char*), const char* only) {
    for (const Setting& setting : Settings) {
        if (only && strcmp(only, setting.Name) != 0)
            continue;
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            setting.Apply();
            workload(setting.Name);
            fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;
    RunSideBySide(RunLargeBlocks, only);
    RunSideBySide(RunFrameMemory, only);
    return 0;
}
