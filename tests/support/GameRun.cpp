#include "support/GameRun.h"

#include <cstdint>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "support/GLTestWindow.h"

GameRun::GameRun(const std::string& map) {
    DriverAllocations driver;
    char name[] = "quern";
    std::vector<char> path(map.begin(), map.end());
    path.push_back('\0');
    char* argv[] = {name, path.data(), nullptr};
    int argc = map.empty() ? 1 : 2;
    Application::Init(argc, argv);
    Scene::Init();
    Application::LoadStartScene(argc, argv);
    Scene::Restart();
    // The window opens at the size the game asks for, as on its first frame.
    SDL_SetWindowSize(Application::Window, Application::WindowWidth, Application::WindowHeight);
    Graphics::Resize(Application::WindowWidth, Application::WindowHeight);
}

GameRun::~GameRun() {
    DriverAllocations driver;
    Scene::Dispose();
    Application::Cleanup();
}

Picture GameRun::Frame() {
    DriverAllocations driver;
    Application::RunFrame(1);
    // The window is an off-screen surface whose buffer swap keeps what was
    // drawn, so the frame just presented can still be read.
    int width = Application::WindowWidth, height = Application::WindowHeight;
    std::vector<uint32_t> pixels((size_t)width * height);
    Graphics::GfxFunctions->ReadFramebuffer(pixels.data(), width, height);
    return PictureFromGL(pixels, width, height, true);
}

void GameRun::Step() {
    DriverAllocations driver;
    Application::RunFrame(1);
}
