/*
 * Notes SIGTERM and SIGINT in an atomic flag through a handler chained in front of whatever
 * handler was there before. WatchQuitSignals saves each earlier action in the slot IndexOf gives
 * the signal, OnQuitSignal calls it after setting the flag, and UnwatchQuitSignals restores those
 * actions and clears the flag. The two ending calls use _exit, so no exit handlers or static
 * destructors run.
 */
#include "Prelude.h"

#include "platform/PlatformSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace Platform {

namespace {

const int QuitSignals[] = {SIGTERM, SIGINT};
const int QuitSignalCount = (int)(sizeof QuitSignals / sizeof QuitSignals[0]);

// Written in the handler: a lock-free atomic is safe there.
std::atomic<bool> s_Received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

struct Previous {
    struct sigaction Action;
    bool Installed = false;
};
// One slot per entry of QuitSignals, at the same index.
Previous s_Previous[QuitSignalCount];

int IndexOf(int signal) {
    for (int i = 0; i < QuitSignalCount; i++) {
        if (QuitSignals[i] == signal)
            return i;
    }
    return -1;
}

// Async-signal-safe: a store, then the earlier handler as the kernel would
// have called it.
void OnQuitSignal(int signal, siginfo_t* info, void* context) {
    // Set before chaining, so the flag is seen even if the earlier handler does not return.
    s_Received.store(true);
    int index = IndexOf(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = s_Previous[index].Action;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == OnQuitSignal;
}

}  // namespace

void WatchQuitSignals() {
    for (int i = 0; i < QuitSignalCount; i++) {
        struct sigaction current;
        // Skipped when ours is already there, so a second call cannot save our own handler as the
        // earlier one.
        if (sigaction(QuitSignals[i], nullptr, &current) != 0 || IsOurs(current))
            continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        s_Previous[i].Action = current;
        struct sigaction ours = {};
        ours.sa_sigaction = OnQuitSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        s_Previous[i].Installed = sigaction(QuitSignals[i], &ours, nullptr) == 0;
    }
}

void UnwatchQuitSignals() {
    for (int i = 0; i < QuitSignalCount; i++) {
        if (!s_Previous[i].Installed)
            continue;
        struct sigaction current;
        if (sigaction(QuitSignals[i], nullptr, &current) == 0 && IsOurs(current))
            sigaction(QuitSignals[i], &s_Previous[i].Action, nullptr);
        s_Previous[i].Installed = false;
    }
    s_Received = false;
}

bool QuitSignalReceived() {
    return s_Received.load();
}

void EndProcessNow(int status) {
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

void EndProcessAtOnce(int status) {
    _exit(status);
}

}  // namespace Platform
