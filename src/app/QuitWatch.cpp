#include "Prelude.h"

#include "app/QuitWatch.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Host.h"
#include "core/Log.h"
#include "platform/PlatformSignals.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

namespace {

// The timer's period: how soon a stalled loop is noticed, and the
// resolution of the answer limit.
const Uint32 WatchPeriodMs = 250;
// The main thread pumps the window's events at most this often when asked
// whether the game is to quit: loaders ask often.
const int64_t PumpIntervalMs = 10;

// Everything here is read by the timer's thread or by script threads:
// atomics, out of any struct that is assigned whole.
std::atomic<bool> s_QuitSeen{false};
std::atomic<bool> s_LoopRunning{false};
// Set by the main thread when it finds the loop told to stop: the flag
// itself is a plain bool that only the main thread may read.
std::atomic<bool> s_LoopStopSeen{false};
std::atomic<bool> s_Answered{false};
std::atomic<int64_t> s_QuitSinceMs{-1};
std::atomic<uint32_t> s_LoopPasses{0};
std::atomic<uint32_t> s_PassesSeen{~0u};
// Main thread only.
std::thread::id s_MainThread;
int64_t s_LastPumpMs = INT64_MIN / 2;
SDL_TimerID s_Timer = 0;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool OnMainThread() {
    return std::this_thread::get_id() == s_MainThread;
}

// The quit event stays queued for the loop.
bool QuitEventQueued() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

// Only the main thread may pump; the others see what it pumped.
bool QuitEventPending() {
    int64_t now = NowMs();
    if (now - s_LastPumpMs >= PumpIntervalMs) {
        s_LastPumpMs = now;
        SDL_PumpEvents();
    }
    return QuitEventQueued();
}

// The host's quit poll, for every thread. A request once seen stays: the
// loop takes the quit event out of the queue, and the game is quitting all
// the same. A loop that has stopped running is seen on the main thread,
// which alone writes that flag.
bool QuitRequestedOfHost() {
    if (s_QuitSeen.load())
        return true;
    bool main = OnMainThread();
    bool quit = Platform::QuitSignalReceived() || Host::FatalExitRequested() ||
                (main ? QuitEventPending() : QuitEventQueued());
    if (quit) {
        s_QuitSeen = true;
        return true;
    }
    if (!main || Application::Running)
        return false;
    // A script that went on working after it stopped the loop is asked
    // here by the timer's poll: from then on it has its time to answer.
    if (s_LoopRunning.load())
        s_LoopStopSeen = true;
    return true;
}

bool QuitPending() {
    return s_QuitSeen.load() || Platform::QuitSignalReceived() || Host::FatalExitRequested() || QuitEventQueued() ||
           s_LoopStopSeen.load();
}

// How long the last line may take: a main thread stuck in a write of its
// own (standard output a pipe nobody reads) holds the log's lock for good.
const int LastLineLimitMs = 1000;

// The log is written under its own lock, which a busy main thread holds
// for one line at most, unless that line cannot be written at all: a
// second thread ends the process anyway once the last line has had its
// time. "Exit Game" ends with -1, as its normal path does; every other
// request with 0.
[[noreturn]] void EndUnanswered() {
    int status = Host::FatalExitRequested() ? -1 : 0;
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::milliseconds(LastLineLimitMs));
        Platform::EndProcessAtOnce(status);
    }).detach();
    Log::Print(LOG_IMPORTANT, "The game did not answer the request to quit within %d seconds and is ended now.",
               QuitWatch::AnswerLimitMs / 1000);
    Log::Flush();
    Platform::EndProcessNow(status);
}

// The clock starts when the timer first sees the request.
void WatchAnswer() {
    if (s_Answered.load())
        return;
    int64_t now = NowMs();
    int64_t since = s_QuitSinceMs.load();
    if (since < 0) {
        if (QuitPending())
            s_QuitSinceMs = now;
        return;
    }
    if (now - since >= QuitWatch::AnswerLimitMs)
        EndUnanswered();
}

// A script that keeps the main thread never lets the loop reach its
// events: when the loop has not passed since the last look, the script on
// thread 0 is asked to look for a quit request itself.
Uint32 Watch(Uint32 interval, void*) {
    uint32_t passes = s_LoopPasses.load();
    if (passes == s_PassesSeen.exchange(passes))
        ScriptManager::Threads[0].Interrupt.fetch_or(INTERRUPT_POLL);
    WatchAnswer();
    return interval;
}

}  // namespace

void QuitWatch::Start() {
    s_MainThread = std::this_thread::get_id();
    VMThread::PollQuit = QuitRequestedOfHost;
    Host::SetQuitPoll(QuitRequestedOfHost);
    Platform::WatchQuitSignals();
    s_Timer = SDL_AddTimer(WatchPeriodMs, Watch, nullptr);
}

void QuitWatch::LoopPassed() {
    s_LoopRunning = true;
    s_LoopPasses++;
}

void QuitWatch::Answered() {
    s_Answered = true;
}

void QuitWatch::Stop() {
    if (s_Timer)
        SDL_RemoveTimer(s_Timer);
    s_Timer = 0;
    VMThread::PollQuit = nullptr;
    Host::SetQuitPoll(nullptr);
    Platform::UnwatchQuitSignals();
}

void QuitWatch::ResetState() {
    s_QuitSeen = false;
    s_LoopRunning = false;
    s_LoopStopSeen = false;
    s_Answered = false;
    s_QuitSinceMs = -1;
    s_LoopPasses = 0;
    s_PassesSeen = ~0u;
    s_MainThread = std::thread::id();
    s_LastPumpMs = INT64_MIN / 2;
    s_Timer = 0;
}
