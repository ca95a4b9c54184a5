/*
 * Opens SDL video, creates a hidden window of WindowWidth by WindowHeight for the chosen graphics
 * backend and starts the engine's graphics on it. DrawWindow renders into the window and reads the
 * framebuffer back as a picture. Each of these steps runs inside a DriverAllocations scope.
 */
#include "support/GLTestWindow.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/Application.h"
#include "render/Graphics.h"

#if defined(__SANITIZE_ADDRESS__)
DriverAllocations::DriverAllocations() {
    __lsan_disable();
}
DriverAllocations::~DriverAllocations() {
    __lsan_enable();
}
#else
DriverAllocations::DriverAllocations() {}
DriverAllocations::~DriverAllocations() {}
#endif

void GLTestWindow::SetUp() {
    DriverAllocations driver;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The backend is chosen first because its window flags go into SDL_CreateWindow.
    Graphics::ChooseBackend();
    Application::Window = SDL_CreateWindow("", 0, 0, WindowWidth, WindowHeight,
                                           SDL_WINDOW_HIDDEN | Graphics::GetWindowFlags());
    ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
    Graphics::VsyncEnabled = false;
    Graphics::Init();
}

void GLTestWindow::TearDown() {
    DriverAllocations driver;
    Graphics::Dispose();
    SDL_DestroyWindow(Application::Window);
    Application::Window = nullptr;
    SDL_Quit();
}

Picture GLTestWindow::DrawWindow(const std::function<void()>& drawing) {
    DriverAllocations driver;
    glClearColor(0, 0, 0, 1);
    Graphics::Clear();
    drawing();
    std::vector<uint32_t> pixels((size_t)WindowWidth * WindowHeight);
    Graphics::GfxFunctions->ReadFramebuffer(pixels.data(), WindowWidth, WindowHeight);
    return PictureFromGL(pixels, WindowWidth, WindowHeight, true);
}

Picture PictureFromGL(const std::vector<uint32_t>& pixels, int width, int height, bool opaque) {
    Picture picture(width, height);
    // Stops at the shorter of the two sizes, so a short read leaves the rest of the picture
    // unchanged.
    for (size_t i = 0; i < pixels.size() && i < picture.Pixels.size(); i++) {
        uint32_t abgr = pixels[i];
        // Swaps the red and blue bytes and keeps green and alpha: 0x80112233 (A 80, B 11, G 22, R
        // 33) becomes 0x80332211.
        uint32_t argb = (abgr & 0xFF00FF00) | (abgr >> 16 & 0xFF) | (abgr & 0xFF) << 16;
        picture.Pixels[i] = argb | (opaque ? 0xFF000000u : 0);
    }
    return picture;
}
