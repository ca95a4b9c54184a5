#include "core/Host.h"

#include <atomic>
#include <cstdlib>

namespace {

// The host's hooks, and whether the fatal one is running; ResetState puts
// them back with the rest.
struct HookState {
    Host::FatalHook Hook = nullptr;
    Host::QuitPoll Poll = nullptr;
    bool InFatalHook = false;
};

HookState s_Hooks;

// Out of the struct, which is assigned whole; written by any thread.
std::atomic<bool> s_FatalExitRequested{false};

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
    s_Hooks = HookState();
    s_FatalExitRequested = false;
}

void Host::SetFatalHook(FatalHook hook) {
    s_Hooks.Hook = hook;
}

void Host::SetQuitPoll(QuitPoll poll) {
    s_Hooks.Poll = poll;
}

bool Host::QuitRequested() {
    return s_Hooks.Poll && s_Hooks.Poll();
}

void Host::FatalExit() {
    // A fatal error inside the shutdown itself ends the process at once
    // rather than shutting down again.
    if (s_Hooks.Hook && !s_Hooks.InFatalHook) {
        s_Hooks.InFatalHook = true;
        s_Hooks.Hook();
    }
    FatalExitNow();
}

void Host::RequestFatalExit() {
    s_FatalExitRequested = true;
}

bool Host::FatalExitRequested() {
    return s_FatalExitRequested;
}

void Host::FatalExitNow() {
    exit(-1);
}
