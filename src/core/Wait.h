// The one way the engine waits for something that may take long: a sleep, a
// socket, a child process, another thread's answer. It waits in short
// slices and asks between them whether the calling thread is to give up,
// so that a game asked to quit (the window closed, SIGTERM, "Exit Game"
// chosen on another thread), or a script thread that the shutdown stops,
// never sits out a long timeout. Work that must stop when the game quits
// (the scene readers, class loads) asks the same question.
#ifndef QUERN_CORE_WAIT_H
#define QUERN_CORE_WAIT_H

#include "Prelude.h"

enum class WaitResult {
    // What was awaited has come.
    Ready,
    // The time ran out first.
    TimedOut,
    // The calling thread is to quit: the wait was given up.
    Quit,
};

class Wait {
public:
    // The longest a slice blocks: a quit request is seen within it.
    static constexpr int SliceMs = 20;

    typedef bool (*StopTest)();

    // Installs the test of whether the calling thread is to stop besides a
    // quit of the whole game (the script runtime: a script run that is being
    // stopped); null (the default) has none.
    static void SetStopTest(StopTest test);
    // Whether the calling thread is to give up what it waits for or works
    // at: the stop test says so, or the game is asked to quit
    // (Host::QuitRequested).
    static bool QuitRequested();

    // Calls ready(ms), which blocks at most ms milliseconds and tells whether
    // what is awaited has come, until it has (Ready), timeoutMs have passed
    // (TimedOut; negative: no limit) or the thread is to quit (Quit). A
    // thread that is quitting already does not wait at all; ready is called
    // at least once otherwise, with 0 for a timeout of 0.
    template <typename Ready>
    static WaitResult For(int timeoutMs, Ready ready) {
        return ForSlices(timeoutMs, &CallReady<Ready>, &ready);
    }

    // Sleeps the milliseconds (any amount, fractions too) unless the thread
    // is to quit: TimedOut when it slept them all, Quit when it gave up.
    static WaitResult Sleep(double milliseconds);
    // The same through another sleeping function (a test's clock), which is
    // called with at most a slice at a time.
    static WaitResult SleepThrough(uint64_t nanoseconds, void (*sleep)(uint64_t nanoseconds));

    // Back to a fresh process's state: no stop test.
    static void ResetState();

private:
    typedef bool (*SliceFunction)(void* data, int ms);

    template <typename Ready>
    static bool CallReady(void* data, int ms) {
        return (*(Ready*)data)(ms);
    }
    static WaitResult ForSlices(int timeoutMs, SliceFunction slice, void* data);
};

#endif
