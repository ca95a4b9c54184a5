/*
 * Keeps a view's size and an optional byte-per-pixel stencil buffer sized from its draw target
 * rather than from Width and Height. Turning the stencil on or resizing while it is on reallocates
 * the buffer, and DeleteStencil releases it.
 */
#include "Prelude.h"

#include "scene/View.h"

#include <string.h>

#include "core/math/Math.h"
#include "core/Memory.h"
#include "render/Texture.h"

void View::SetSize(float width, float height) {
    Width = width;
    Height = height;
    Stride = Math::CeilPOT((int)width);
    if (UseStencil)
        ReallocStencil();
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
    // The buffer only grows: a smaller target keeps the larger buffer, and an existing big enough
    // buffer keeps its contents.
    if (needed == 0 || (StencilBuffer && StencilBufferSize >= needed))
        return;
    uint8_t* buffer = (uint8_t*)Memory::Realloc(StencilBuffer, needed);
    // On a failed reallocation the old buffer and its size stay as they were.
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
