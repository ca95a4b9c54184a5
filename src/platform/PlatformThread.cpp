#include "Prelude.h"

#include "platform/PlatformThread.h"

#include <ctime>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

ThreadHandle CurrentThread() {
    ThreadHandle thread;
    thread.ID = (int)syscall(SYS_gettid);
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
        thread.ProcessorClock = (int)clock;
    return thread;
}

double ThreadProcessorSeconds(const ThreadHandle& thread) {
    timespec used;
    if (thread.ProcessorClock == -1 || clock_gettime((clockid_t)thread.ProcessorClock, &used) != 0)
        return -1.0;
    return (double)used.tv_sec + (double)used.tv_nsec / 1e9;
}

// On Linux a thread has a nice value of its own, set through its id.
void LowerThreadPriority(const ThreadHandle& thread) {
    if (thread.ID > 0)
        setpriority(PRIO_PROCESS, (id_t)thread.ID, 19);
}

}  // namespace Platform
