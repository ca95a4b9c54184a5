// The most sprites the OpenGL renderer draws per frame at 60 frames a
// second: one 32 x 32 sprite from one sheet at random places in an 800 x 600
// window, drawn through Graphics::DrawSprite as the scene's entities draw
// theirs, each frame cleared and presented. Frames are not paced and vsync
// is off; a frame's time is its share of the wall time of a run of frames.
// love/main.lua measures LOVE the same way.
//
//   bench_sprites SHEET   (SHEET relative to ./Resources, e.g. Sprites/sprite.png)
#include "Prelude.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/View.h"
#include "scene/Scene.h"

#include "../support/BenchWindow.h"

namespace {

const int Width = 800, Height = 600;
const double FrameBudgetMs = 1000.0 / 60.0;
const int WarmUpFrames = 10, MeasuredFrames = 60;

struct Position {
    int X, Y;
};

// The classic 15-bit generator, seeded the same way every run.
uint32_t s_Seed = 1;
int Random(int limit) {
    s_Seed = s_Seed * 214013 + 2531011;
    return (int)((s_Seed >> 16 & 0x7FFF) % (uint32_t)limit);
}

void DrawFrame(ISprite* sprite, const std::vector<Position>& positions, int count) {
    Graphics::Clear();
    for (int i = 0; i < count; i++)
        Graphics::DrawSprite(sprite, 0, 0, positions[i].X, positions[i].Y, false, false, 1, 1, 0);
    Graphics::Present();
    SDL_PumpEvents();
}

double FrameMs(ISprite* sprite, std::vector<Position>& positions, int count) {
    while ((int)positions.size() < count)
        positions.push_back({Random(Width - 32), Random(Height - 32)});
    for (int i = 0; i < WarmUpFrames; i++)
        DrawFrame(sprite, positions, count);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < MeasuredFrames; i++)
        DrawFrame(sprite, positions, count);
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / MeasuredFrames;
}

// Doubles the count until a frame takes too long, then halves the gap
// until it is under 2 % of the count.
int MostSpritesAt60(ISprite* sprite) {
    std::vector<Position> positions;
    int fits = 0, fails = 256;
    while (FrameMs(sprite, positions, fails) <= FrameBudgetMs) {
        fits = fails;
        fails *= 2;
    }
    while (fails - fits > fits / 50 + 1) {
        int middle = (fits + fails) / 2;
        if (FrameMs(sprite, positions, middle) <= FrameBudgetMs)
            fits = middle;
        else
            fails = middle;
    }
    return fits;
}

bool Start() {
    if (!OpenBenchWindow(Width, Height))
        return false;
    ResourceManager::Init(nullptr);
    View& view = Scene::Views[0];
    view.ProjectionMatrix = Matrix4x4::Create();
    view.BaseProjectionMatrix = Matrix4x4::Create();
    Scene::ViewCurrent = 0;
    Graphics::UpdateOrthoFlipped(Width, Height);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !Start()) {
        fprintf(stderr, "usage: bench_sprites SHEET (run where Resources/SHEET exists)\n");
        return 1;
    }
    ISprite* sprite = new ISprite();
    sprite->AddAnimation("Sprite", 0, 0, 1);
    sprite->AddFrame(0, 1, 0, 0, 32, 32, 0, 0, 0, 0);
    if (!sprite->AddSpriteSheet(argv[1])) {
        fprintf(stderr, "bench_sprites: cannot load %s\n", argv[1]);
        return 1;
    }
    sprite->RefreshGraphicsID();
    printf("sprites at 60 fps: %d\n", MostSpritesAt60(sprite));
    delete sprite;
    return 0;
}
