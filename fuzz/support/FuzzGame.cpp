#include "Prelude.h"

#include "FuzzGame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "platform/PlatformFiles.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/View.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

enum { CANVAS_SIZE = 64 };

Texture* s_Canvas = nullptr;
View s_View;

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz game: %s\n", what);
    abort();
}

// A copy, so that a run never changes the folder the build made and files
// the inputs overwrite start from the same state in every process.
void EnterGameFolder() {
    char folder[64];
    if (!Platform::CreateTempDirectory("/tmp/quern-fuzz-", folder, sizeof folder))
        Fail("cannot make a working folder");
    std::error_code error;
    fs::copy(QUERN_FUZZ_GAME, folder, fs::copy_options::recursive, error);
    if (error || !Platform::SetWorkingDirectory(folder))
        Fail("cannot copy the game folder " QUERN_FUZZ_GAME " (build the fuzz target to make it)");
}

void StartLog() {
    if (!getenv("QUERN_FUZZ_LOG"))
        return;
    Log::Init();
    Log::SetLogLevel(LOG_VERBOSE);
}

// The software renderer stays the active one for the whole run: textures
// are made in memory, and nothing ever needs a hardware renderer.
void StartGraphics() {
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::Init();
    Graphics::SoftwareStart();
    s_Canvas = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, CANVAS_SIZE, CANVAS_SIZE);
    if (!s_Canvas)
        Fail("no draw target");
    s_View.SetSize(CANVAS_SIZE, CANVAS_SIZE);
}

}  // namespace

void FuzzGame::Start() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EnterGameFolder();
    StartLog();
    Application::InitSettings("config.ini");
    if (!getenv("QUERN_FUZZ_LOG"))
        Log::SetLogLevel(LOG_IMPORTANT + 1);
    Math::Init();
    StartGraphics();
    ResourceManager::Init(nullptr);
    Scene::Init();
    // The last input's scene is still loaded when libFuzzer exits; free it
    // before LeakSanitizer's check at exit takes it for a leak.
    atexit(Scene::Dispose);
}

void FuzzGame::Put(const char* path, const uint8_t* data, size_t size) {
    fs::path file = fs::path("Resources") / path;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    FILE* out = fopen(file.c_str(), "wb");
    if (!out)
        Fail("cannot write the input");
    if (size && fwrite(data, 1, size, out) != size)
        Fail("cannot write the input");
    fclose(out);
}

void FuzzGame::Remove(const char* path) {
    std::error_code error;
    fs::remove(fs::path("Resources") / path, error);
}

View* FuzzGame::BeginDrawing() {
    Graphics::CurrentRenderTarget = s_Canvas;
    Graphics::CurrentView = &s_View;
    SoftwareRenderer::RenderStart();
    return &s_View;
}

void FuzzGame::EndDrawing() {
    SoftwareRenderer::RenderEnd();
    Graphics::CurrentRenderTarget = nullptr;
    Graphics::CurrentView = nullptr;
}

void FuzzGame::DrawEveryFrame(ISprite* sprite) {
    const int centre = CANVAS_SIZE / 2;
    for (size_t a = 0; a < sprite->Animations.size(); a++) {
        for (size_t f = 0; f < sprite->Animations[a].Frames.size(); f++) {
            Graphics::DrawSprite(sprite, (int)a, (int)f, centre, centre, false, false, 1.0f, 1.0f, 0.0f);
            Graphics::DrawSprite(sprite, (int)a, (int)f, centre, centre, true, true, 1.0f, 1.0f, 0.0f);
        }
    }
}
