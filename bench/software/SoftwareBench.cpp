// The software renderer's fill rate in pixels per second at 848 x 480: a tile
// layer covering the whole view, and 1,000 sprites of 32 x 32 at random
// places; beside them a memcpy of a whole frame's bytes, the ceiling of any
// renderer that writes every pixel once, and the same frames through the
// OpenGL renderer on the machine's driver (Mesa's llvmpipe without a GPU;
// SDL's offscreen driver when there is no display), finished with glFinish,
// and through SDL2's own software renderer drawing into a surface, the
// renderer a game would otherwise fall back on without a GPU.
// Each case reports the pixels it covers per second (items/s).
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/Tileset.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"

namespace {

const int ViewWidth = 848;
const int ViewHeight = 480;
const int SpriteCount = 1000;
const int SpriteSize = 32;

Texture* NewTexture(int width, int height, uint32_t access = 0) {
    return Texture::New(SDL_PIXELFORMAT_ARGB8888, access, (uint32_t)width, (uint32_t)height);
}

void FreeTexture(Texture* texture) {
    texture->Dispose();
    Memory::Free(texture);
}

// The software renderer drawing one 848 x 480 view into its draw target,
// whose rows are the view's stride (1024) long, as the scene makes it.
struct SoftwareFrame {
    View FrameView;
    Texture* Target;

    SoftwareFrame() {
        // The draw state Graphics::Init sets, without a window.
        Matrix4x4::Identity(&Graphics::MatrixStack[0]);
        Graphics::ModelViewMatrix = &Graphics::MatrixStack[0];
        Graphics::MatrixStackID = 1;
        Graphics::Reset();
        SoftwareRenderer::SetGraphicsFunctions();
        FrameView.SetSize((float)ViewWidth, (float)ViewHeight);
        Target = NewTexture(FrameView.Stride, ViewHeight, TEXTURE_ACCESS_TARGET);
        Graphics::CurrentRenderTarget = Target;
        Graphics::CurrentView = &FrameView;
        Graphics::SoftwareStart();
    }
    ~SoftwareFrame() {
        Graphics::GfxFunctions = &Graphics::Internal;
        Graphics::CurrentRenderTarget = nullptr;
        Graphics::CurrentView = nullptr;
        FreeTexture(Target);
    }
};

// A texture of the given pixels: in memory for the software renderer, made
// through the active renderer (and uploaded) for OpenGL.
Texture* SheetTexture(int width, int height, const std::vector<uint32_t>& pixels, bool hardware) {
    if (hardware)
        return Graphics::CreateTextureFromPixels((uint32_t)width, (uint32_t)height, (void*)pixels.data(),
                                                 width * 4);
    Texture* texture = NewTexture(width, height);
    memcpy(texture->Pixels, pixels.data(), pixels.size() * 4);
    return texture;
}

// A sheet of 16 tiles of 16 x 16 with every texel opaque but one tile in
// four a quarter transparent, as scenery is.
struct TileScene {
    std::unique_ptr<ISprite> Sheet;
    Texture* Pixels;
    bool Hardware;
    SceneLayer Layer;

    explicit TileScene(bool hardware) : Hardware(hardware), Layer(64, 32) {
        std::vector<uint32_t> pixels(256 * 16);
        std::mt19937 random(3);
        for (uint32_t i = 0; i < 256 * 16; i++) {
            bool hole = (i % 256) / 16 % 4 == 3 && (random() & 3) == 0;
            pixels[i] = hole ? 0 : 0xFF000000u | (random() & 0xFFFFFF);
        }
        Pixels = SheetTexture(256, 16, pixels, hardware);
        Sheet.reset(new ISprite());
        Sheet->Spritesheets.push_back(Pixels);
        Sheet->AddAnimation("tiles", 0, 0);
        for (int t = 0; t < 16; t++) {
            Sheet->AddFrame(0, 0, t * 16, 0, 16, 16, 0, 0, t, 0);
            Scene::TileSpriteInfos.push_back({Sheet.get(), 0, t, 0});
        }
        Graphics::MakeFrameBufferID(Sheet.get());
        Scene::Tilesets.resize(1);
        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::EmptyTile = 0x3FF;
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 64; c++)
                Layer.Tiles[c + (r << Layer.WidthShift)] = (uint32_t)(random() % 16) | (random() & 0xC0000000u);
        Layer.Flags = 6;
        Layer.ScrollInfoCount = 1;
        Layer.ScrollInfos = (ScrollInfo*)Memory::Calloc(1, sizeof(ScrollInfo));
        Layer.ScrollInfos[0].Relative = 256;
    }
    ~TileScene() {
        Graphics::DeleteFrameBufferID(Sheet.get());
        Layer.Dispose();
        Scene::TileSpriteInfos.clear();
        Scene::Tilesets.clear();
        if (Hardware)
            Graphics::DisposeTexture(Pixels);
        else
            FreeTexture(Pixels);
    }
};

