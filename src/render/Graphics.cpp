#include "Prelude.h"

#include "render/Graphics.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "core/Application.h"
#include "core/INI.h"
#include "core/Log.h"
#include "render/GLRenderer.h"

GraphicsFunctions Graphics::Internal;
GraphicsFunctions* Graphics::GfxFunctions = &Graphics::Internal;
const char* Graphics::Renderer = "default";

bool Graphics::VsyncEnabled = true;
int Graphics::MultisamplingEnabled = 0;
bool Graphics::UsePalettes = false;
bool Graphics::UseSoftwareRenderer = false;
bool Graphics::SupportsBatching = false;
int Graphics::MaxTextureWidth = 1;
int Graphics::MaxTextureHeight = 1;
uint32_t Graphics::CurrentFrame = 0;

void Graphics::ChooseBackend() {
    Renderer = nullptr;
    char renderer[64];
    if (Application::Settings && Application::Settings->GetString("dev", "renderer", renderer, sizeof renderer)) {
        if (strcmp(renderer, "opengl") == 0) {
            Renderer = "opengl";
            GLRenderer::SetGraphicsFunctions();
            return;
        }
        Log::Print(LOG_WARN, "Could not find renderer \"%s\" on this platform!", renderer);
    }
    Renderer = "opengl";
    GLRenderer::SetGraphicsFunctions();
}

uint32_t Graphics::GetWindowFlags() {
    return GfxFunctions->GetWindowFlags ? GfxFunctions->GetWindowFlags() : 0;
}

void Graphics::Init() {
    Reset();
    int width, height;
    SDL_GetWindowSize(Application::Window, &width, &height);
    Internal.Init();
    Log::Print(LOG_VERBOSE, "Window Size: %d x %d", width, height);
    Log::Print(LOG_INFO, "Window Pixel Format: %s",
               SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(Application::Window)));
    Log::Print(LOG_INFO, "VSync: %s", VsyncEnabled ? "true" : "false");
    if (MultisamplingEnabled)
        Log::Print(LOG_VERBOSE, "Multisample: %d", MultisamplingEnabled);
    else
        Log::Print(LOG_VERBOSE, "Multisample: false");
    Log::Print(LOG_VERBOSE, "Max Texture Size: %d x %d", MaxTextureWidth, MaxTextureHeight);
}

void Graphics::Reset() {
    UseSoftwareRenderer = false;
    UsePalettes = false;
}

void Graphics::Dispose() {
    if (GfxFunctions->Dispose)
        GfxFunctions->Dispose();
}

void Graphics::SetVSync(bool enabled) {
    if (GfxFunctions->SetVSync)
        GfxFunctions->SetVSync(enabled);
}

void Graphics::Resize(int width, int height) {
    if (GfxFunctions->UpdateWindowSize)
        GfxFunctions->UpdateWindowSize(width, height);
}

void Graphics::Clear() {
    if (GfxFunctions->Clear)
        GfxFunctions->Clear();
}

void Graphics::Present() {
    if (GfxFunctions->Present)
        GfxFunctions->Present();
    CurrentFrame++;
}
