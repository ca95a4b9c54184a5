/*
 * Forks a child whose address space is capped at its current size plus a headroom, runs the work
 * there and turns the way the child ended into a message. Inside the work, MemoryFiller uses up
 * whatever the cap leaves.
 */
#include "support/CappedMemory.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Prelude.h"

namespace {

// The process's address space now, in bytes.
size_t AddressSpaceInUse() {
    // The first field of statm is the total program size in pages, so 50000 pages of 4096 bytes
    // give 204800000 bytes.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * (size_t)sysconf(_SC_PAGESIZE);
}

}  // namespace

bool SanitizersReserveAddressSpace() {
#if QUERN_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

std::string RunWithCappedMemory(size_t headroom, const std::function<bool()>& work) {
    // Flushing before the fork keeps buffered output from being written twice, once by each
    // process.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        rlimit cap = {};
        cap.rlim_cur = cap.rlim_max = AddressSpaceInUse() + headroom;
        // If the cap cannot be set, the work never runs and the child exits with 1.
        bool passed = setrlimit(RLIMIT_AS, &cap) == 0 && work();
        fflush(nullptr);
        // _exit leaves out the atexit handlers and static destructors that the child inherited
        // from the parent.
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    // A child that hangs (a lock held by another thread at the fork) is
    // ended rather than waited for.
    int waited = 0;
    // Polls every 10 ms; at the 6000th poll, about a minute in, the child is killed and the next
    // poll reaps it, so only a killed child leaves waited above 6000.
    for (; waitpid(child, &status, WNOHANG) == 0; waited++) {
        if (waited == 6000)
            kill(child, SIGKILL);
        usleep(10000);
    }
    if (waited > 6000)
        return "the child hung";
    if (WIFSIGNALED(status))
        return "the child died of signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "the child failed with status " + std::to_string(WEXITSTATUS(status));
    return "";
}

void MemoryFiller::Fill() {
    // Sizes run 1 MiB, 256 KiB and so on down to 16 bytes, dividing by four each time; each size
    // is taken until malloc refuses it, so smaller blocks fill the space larger ones could not.
    for (size_t size = (size_t)1 << 20; size >= 16; size /= 4) {
        while (void* block = malloc(size)) {
            *(void**)block = chain;
            chain = block;
        }
    }
}

void MemoryFiller::Release() {
    while (chain) {
        void* next = *(void**)chain;
        free(chain);
        chain = next;
    }
}
