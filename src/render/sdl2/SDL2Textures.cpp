// The SDL2 renderer's textures and render targets. SDL has no paletted
// textures, so a paletted texture's indices are turned into colours on
// every upload, and uploaded again whenever its palette changes.
#include "Prelude.h"

#include <vector>

#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/sdl2/SDL2RendererInternal.h"
#include "render/Texture.h"

namespace {

// The first free slot of the list, else a new one at its end.
uint32_t FindTextureID() {
    std::vector<Texture*>& list = SDL2Renderer::TextureList;
    for (size_t i = 0; i < list.size(); i++) {
        if (!list[i])
            return (uint32_t)i;
    }
    list.push_back(nullptr);
    return (uint32_t)(list.size() - 1);
}

SDL_Texture* MakeHandle(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    SDL_Texture* handle = SDL_CreateTexture(SDL2Renderer::Renderer, format, (int)access, (int)width, (int)height);
    if (!handle) {
        Log::Print(LOG_ERROR, "Could not create SDL2 texture: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, Graphics::TextureInterpolate ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return handle;
}

// The colours a paletted texture's indices stand for: the global palette
// while palettes are on (as the other renderers draw them), else the
// texture's own.
const uint32_t* PaletteOf(const Texture* texture, uint32_t* count) {
    if (Graphics::UsePalettes) {
        *count = GRAPHICS_PALETTE_SIZE;
        return Graphics::PaletteColors[0];
    }
    *count = texture->NumPaletteColors;
    return texture->PaletteColors;
}

// Index 0 and indices the palette does not hold are transparent.
int UploadPaletted(Texture* texture, SDL_Texture* handle, const SDL_Rect& region, const uint8_t* pixels,
                   int pitch) {
    uint32_t count = 0;
    const uint32_t* colors = PaletteOf(texture, &count);
    std::vector<uint32_t> converted((size_t)region.w * region.h);
    for (int y = 0; y < region.h; y++) {
        const uint32_t* row = (const uint32_t*)(pixels + (size_t)y * pitch);
        uint32_t* out = converted.data() + (size_t)y * region.w;
        for (int x = 0; x < region.w; x++)
            out[x] = row[x] && row[x] < count && colors ? colors[row[x]] : 0;
    }
    return SDL_UpdateTexture(handle, &region, converted.data(), region.w * 4);
}

int UploadWhole(Texture* texture) {
    return SDL2_UpdateTexture(texture, nullptr, texture->Pixels, (int)(texture->Width * 4));
}

}  // namespace

SDL_Texture* SDL2_TextureOf(const Texture* texture) {
    SDL2_TextureData* data = texture ? (SDL2_TextureData*)texture->DriverData : nullptr;
    return data ? data->Handle : nullptr;
}

// ==== creation and disposal ==================================================

// A texture SDL cannot make is no texture at all: callers get null, never
// a texture that draws nothing.
Texture* SDL2_CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    Texture* texture = Texture::New(format, access, width, height);
    if (!texture)
        return nullptr;
    SDL2_TextureData* data =
        (SDL2_TextureData*)Memory::TrackedCalloc("Texture::DriverData", 1, sizeof(SDL2_TextureData));
    SDL_Texture* handle = data ? MakeHandle(format, access, width, height) : nullptr;
    if (!handle) {
        Memory::Free(data);
        texture->Dispose();
        Memory::Free(texture);
        return nullptr;
    }
    data->Handle = handle;
    texture->DriverData = data;
    texture->ID = FindTextureID();
    SDL2Renderer::TextureList[texture->ID] = texture;
    Graphics::TextureMap->Put(texture->ID, texture);
    return texture;
}

void SDL2_DisposeTexture(Texture* texture) {
    SDL2_TextureData* data = (SDL2_TextureData*)texture->DriverData;
    if (!data)
        return;
    std::vector<Texture*>& list = SDL2Renderer::TextureList;
    if (texture->ID < list.size() && list[texture->ID] == texture)
        list[texture->ID] = nullptr;
    // IDs are reused at once: a stale entry would name the next texture.
    if (Graphics::TextureMap && Graphics::TextureMap->Get(texture->ID) == texture)
        Graphics::TextureMap->Remove(texture->ID);
    SDL_DestroyTexture(data->Handle);
    Memory::Free(data);
    texture->DriverData = nullptr;
}

// ==== pixel updates ==========================================================

// Rows of the given pixels lie pitch bytes apart; SDL refuses a pitch of 0,
// which here means tightly packed.
int SDL2_UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch) {
    SDL_Texture* handle = SDL2_TextureOf(texture);
    if (!handle || !pixels)
        return 0;
    SDL_Rect region = rect ? *rect : SDL_Rect{0, 0, (int)texture->Width, (int)texture->Height};
    if (pitch == 0)
        pitch = region.w * 4;
    if (texture->Paletted)
        return UploadPaletted(texture, handle, region, (const uint8_t*)pixels, pitch);
    return SDL_UpdateTexture(handle, rect, pixels, pitch);
}

// The front end has attached the palette; the indices already uploaded are
// shown through it.
int SDL2_SetTexturePalette(Texture* texture, void*, unsigned) {
    if (!SDL2_TextureOf(texture) || !texture->Pixels)
        return 1;
    return UploadWhole(texture) == 0 ? 1 : 0;
}

// Paletted textures show the global palette while palettes are on, so a
// palette change reaches them by a new upload.
void SDL2_UpdateGlobalPalette() {
    if (!Graphics::UsePalettes)
        return;
    for (Texture* texture : SDL2Renderer::TextureList) {
        if (texture && texture->Paletted && texture->Pixels)
            UploadWhole(texture);
    }
}

// ==== render targets =========================================================

bool SDL2_SetRenderTarget(Texture* texture) {
    if (!texture)
        return SDL_SetRenderTarget(SDL2Renderer::Renderer, nullptr) == 0;
    SDL_Texture* handle = SDL2_TextureOf(texture);
    if (!handle || texture->Access != TEXTURE_ACCESS_TARGET) {
        Log::Print(LOG_WARN, "Cannot render to non-framebuffer texture!");
        return false;
    }
    if (SDL_SetRenderTarget(SDL2Renderer::Renderer, handle) != 0) {
        Log::Print(LOG_WARN, "Could not render to texture: %s", SDL_GetError());
        return false;
    }
    return true;
}
