#include "support/GLTestWindow.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstring>

#include "app/Application.h"
#include "core/text/INI.h"
#include "render/gl/GLRendererInternal.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/sdl2/SDL2RendererInternal.h"
#include "render/Texture.h"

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

namespace {

void ChooseRenderer(const char* name) {
    Application::Settings = INI::New("config.ini");
    Application::Settings->SetString("dev", "renderer", name);
    Graphics::ChooseBackend();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

void ClearToBlack(bool sdl2) {
    if (!sdl2) {
        glClearColor(0, 0, 0, 1);
        Graphics::Clear();
        glClearColor(0, 0, 0, 0);
        return;
    }
    uint8_t r, g, b, a;
    SDL_GetRenderDrawColor(SDL2Renderer::Renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(SDL2Renderer::Renderer, 0, 0, 0, 255);
    SDL_RenderClear(SDL2Renderer::Renderer);
    SDL_SetRenderDrawColor(SDL2Renderer::Renderer, r, g, b, a);
}

// SDL reads 0xAARRGGBB words, GL bytes R, G, B, A.
Picture ReadPicture(bool sdl2, int width, int height, bool opaque) {
    std::vector<uint32_t> pixels((size_t)width * height);
    if (!sdl2) {
        Graphics::GfxFunctions->ReadFramebuffer(pixels.data(), width, height);
        return PictureFromGL(pixels, width, height, opaque);
    }
    SDL2Renderer::CopyScreen(pixels.data(), width, height);
    Picture picture(width, height);
    for (size_t i = 0; i < pixels.size(); i++)
        picture.Pixels[i] = pixels[i] | (opaque ? 0xFF000000u : 0);
    return picture;
}

}  // namespace

bool GLTestWindow::IsSDL2() const {
    return strcmp(RendererName(), "sdl2") == 0;
}

void GLTestWindow::SetUp() {
    DriverAllocations driver;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ChooseRenderer(RendererName());
    ASSERT_STREQ(Graphics::Renderer, RendererName());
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
    ClearToBlack(IsSDL2());
    drawing();
    return ReadPicture(IsSDL2(), WindowWidth, WindowHeight, true);
}

// GL keeps a target's first row first; SDL reads it from the target.
Picture GLTestWindow::TargetPicture(Texture* target) {
    DriverAllocations driver;
    int width = (int)target->Width, height = (int)target->Height;
    if (IsSDL2()) {
        SDL_Texture* previous = SDL_GetRenderTarget(SDL2Renderer::Renderer);
        SDL_SetRenderTarget(SDL2Renderer::Renderer, SDL2_TextureOf(target));
        Picture picture = ReadPicture(true, width, height, false);
        SDL_SetRenderTarget(SDL2Renderer::Renderer, previous);
        return picture;
    }
    GL_FlushBatch();
    std::vector<uint32_t> pixels((size_t)width * height);
    glBindTexture(GL_TEXTURE_2D, target->ID);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    GL_LastTexture = nullptr;
    return PictureFromGL(pixels, width, height, false);
}

Picture PictureFromGL(const std::vector<uint32_t>& pixels, int width, int height, bool opaque) {
    Picture picture(width, height);
    for (size_t i = 0; i < pixels.size() && i < picture.Pixels.size(); i++) {
        uint32_t abgr = pixels[i];
        uint32_t argb = (abgr & 0xFF00FF00) | (abgr >> 16 & 0xFF) | (abgr & 0xFF) << 16;
        picture.Pixels[i] = argb | (opaque ? 0xFF000000u : 0);
    }
    return picture;
}