// 1,000 places for a 32 x 32 sprite, one pixel in eleven clear.
struct SpriteScene {
    ISprite Sprite;
    Texture* Sheet;
    bool Hardware;
    std::vector<int> Xs, Ys;

    explicit SpriteScene(bool hardware) : Hardware(hardware) {
        std::mt19937 random(5);
        std::vector<uint32_t> pixels(SpriteSize * SpriteSize);
        for (int i = 0; i < SpriteSize * SpriteSize; i++)
            pixels[i] = (i % SpriteSize + i / SpriteSize) % 11 == 0 ? 0 : 0xFF000000u | (random() & 0xFFFFFF);
        Sheet = SheetTexture(SpriteSize, SpriteSize, pixels, hardware);
        Sprite.Spritesheets.push_back(Sheet);
        Sprite.AddAnimation("sprite", 0, 0);
        Sprite.AddFrame(0, 0, 0, 0, SpriteSize, SpriteSize, 0, 0, 0, 0);
        Graphics::MakeFrameBufferID(&Sprite);
        for (int i = 0; i < SpriteCount; i++) {
            Xs.push_back((int)(random() % (ViewWidth - SpriteSize)));
            Ys.push_back((int)(random() % (ViewHeight - SpriteSize)));
        }
    }
    ~SpriteScene() {
        Graphics::DeleteFrameBufferID(&Sprite);
        Sprite.Spritesheets.clear();
        if (Hardware)
            Graphics::DisposeTexture(Sheet);
        else
            FreeTexture(Sheet);
    }
    void Draw() {
        for (int i = 0; i < SpriteCount; i++)
            Graphics::DrawSprite(&Sprite, 0, 0, Xs[i], Ys[i], i & 1, false, 1, 1, 0);
    }
};

// The OpenGL renderer on a hidden window, drawing into an 848 x 480 render
// target for a view at the origin.
struct GLFrame {
    View& FrameView = Scene::Views[0];
    Texture* Target = nullptr;
    bool Ready = false;

    GLFrame() {
        if (!SDL_getenv("DISPLAY"))
            SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        Graphics::ChooseBackend();
        Application::Window =
            SDL_CreateWindow("", 0, 0, ViewWidth, ViewHeight, SDL_WINDOW_HIDDEN | Graphics::GetWindowFlags());
        if (!Application::Window)
            return;
        Graphics::VsyncEnabled = false;
        Graphics::Init();
        FrameView.SetSize((float)ViewWidth, (float)ViewHeight);
        FrameView.ProjectionMatrix = Matrix4x4::Create();
        FrameView.BaseProjectionMatrix = Matrix4x4::Create();
        Graphics::CurrentView = &FrameView;
        Target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, ViewWidth, ViewHeight);
        Graphics::SetRenderTarget(Target);
        Graphics::UpdateOrtho((float)ViewWidth, (float)ViewHeight);
        Ready = Target != nullptr;
    }
    ~GLFrame() {
        if (Application::Window) {
            Graphics::SetRenderTarget(nullptr);
            Graphics::Dispose();
            SDL_DestroyWindow(Application::Window);
            Application::Window = nullptr;
        }
        delete FrameView.ProjectionMatrix;
        delete FrameView.BaseProjectionMatrix;
        FrameView.ProjectionMatrix = FrameView.BaseProjectionMatrix = nullptr;
        Graphics::CurrentView = nullptr;
        SDL_Quit();
    }
};

// SDL2's software renderer drawing into an 848 x 480 surface, with the same
// tiles and sprite as textures of its own.
struct SDLSoftwareFrame {
    SDL_Surface* Surface;
    SDL_Renderer* Renderer;

    SDLSoftwareFrame() {
        Surface = SDL_CreateRGBSurfaceWithFormat(0, ViewWidth, ViewHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        Renderer = Surface ? SDL_CreateSoftwareRenderer(Surface) : nullptr;
    }
    ~SDLSoftwareFrame() {
        if (Renderer)
            SDL_DestroyRenderer(Renderer);
        if (Surface)
            SDL_FreeSurface(Surface);
    }
    SDL_Texture* MakeTexture(const Texture* pixels) {
        SDL_Texture* texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                 (int)pixels->Width, (int)pixels->Height);
        SDL_UpdateTexture(texture, nullptr, pixels->Pixels, (int)pixels->Width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    }
};

// A copy as a game on SDL2's renderer makes it: the plain copy unless
// flipped, as SDL's flipping path is a slower one.
void CopyFlipped(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to,
                 int flip) {
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopy(renderer, texture, from, to);
    else
        SDL_RenderCopyEx(renderer, texture, from, to, 0.0, nullptr, (SDL_RendererFlip)flip);
}

// The flips of a tile as SDL takes them.
int TileFlip(uint32_t tile) {
    return (tile & TILE_FLIPX_MASK ? SDL_FLIP_HORIZONTAL : 0) | (tile & TILE_FLIPY_MASK ? SDL_FLIP_VERTICAL : 0);
}

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(ViewWidth * ViewHeight, 0xFF336699), to(ViewWidth * ViewHeight);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ViewWidth * ViewHeight);
}

