#include "core/Host.h"

#include <cstdlib>

SDL_Window* Host::Window = nullptr;
// The platform the engine really runs on.
int Host::Platform = Platform_Linux;
int Host::WindowWidth = 848;
int Host::WindowHeight = 480;
INI* Host::Settings = nullptr;
XMLNode* Host::GameConfig = nullptr;
bool Host::DevConvertModels = false;
bool Host::FirstFrame = true;
bool Host::GameStart = false;

namespace {

Host::FatalHook s_FatalHook = nullptr;
bool s_InFatalHook = false;

}  // namespace

void Host::ResetState() {
    Window = nullptr;
    Platform = Platform_Linux;
    WindowWidth = 848;
    WindowHeight = 480;
    Settings = nullptr;
    GameConfig = nullptr;
    DevConvertModels = false;
    FirstFrame = true;
    GameStart = false;
    s_FatalHook = nullptr;
    s_InFatalHook = false;
}

void Host::SetFatalHook(FatalHook hook) {
    s_FatalHook = hook;
}

void Host::FatalExit() {
    // A fatal error inside the shutdown itself ends the process at once
    // rather than shutting down again.
    if (s_FatalHook && !s_InFatalHook) {
        s_InFatalHook = true;
        s_FatalHook();
    }
    FatalExitNow();
}

void Host::FatalExitNow() {
    exit(-1);
}
