// What the engine asks of the operating system about one of its threads
// beyond what SDL offers: the processor time it has used, and lowering its
// priority from another thread.
#ifndef QUERN_PLATFORM_THREAD_H
#define QUERN_PLATFORM_THREAD_H

#include "Prelude.h"

namespace Platform {

struct ThreadHandle {
    int ID = -1;
    int ProcessorClock = -1;
};

// The running thread. Another thread may use the handle while this one runs.
ThreadHandle CurrentThread();
// Seconds of processor time the thread has used; negative when it cannot be
// read.
double ThreadProcessorSeconds(const ThreadHandle& thread);
// Lowers the thread's priority as far as it goes, so that it runs only when
// nothing else wants the processor.
void LowerThreadPriority(const ThreadHandle& thread);

}  // namespace Platform

#endif
