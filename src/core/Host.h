// What the layers below the host need of it: its window, its settings and
// game configuration, the frame loop's flags a scene load sets, and the one
// way to end the process on a fatal error. The host (app/) fills these in
// at start-up and installs its shutdown as the fatal hook, as an embedder
// installs a panic function; until then each holds its default, which is
// what the tests and tools that run without a host see.
#ifndef QUERN_CORE_HOST_H
#define QUERN_CORE_HOST_H

#include "Prelude.h"

class INI;
struct SDL_Window;
struct XMLNode;

enum {
    Platform_Windows,
    Platform_MacOS,
    Platform_Linux,
    Platform_Switch,
    Platform_PlayStation,
    Platform_Xbox,
    Platform_Android,
    Platform_iOS,
    Platform_Unknown,
};

// Everything the host interface keeps, in one record whose initialisers are
// a fresh process's values. The names below, and the host's own names for
// them, are bound to its members when the program is linked, not by start-up
// code: a global initialiser in any file may read them.
struct HostState {
    SDL_Window* Window = nullptr;
    // The platform the engine really runs on.
    int Platform = Platform_Linux;
    int WindowWidth = 848;
    int WindowHeight = 480;
    INI* Settings = nullptr;
    XMLNode* GameConfig = nullptr;
    bool DevConvertModels = false;
    bool FirstFrame = true;
    bool GameStart = false;
};

class Host {
public:
    typedef void (*FatalHook)();
    typedef bool (*QuitPoll)();

    static HostState State;

    // The single window; null until the host makes it.
    static SDL_Window*& Window;
    static int& Platform;
    // The game's size in pixels, before any scaling to the window.
    static int& WindowWidth;
    static int& WindowHeight;
    // The user's settings (config.ini) and GameConfig.xml; null when absent.
    static INI*& Settings;
    static XMLNode*& GameConfig;
    // Loaded models are also written as own-format files; nothing sets it.
    static bool& DevConvertModels;
    // The next frame is the first (of the run or after a scene load), so the
    // frame loop measures no time for it.
    static bool& FirstFrame;
    // Set until the first scene load of the run has sent GameStart.
    static bool& GameStart;

    // Installs the host's shutdown, run by FatalExit before the process ends;
    // null (the default) runs nothing.
    static void SetFatalHook(FatalHook hook);
    // Installs the host's test for a request to quit (the window closed,
    // SIGTERM), for waits below the host that must end with the game; null
    // (the default) sees none.
    static void SetQuitPoll(QuitPoll poll);
    // Whether the game has been asked to quit.
    static bool QuitRequested();
    // Every member back to a fresh process's value, the hooks removed.
    static void ResetState();
    // Ends the process with status -1 after a fatal error has been reported,
    // running the fatal hook first: for errors after which the engine is
    // still whole enough to shut down (a syntax error, the user choosing to
    // exit on a script error).
    [[noreturn]] static void FatalExit();
    // Asks the host to end the process as FatalExit does, from its main
    // thread at its next chance: for a fatal choice made on another thread,
    // where the shutdown must not run. Lock-free.
    static void RequestFatalExit();
    // Whether that was asked.
    static bool FatalExitRequested();
    // Ends the process with status -1 at once, without the hook: for
    // failures that leave nothing safe to shut down (out of memory, no
    // renderer, a broken invariant).
    [[noreturn]] static void FatalExitNow();
};

#endif
