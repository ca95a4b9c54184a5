// The operating system's requests to quit (SIGTERM, SIGINT), seen whatever
// the main thread is doing, and the end of a process that cannot wait for
// its main thread.
#ifndef QUERN_PLATFORM_SIGNALS_H
#define QUERN_PLATFORM_SIGNALS_H

#include "Prelude.h"

namespace Platform {

// Starts noting SIGTERM and SIGINT. The handler that was there before (SDL's,
// which turns them into its quit event) still runs after ours; a signal
// that was ignored stays ignored. Only an atomic flag is set in the handler.
void WatchQuitSignals();
// Puts back the handlers that WatchQuitSignals found, where ours is still
// installed, and forgets the signals seen.
void UnwatchQuitSignals();
// Whether SIGTERM or SIGINT came since WatchQuitSignals. Lock-free.
bool QuitSignalReceived();
// Writes out what the C library holds buffered for the standard streams and
// ends the process at once with the status: no exit handlers, no static
// destructors, which other threads may still be using.
[[noreturn]] void EndProcessNow(int status);
// The same without flushing anything: for when a write may never return.
[[noreturn]] void EndProcessAtOnce(int status);

}  // namespace Platform

#endif