void TileLayer(benchmark::State& state) {
    SoftwareFrame frame;
    TileScene scene(false);
    int step = 0;
    for (auto _ : state) {
        // A camera that moves, so every sub-tile offset is drawn.
        frame.FrameView.X = (float)(step % 997);
        frame.FrameView.Y = (float)(step % 331);
        step += 7;
        SoftwareRenderer::DrawSceneLayer(&scene.Layer, &frame.FrameView, 0, false);
    }
    state.SetItemsProcessed(state.iterations() * ViewWidth * ViewHeight);
}

void Sprites(benchmark::State& state, bool blended) {
    SoftwareFrame frame;
    SpriteScene scene(false);
    Graphics::TextureBlend = blended;
    Graphics::SetBlendColor(1, 1, 1, blended ? 0.5f : 1.0f);
    for (auto _ : state)
        scene.Draw();
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSize * SpriteSize);
    Graphics::TextureBlend = false;
}

void OpenGLTileLayer(benchmark::State& state) {
    GLFrame frame;
    if (!frame.Ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    TileScene scene(true);
    int step = 0;
    for (auto _ : state) {
        frame.FrameView.X = (float)(step % 997);
        frame.FrameView.Y = (float)(step % 331);
        step += 7;
        Graphics::DrawSceneLayer(&scene.Layer, &frame.FrameView, 0, false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * ViewWidth * ViewHeight);
}

void OpenGLSprites(benchmark::State& state, bool blended) {
    GLFrame frame;
    if (!frame.Ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    SpriteScene scene(true);
    Graphics::TextureBlend = blended;
    Graphics::SetBlendColor(1, 1, 1, blended ? 0.5f : 1.0f);
    for (auto _ : state) {
        scene.Draw();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSize * SpriteSize);
    Graphics::TextureBlend = false;
}

// The tile layer as a game on SDL2's renderer draws it: every tile in view
// copied from the sheet, flipped as its bits say.
void SDLSoftwareTileLayer(benchmark::State& state) {
    SDLSoftwareFrame frame;
    if (!frame.Renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    TileScene scene(false);
    SDL_Texture* sheet = frame.MakeTexture(scene.Pixels);
    SceneLayer& layer = scene.Layer;
    int step = 0;
    for (auto _ : state) {
        int cameraX = step % 997, cameraY = step % 331;
        step += 7;
        for (int y = -(cameraY % 16); y < ViewHeight; y += 16) {
            int row = ((cameraY + y) / 16) % layer.Height;
            for (int x = -(cameraX % 16); x < ViewWidth; x += 16) {
                int column = ((cameraX + x) / 16) % layer.Width;
                uint32_t tile = layer.Tiles[column + (row << layer.WidthShift)];
                SDL_Rect from = {(int)(tile & 0xF) * 16, 0, 16, 16};
                SDL_Rect to = {x, y, 16, 16};
                CopyFlipped(frame.Renderer, sheet, &from, &to, TileFlip(tile));
            }
        }
    }
    SDL_DestroyTexture(sheet);
    state.SetItemsProcessed(state.iterations() * ViewWidth * ViewHeight);
}

void SDLSoftwareSprites(benchmark::State& state, bool blended) {
    SDLSoftwareFrame frame;
    if (!frame.Renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SpriteScene scene(false);
    SDL_Texture* sheet = frame.MakeTexture(scene.Sheet);
    SDL_SetTextureAlphaMod(sheet, blended ? 128 : 255);
    for (auto _ : state) {
        for (int i = 0; i < SpriteCount; i++) {
            SDL_Rect to = {scene.Xs[i], scene.Ys[i], SpriteSize, SpriteSize};
            CopyFlipped(frame.Renderer, sheet, nullptr, &to, i & 1 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
    }
    SDL_DestroyTexture(sheet);
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSize * SpriteSize);
}

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites, Opaque, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites, HalfOpacity, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenGLTileLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenGLSprites, Opaque, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenGLSprites, HalfOpacity, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(SDLSoftwareTileLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SDLSoftwareSprites, Opaque, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SDLSoftwareSprites, HalfOpacity, true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
