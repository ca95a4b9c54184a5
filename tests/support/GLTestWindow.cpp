#include "support/GLTestWindow.h"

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
