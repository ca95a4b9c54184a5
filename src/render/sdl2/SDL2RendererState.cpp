// The SDL2 renderer's viewport, clip, projections and blending.
#include "Prelude.h"

#include <algorithm>

#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/sdl2/SDL2RendererInternal.h"
#include "render/View.h"

namespace {

SDL_BlendMode s_BlendMode = SDL_BLENDMODE_BLEND;

// BlendFactor f is SDL's factor f + 1; unknown values count as ZERO.
SDL_BlendFactor FactorOf(int factor) {
    if (factor < BlendFactor_ZERO || factor > BlendFactor_INV_DST_ALPHA)
        factor = BlendFactor_ZERO;
    return (SDL_BlendFactor)(factor + 1);
}

SDL_BlendMode FallbackBlendMode() {
    if (Graphics::BlendMode == BlendMode_NORMAL)
        return SDL_BLENDMODE_BLEND;
    return Graphics::BlendMode == BlendMode_ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_NONE;
}

}  // namespace

// ==== viewport and clip ======================================================

// A render target is drawn at its own size; only the window's output may
// be denser than its size.
void SDL2_UpdateViewport() {
    const Viewport& viewport = Graphics::CurrentViewport;
    float scale = Graphics::CurrentRenderTarget ? 1.0f : SDL2Renderer::RenderScale;
    SDL_Rect rect = {(int)(viewport.X * scale), (int)(viewport.Y * scale), (int)(viewport.Width * scale),
                     (int)(viewport.Height * scale)};
    SDL_RenderSetViewport(SDL2Renderer::Renderer, &rect);
}

void SDL2_UpdateClipRect() {
    const ClipArea& clip = Graphics::CurrentClip;
    if (!clip.Enabled) {
        SDL_RenderSetClipRect(SDL2Renderer::Renderer, nullptr);
        return;
    }
    // Scripts set the clip: sides convert as the natives convert them, and
    // a negative size is an empty clip.
    SDL_Rect rect = {Math::ToInt32(clip.X), Math::ToInt32(clip.Y), std::max(Math::ToInt32(clip.Width), 0),
                     std::max(Math::ToInt32(clip.Height), 0)};
    SDL_RenderSetClipRect(SDL2Renderer::Renderer, &rect);
}

// ==== projections ============================================================

// The draws read the view's projection, as the OpenGL renderer's do.
void SDL2_UpdateOrtho(float left, float top, float right, float bottom) {
    Graphics::SetViewOrtho(left, top, right, bottom);
}

void SDL2_MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    Matrix4x4::Perspective(out, fov, aspect, nearPlane, farPlane);
}

Matrix4x4* SDL2_CurrentProjection() {
    View* view = Graphics::ProjectionView();
    return view ? view->ProjectionMatrix : nullptr;
}

// ==== blending ===============================================================

void SDL2_SetBlendColor(float r, float g, float b, float a) {
    SDL_SetRenderDrawColor(SDL2Renderer::Renderer, (uint8_t)((int)(r * 255) & 0xFF),
                           (uint8_t)((int)(g * 255) & 0xFF), (uint8_t)((int)(b * 255) & 0xFF),
                           (uint8_t)((int)(a * 255) & 0xFF));
}

void SDL2_SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    s_BlendMode = SDL2Renderer::GetCustomBlendMode(srcColor, dstColor, srcAlpha, dstAlpha);
    if (SDL_SetRenderDrawBlendMode(SDL2Renderer::Renderer, s_BlendMode) != 0) {
        s_BlendMode = FallbackBlendMode();
        SDL_SetRenderDrawBlendMode(SDL2Renderer::Renderer, s_BlendMode);
    }
}

SDL_BlendMode SDL2_CurrentBlendMode() {
    return s_BlendMode;
}

SDL_BlendMode SDL2Renderer::GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    return SDL_ComposeCustomBlendMode(FactorOf(srcColor), FactorOf(dstColor), SDL_BLENDOPERATION_ADD,
                                      FactorOf(srcAlpha), FactorOf(dstAlpha), SDL_BLENDOPERATION_ADD);
}
