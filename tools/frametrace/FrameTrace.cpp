// Preloaded into the engine (LD_PRELOAD) with QUERN_FRAMETRACE naming an
// output file. Each traced SDL call appends one line:
//   <CLOCK_MONOTONIC ns> create <width> <height> <flags>
//   <CLOCK_MONOTONIC ns> swap
//   <CLOCK_MONOTONIC ns> show
// With QUERN_TITLETRACE naming a second file, each window title set is
// appended there as one line, leaving the frame trace as it is.
// With QUERN_FRAMETRACE_FINISH set, each buffer swap first waits for the
// frame's drawing to finish (glFinish), so that a program's frame times
// include what a software rasterizer still had queued; benchmarks set it
// for every program they compare.
#include "Prelude.h"

#include <cstdio>
#include <cstdlib>

#include <SDL2/SDL.h>

#include "platform/PlatformSymbols.h"
#include "platform/PlatformTime.h"

namespace {

FILE* Output() {
    static FILE* file = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char* path = getenv("QUERN_FRAMETRACE");
        if (path)
            file = fopen(path, "w");
    }
    return file;
}

// The platform counter runs in nanoseconds of the monotonic clock, the
// clock the tests that read the trace compare with.
unsigned long long Now() {
    uint64_t now = 0;
    Platform::QueryPerformanceCounter(&now);
    return (unsigned long long)now;
}

FILE* TitleOutput() {
    static FILE* file = nullptr;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const char* path = getenv("QUERN_TITLETRACE");
        if (path)
            file = fopen(path, "w");
    }
    return file;
}

template <typename Fn>
Fn Next(const char* name) {
    return (Fn)Platform::FindNextSymbol(name);
}

}  // namespace

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto real = Next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    SDL_Window* window = real(title, x, y, w, h, flags);
    if (FILE* out = Output()) {
        fprintf(out, "%llu create %d %d %u\n", Now(), w, h, (unsigned)flags);
        fflush(out);
    }
    return window;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto real = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    static bool finish = getenv("QUERN_FRAMETRACE_FINISH") != nullptr;
    if (finish) {
        auto glFinish = (void (*)())SDL_GL_GetProcAddress("glFinish");
        if (glFinish)
            glFinish();
    }
    real(window);
    if (FILE* out = Output()) {
        fprintf(out, "%llu swap\n", Now());
        fflush(out);
    }
}

void SDL_ShowWindow(SDL_Window* window) {
    static auto real = Next<void (*)(SDL_Window*)>("SDL_ShowWindow");
    real(window);
    if (FILE* out = Output()) {
        fprintf(out, "%llu show\n", Now());
        fflush(out);
    }
}

void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
    static auto real = Next<void (*)(SDL_Window*, const char*)>("SDL_SetWindowTitle");
    real(window, title);
    if (FILE* out = TitleOutput()) {
        fprintf(out, "%s\n", title ? title : "");
        fflush(out);
    }
}
}
