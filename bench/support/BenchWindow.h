// The window the drawing benchmarks measure in: the renderer the engine
// would choose, no vsync, so that frames are timed by the work alone.
#ifndef QUERN_BENCH_BENCH_WINDOW_H
#define QUERN_BENCH_BENCH_WINDOW_H

#include "Prelude.h"

#include <SDL.h>

#include "app/Application.h"
#include "render/Graphics.h"

inline bool OpenBenchWindow(int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    Graphics::ChooseBackend();
    Application::Window =
        SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_SHOWN | Graphics::GetWindowFlags());
    if (!Application::Window)
        return false;
    Graphics::VsyncEnabled = false;
    Graphics::Init();
    return true;
}

#endif
