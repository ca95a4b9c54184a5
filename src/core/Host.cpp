#include "core/Host.h"

#include <cstdlib>

namespace {

// The fatal hook and whether it is running; ResetState puts them back with
// the rest.
struct FatalState {
    Host::FatalHook Hook = nullptr;
    bool InFatalHook = false;
};

FatalState s_Fatal;

}  // namespace

HostState Host::State;

SDL_Window*& Host::Window = State.Window;
int& Host::Platform = State.Platform;
int& Host::WindowWidth = State.WindowWidth;
int& Host::WindowHeight = State.WindowHeight;
INI*& Host::Settings = State.Settings;
XMLNode*& Host::GameConfig = State.GameConfig;
bool& Host::DevConvertModels = State.DevConvertModels;
bool& Host::FirstFrame = State.FirstFrame;
bool& Host::GameStart = State.GameStart;

void Host::ResetState() {
    State = HostState();
    s_Fatal = FatalState();
}

void Host::SetFatalHook(FatalHook hook) {
    s_Fatal.Hook = hook;
}

void Host::FatalExit() {
    // A fatal error inside the shutdown itself ends the process at once
    // rather than shutting down again.
    if (s_Fatal.Hook && !s_Fatal.InFatalHook) {
        s_Fatal.InFatalHook = true;
        s_Fatal.Hook();
    }
    FatalExitNow();
}

void Host::FatalExitNow() {
    exit(-1);
}
