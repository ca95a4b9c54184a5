#include "Prelude.h"

#include "render/View.h"

#include <SDL2/SDL.h>
#include <string.h>

#include "core/math/Math.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/Texture.h"

ViewTableState ViewTable::State;

View (&ViewTable::Views)[MAX_SCENE_VIEWS] = State.Views;
int& ViewTable::Current = State.Current;

void ViewTable::ResetState() {
    State = ViewTableState();
}

View* ViewTable::Addressed() {
    return Current >= 0 && Current < MAX_SCENE_VIEWS ? &Views[Current] : nullptr;
}

void View::SetSize(float width, float height) {
    Width = width;
    Height = height;
    Stride = Math::CeilPOT(Math::ToInt32(width));
    if (UseStencil)
        ReallocStencil();
}

namespace {

// Whole pixels: a fractional height must not make the target differ from
// itself on every frame. A size past the int range, or NaN, makes no target.
void TargetSize(const View& view, int& width, int& height) {
    width = view.Software ? view.Stride : Math::ToInt32(view.Width);
    height = Math::ToInt32(view.Height);
}

}  // namespace

// Targets are made when a view is first drawn, or its target first asked
// for, rather than at scene start: eight window-sized textures cost
// start-up time, and most games draw one view. The hardware renderer makes
// it even while a software view is drawn. A first target is made
// unfiltered, as at scene start, without touching the filtering the game
// may have chosen since; a remade one leaves filtering off.
bool View::PrepareDrawTarget() {
    int width, height;
    TargetSize(*this, width, height);
    if (!UseDrawTarget || width <= 0 || height <= 0)
        return false;
    if (DrawTarget && DrawTarget->Width == (uint32_t)width && DrawTarget->Height == (uint32_t)height)
        return false;
    bool first = DrawTarget == nullptr;
    bool interpolate = Graphics::TextureInterpolate;
    GraphicsFunctions* functions = Graphics::GfxFunctions;
    Graphics::GfxFunctions = &Graphics::Internal;
    Graphics::DisposeTexture(DrawTarget);
    Graphics::SetTextureInterpolation(false);
    DrawTarget = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, (uint32_t)width,
                                         (uint32_t)height);
    Graphics::GfxFunctions = functions;
    if (first)
        Graphics::SetTextureInterpolation(interpolate);
    // The stencil follows the new target, not the one it was sized for.
    if (UseStencil)
        ReallocStencil();
    return true;
}

void View::SetStencilEnabled(bool enabled) {
    UseStencil = enabled;
    if (enabled)
        ReallocStencil();
}

void View::ReallocStencil() {
    if (!DrawTarget)
        return;
    size_t needed = (size_t)DrawTarget->Width * DrawTarget->Height;
    if (needed == 0 || (StencilBuffer && StencilBufferSize >= needed))
        return;
    uint8_t* buffer = (uint8_t*)Memory::Realloc(StencilBuffer, needed);
    if (!buffer)
        return;
    StencilBuffer = buffer;
    StencilBufferSize = (uint32_t)needed;
    memset(StencilBuffer, 0, needed);
}

void View::ClearStencil() {
    if (StencilBuffer)
        memset(StencilBuffer, 0, StencilBufferSize);
}

void View::DeleteStencil() {
    Memory::Free(StencilBuffer);
    StencilBuffer = nullptr;
    StencilBufferSize = 0;
}
