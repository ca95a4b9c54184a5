#include "core/Host.h"

#include <atomic>
#include <cstdlib>

namespace {

// Everything the host interface keeps, in one place: ResetState puts it back
// to a fresh process's.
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
    Host::FatalHook Hook = nullptr;
    Host::QuitPoll Poll = nullptr;
    bool InFatalHook = false;
};

HostState s_Host;

// Out of the struct, which is assigned whole; written by any thread.
std::atomic<bool> s_FatalExitRequested{false};

}  // namespace

SDL_Window*& Host::Window = s_Host.Window;
int& Host::Platform = s_Host.Platform;
int& Host::WindowWidth = s_Host.WindowWidth;
int& Host::WindowHeight = s_Host.WindowHeight;
INI*& Host::Settings = s_Host.Settings;
XMLNode*& Host::GameConfig = s_Host.GameConfig;
bool& Host::DevConvertModels = s_Host.DevConvertModels;
bool& Host::FirstFrame = s_Host.FirstFrame;
bool& Host::GameStart = s_Host.GameStart;

void Host::ResetState() {
    s_Host = HostState();
    s_FatalExitRequested = false;
}

void Host::SetFatalHook(FatalHook hook) {
    s_Host.Hook = hook;
}

void Host::SetQuitPoll(QuitPoll poll) {
    s_Host.Poll = poll;
}

bool Host::QuitRequested() {
    return s_Host.Poll && s_Host.Poll();
}

void Host::FatalExit() {
    // A fatal error inside the shutdown itself ends the process at once
    // rather than shutting down again.
    if (s_Host.Hook && !s_Host.InFatalHook) {
        s_Host.InFatalHook = true;
        s_Host.Hook();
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
