// The SDL2 renderer's creation, clearing and presenting, and its entries in
// the renderer table.
#include "Prelude.h"

#include "render/sdl2/SDL2Renderer.h"

#include <cstdlib>

#include "core/Host.h"
#include "core/Log.h"
#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/sdl2/SDL2RendererInternal.h"

SDL_Renderer* SDL2Renderer::Renderer = nullptr;
std::vector<Texture*> SDL2Renderer::TextureList;
float SDL2Renderer::RenderScale = 1.0f;

namespace {

// A high-density output is drawn at a whole multiple of the window size.
// While a texture is the target SDL reports its size instead, which says
// nothing of the window.
void TakeRenderScale() {
    if (SDL_GetRenderTarget(SDL2Renderer::Renderer))
        return;
    int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GetRendererOutputSize(SDL2Renderer::Renderer, &outputWidth, &outputHeight);
    SDL_GetWindowSize(Host::Window, &windowWidth, &windowHeight);
    SDL2Renderer::RenderScale = 1.0f;
    if (windowHeight > 0 && outputHeight > windowHeight)
        SDL2Renderer::RenderScale = (float)(outputHeight / windowHeight);
}

// Without an accelerated renderer (a headless machine, SDL's dummy video
// driver) nothing could be drawn: the engine stops rather than run blind.
void SDL2_Init() {
    Log::Print(LOG_INFO, "Renderer: SDL2");
    uint32_t flags = SDL_RENDERER_ACCELERATED | (Graphics::VsyncEnabled ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL2Renderer::Renderer = SDL_CreateRenderer(Host::Window, -1, flags);
    if (!SDL2Renderer::Renderer) {
        Log::Print(LOG_ERROR, "Could not create SDL2 renderer: %s", SDL_GetError());
        Host::FatalExitNow();
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(SDL2Renderer::Renderer, &info) == 0) {
        Graphics::MaxTextureWidth = info.max_texture_width;
        Graphics::MaxTextureHeight = info.max_texture_height;
    }
    Graphics::SupportsBatching = false;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    SDL2Renderer::TextureList.clear();
    SDL2_SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_SRC_ALPHA,
                      BlendFactor_INV_SRC_ALPHA);
    TakeRenderScale();
}

uint32_t SDL2_GetWindowFlags() {
    return 0;
}

void SDL2_SetVSync(bool enabled) {
    Graphics::VsyncEnabled = enabled;
    SDL_RenderSetVSync(SDL2Renderer::Renderer, enabled ? 1 : 0);
}

void SDL2_Dispose() {
    if (SDL2Renderer::Renderer)
        SDL_DestroyRenderer(SDL2Renderer::Renderer);
    SDL2Renderer::Renderer = nullptr;
    SDL2Renderer::TextureList.clear();
}

// Cleared to transparent black as under OpenGL, whatever the draw colour:
// a view's draw target must start empty, not in the last blend colour.
void SDL2_Clear() {
    uint8_t r, g, b, a;
    SDL_GetRenderDrawColor(SDL2Renderer::Renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(SDL2Renderer::Renderer, 0, 0, 0, 0);
    SDL_RenderClear(SDL2Renderer::Renderer);
    SDL_SetRenderDrawColor(SDL2Renderer::Renderer, r, g, b, a);
    TakeRenderScale();
}

void SDL2_Present() {
    SDL_RenderPresent(SDL2Renderer::Renderer);
}

void SDL2_UpdateWindowSize(int, int) {
    SDL2_UpdateViewport();
}

void SDL2_MakeFrameBufferID(ISprite* sprite) {
    if (sprite)
        sprite->ID = 0;
}

// Planar video is accepted and not shown. Locking, shaders, tinting and
// 3D projection the renderer lacks: those slots keep their defaults.
int SDL2_UpdateTextureYUV(Texture*, SDL_Rect*, void*, int, void*, int, void*, int) {
    return 0;
}

void FillTextureSlots(GraphicsFunctions& gfx) {
    gfx.CreateTexture = SDL2_CreateTexture;
    gfx.UpdateTexture = SDL2_UpdateTexture;
    gfx.UpdateTextureYUV = SDL2_UpdateTextureYUV;
    gfx.SetTexturePalette = SDL2_SetTexturePalette;
    gfx.DisposeTexture = SDL2_DisposeTexture;
    gfx.UpdateGlobalPalette = SDL2_UpdateGlobalPalette;
}

void FillStateSlots(GraphicsFunctions& gfx) {
    gfx.UpdateViewport = SDL2_UpdateViewport;
    gfx.UpdateClipRect = SDL2_UpdateClipRect;
    gfx.UpdateOrtho = SDL2_UpdateOrtho;
    gfx.MakePerspectiveMatrix = SDL2_MakePerspectiveMatrix;
    gfx.SetBlendColor = SDL2_SetBlendColor;
    gfx.SetBlendMode = SDL2_SetBlendMode;
    gfx.SetLineWidth = SDL2_SetLineWidth;
}

void FillDrawingSlots(GraphicsFunctions& gfx) {
    gfx.StrokeLine = SDL2_StrokeLine;
    gfx.StrokeCircle = SDL2_StrokeCircle;
    gfx.StrokeEllipse = SDL2_StrokeEllipse;
    gfx.StrokeRectangle = SDL2_StrokeRectangle;
    gfx.FillCircle = SDL2_FillCircle;
    gfx.FillEllipse = SDL2_FillEllipse;
    gfx.FillTriangle = SDL2_FillTriangle;
    gfx.FillRectangle = SDL2_FillRectangle;
    gfx.DrawTexture = SDL2_DrawTexture;
    gfx.DrawSprite = SDL2_DrawSprite;
    gfx.DrawSpritePart = SDL2_DrawSpritePart;
    gfx.MakeFrameBufferID = SDL2_MakeFrameBufferID;
}

}  // namespace

void SDL2Renderer::ResetState() {
    Renderer = nullptr;
    TextureList.clear();
    RenderScale = 1.0f;
}

void SDL2Renderer::SetGraphicsFunctions() {
    Graphics::Renderer = "sdl2";
    Graphics::PixelOffset = 0.0f;
    GraphicsFunctions& gfx = Graphics::Internal;
    gfx.Init = SDL2_Init;
    gfx.GetWindowFlags = SDL2_GetWindowFlags;
    gfx.SetVSync = SDL2_SetVSync;
    gfx.Dispose = SDL2_Dispose;
    gfx.Clear = SDL2_Clear;
    gfx.Present = SDL2_Present;
    gfx.SetRenderTarget = SDL2_SetRenderTarget;
    gfx.UpdateWindowSize = SDL2_UpdateWindowSize;
    FillTextureSlots(gfx);
    FillStateSlots(gfx);
    FillDrawingSlots(gfx);
}

void SDL2Renderer::CopyScreen(void* pixels, int width, int height) {
    SDL_Rect rect = {0, 0, width, height};
    int pitch = width * SDL_BYTESPERPIXEL(Graphics::PreferredPixelFormat);
    SDL_RenderReadPixels(Renderer, &rect, Graphics::PreferredPixelFormat, pixels, pitch);
}

void SDL2Renderer::GetMetalSize(int* width, int* height) {
    SDL_GetRendererOutputSize(Renderer, width, height);
}
