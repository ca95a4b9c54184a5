// Frames a second of one 2D drawing workload on the OpenGL renderer, drawn
// by the script events of draw.qsl through the Draw natives, as a game's
// Render events draw: shapes with alpha, text in a sprite font, sprites
// of one 32 x 32 image at random places in an 800 x 600 window, or those
// sprites each with shapes over it. Each frame
// is cleared, drawn by one call of the workload's event and presented;
// frames are not paced and vsync is off. love/main.lua measures LOVE the
// same way; run.sh runs both in turn.
//
//   bench_draw WORKLOAD [COUNT]
// run where Resources holds Sprites/sprite.png, Sprites/font.png (made by
// make_font.py) and draw.qsl compiled by qslc as init.qsl. WORKLOAD is one
// of fills, outlines, ellipses, triangles, text, sprites and mixed; COUNT
// is the number of sprites.
#include "Prelude.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/View.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"
#include "script/Types.h"

#include "../support/BenchWindow.h"

namespace {

const int Width = 800, Height = 600;
const int WarmUpFrames = 10, LeastFrames = 10;
const double LeastSeconds = 2.0;

// The font sheet's layout (make_font.py): 8 x 16 cells of the characters
// 32 to 126, each after a one-pixel separator column.
const int GlyphWidth = 8, GlyphHeight = 16, FirstGlyph = 32, LastGlyph = 126;

struct Workload {
    const char* Name;
    const char* Event;
};

const Workload Workloads[] = {
    {"fills", "DrawFills"},       {"outlines", "DrawOutlines"},
    {"ellipses", "DrawEllipses"}, {"triangles", "DrawTrianglesAndLines"},
    {"text", "DrawText"},         {"sprites", "DrawSprites"},
    {"mixed", "DrawMixed"},
};

const Workload* FindWorkload(const char* name) {
    for (const Workload& workload : Workloads) {
        if (strcmp(workload.Name, name) == 0)
            return &workload;
    }
    return nullptr;
}

bool StartWindow() {
    if (!OpenBenchWindow(Width, Height))
        return false;
    Application::WindowWidth = Width;
    Application::WindowHeight = Height;
    View& view = Scene::Views[0];
    view.Width = view.OutputWidth = (float)Width;
    view.Height = view.OutputHeight = (float)Height;
    view.ProjectionMatrix = Matrix4x4::Create();
    view.BaseProjectionMatrix = Matrix4x4::Create();
    Scene::ViewCurrent = 0;
    Graphics::UpdateOrthoFlipped(Width, Height);
    return true;
}

void StartScripts() {
    Log::LogLevel = LOG_ERROR;
    ResourceManager::Init(nullptr);
    GarbageCollector::Init();
    ScriptManager::Init();
    ScriptManager::ResetStack();
    ScriptManager::LinkStandardLibrary();
    SourceFileMap::CheckForUpdate();
}

void AddSprite(ISprite* sprite, const char* name) {
    ResourceType* entry = new ResourceType;
    entry->Filename = name;
    entry->AsSprite = sprite;
    Scene::SpriteList.push_back(entry);
}

ISprite* LoadSprite() {
    ISprite* sprite = new ISprite();
    sprite->AddAnimation("Sprite", 0, 0, 1);
    sprite->AddFrame(0, 1, 0, 0, 32, 32, 0, 0, 0, 0);
    if (!sprite->AddSpriteSheet("Sprites/sprite.png"))
        return nullptr;
    sprite->RefreshGraphicsID();
    return sprite;
}

// A sprite font: one frame per character code 0 to 127, its ID the
// advance; the codes without a glyph show the space.
ISprite* LoadFont() {
    ISprite* font = new ISprite();
    font->AddAnimation("Font", 0, GlyphHeight, 128);
    for (int code = 0; code < 128; code++) {
        int glyph = code < FirstGlyph || code > LastGlyph ? 0 : code - FirstGlyph;
        font->AddFrame(0, 1, 1 + glyph * (GlyphWidth + 1), 0, GlyphWidth, GlyphHeight, 0, 0, GlyphWidth, 0);
    }
    if (!font->AddSpriteSheet("Sprites/font.png"))
        return nullptr;
    font->RefreshGraphicsID();
    return font;
}

void DrawFrame(const char* event) {
    Graphics::Clear();
    ScriptManager::CallFunction(event);
    Graphics::Present();
    SDL_PumpEvents();
}

double FramesPerSecond(const char* event) {
    for (int i = 0; i < WarmUpFrames; i++)
        DrawFrame(event);
    auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> spent{0};
    int frames = 0;
    do {
        DrawFrame(event);
        frames++;
        spent = std::chrono::steady_clock::now() - start;
    } while (frames < LeastFrames || spent.count() < LeastSeconds);
    return frames / spent.count();
}

}  // namespace

int main(int argc, char** argv) {
    const Workload* workload = argc >= 2 ? FindWorkload(argv[1]) : nullptr;
    if (!workload || !StartWindow()) {
        fprintf(stderr, "usage: bench_draw fills|outlines|ellipses|triangles|text|sprites|mixed [COUNT]\n");
        return 1;
    }
    StartScripts();
    ISprite* sprite = LoadSprite();
    ISprite* font = LoadFont();
    if (!sprite || !font) {
        fprintf(stderr, "bench_draw: cannot load Resources/Sprites/sprite.png and font.png\n");
        return 1;
    }
    AddSprite(sprite, "sprite");
    AddSprite(font, "font");
    ScriptManager::Globals->Put("Count", IntegerVal(argc >= 3 ? atoi(argv[2]) : 0));
    if (!ScriptManager::LoadScript("init.qsl") || !ScriptManager::Globals->Exists(workload->Event)) {
        fprintf(stderr, "bench_draw: cannot run Resources/Objects compiled from draw.qsl\n");
        return 1;
    }
    printf("frames/s: %.2f\n", FramesPerSecond(workload->Event));
    return 0;
}
