// How the game ends when asked, whatever its main thread is doing.
//
// A quit request is SIGTERM or SIGINT, the window closed, "Exit Game" chosen
// on a script thread, or Application.Quit. The loop takes it at its next
// pass; until then the waits and loaders below the host see it through the
// host's quit poll (core/Host.h, core/Wait.h), and a script that keeps the
// main thread is asked to look for it by a timer that notices the loop
// standing still. A main thread that still has not taken the request some
// seconds later (a frame that draws for half a minute, a load that will not
// stop) is not waited for: the timer writes the log's last line and ends
// the process, with the status the normal quit would have given.
#ifndef QUERN_APP_QUIT_WATCH_H
#define QUERN_APP_QUIT_WATCH_H

#include "Prelude.h"

class QuitWatch {
public:
    // How long the main thread has to take a quit request.
    static constexpr int AnswerLimitMs = 3000;

    // Installs the host's quit poll, the watch for SIGTERM and SIGINT and the
    // timer. On the main thread, after SDL_Init.
    static void Start();
    // A pass of the loop begins; the first one also marks the loop running.
    static void LoopPassed();
    // The main thread has taken the quit: no script thread runs any more, and
    // the rest of the shutdown is the engine's own.
    static void Answered();
    // Removes what Start installed.
    static void Stop();
    // Back to a fresh process's state.
    static void ResetState();
};

#endif
