#include "Prelude.h"

#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "core/ColorUtils.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/ImageLoader.h"
#include "media/PNG.h"
#include "render/Graphics.h"
#include "render/Texture.h"


namespace {

size_t PixelBytes(const Texture* texture) {
    return (size_t)texture->Width * texture->Height * 4;
}

// Uploads the whole texture from its own pixels, whose rows are Width
// pixels long; true when the renderer reports success (0).
bool UploadWhole(Texture* texture) {
    return Graphics::GfxFunctions->UpdateTexture(texture, nullptr, texture->Pixels, (int)(texture->Width * 4)) == 0;
}

// The part of rect (the whole texture when null) that lies inside the
// texture; false when nothing does.
bool ClipToTexture(const Texture* texture, const SDL_Rect* rect, SDL_Rect* clipped) {
    SDL_Rect whole = {0, 0, (int)texture->Width, (int)texture->Height};
    if (!rect) {
        *clipped = whole;
        return whole.w > 0 && whole.h > 0;
    }
    return SDL_IntersectRect(rect, &whole, clipped) == SDL_TRUE;
}

// Whether the bytes at pixels lie in the texture's own pixel block, which
// then already holds them.
bool IsOwnPixels(const Texture* texture, const void* pixels) {
    const uint8_t* start = (const uint8_t*)texture->Pixels;
    const uint8_t* at = (const uint8_t*)pixels;
    return start && at >= start && at < start + PixelBytes(texture);
}

// Copies the region's rows from pixels (rows pitch bytes apart) into the
// texture's pixels.
void CopyRows(Texture* texture, const SDL_Rect& region, const uint8_t* pixels, int pitch) {
    size_t rowBytes = (size_t)region.w * 4;
    for (int row = 0; row < region.h; row++) {
        uint32_t* out = texture->Pixels + (size_t)(region.y + row) * texture->Width + region.x;
        memcpy(out, pixels + (size_t)row * pitch, rowBytes);
    }
}

// A PNG table holds only the colours it names; the other decoders fill 256.
uint32_t* TakePalette(ImageFormat* image, uint32_t* count) {
    *count = 0;
    if (!image->Paletted)
        return nullptr;
    *count = dynamic_cast<PNG*>(image) ? image->NumPaletteColors : 256;
    return image->GetPalette();
}

// A maximum of 0 is a renderer's way of naming none.
bool FitsSide(uint32_t side, int maximum) {
    return maximum <= 0 || side <= (uint32_t)maximum;
}

// Every texture a renderer holds is made through the front end, which asks
// this first, so no path hands a driver a size it does not take: some
// (llvmpipe) corrupt their own stack rather than refuse it. A texture in
// memory only is drawn by the software renderer alone, whose bound on
// render targets Texture::New keeps.
bool TextureFits(uint32_t width, uint32_t height) {
    if (Graphics::IsMemoryOnly())
        return true;
    return FitsSide(width, Graphics::MaxTextureWidth) && FitsSide(height, Graphics::MaxTextureHeight);
}

// Why a texture is not made; a picture's is named by its file.
void ReportTooLarge(const char* filename, uint32_t width, uint32_t height) {
    if (filename) {
        Log::Print(LOG_ERROR, "Image file \"%s\" of size %u x %u is larger than maximum size of %d x %d!", filename,
                   width, height, Graphics::MaxTextureWidth, Graphics::MaxTextureHeight);
    }
    else {
        Log::Print(LOG_ERROR, "Texture of size %u x %u is larger than maximum size of %d x %d!", width, height,
                   Graphics::MaxTextureWidth, Graphics::MaxTextureHeight);
    }
}

}  // namespace

// ==== the texture list =======================================================

bool Graphics::IsMemoryOnly() {
    return NoInternalTextures || IsSoftwareActive();
}

void Graphics::LinkTexture(Texture* texture) {
    texture->Prev = nullptr;
    texture->Next = TextureHead;
    if (TextureHead)
        TextureHead->Prev = texture;
    TextureHead = texture;
}

void Graphics::UnlinkTexture(Texture* texture) {
    if (!texture->Prev && texture != TextureHead)
        return;
    if (texture->Prev)
        texture->Prev->Next = texture->Next;
    else
        TextureHead = texture->Next;
    if (texture->Next)
        texture->Next->Prev = texture->Prev;
    texture->Prev = texture->Next = nullptr;
}

// ==== creation and disposal ==================================================

Texture* Graphics::CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    if (!TextureFits(width, height)) {
        ReportTooLarge(nullptr, width, height);
        return nullptr;
    }
    Texture* texture = nullptr;
    if (IsMemoryOnly())
        texture = Texture::New(format, access, width, height);
    else
        texture = GfxFunctions->CreateTexture(format, access, width, height);
    if (texture)
        LinkTexture(texture);
    return texture;
}

Texture* Graphics::CreateTextureFromPixels(uint32_t width, uint32_t height, void* pixels, int pitch) {
    Texture* texture = CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, width, height);
    if (!texture)
        return nullptr;
    if (pixels)
        UpdateTexture(texture, nullptr, pixels, pitch);
    return texture;
}

// The picture's own check comes first, so that its refusal names the file.
Texture* Graphics::CreateTextureFromImage(ImageFormat* image, const char* filename) {
    uint32_t width = image->Width, height = image->Height;
    uint32_t* pixels = image->Data;
    Memory::Track(pixels, "Texture::Data");
    uint32_t paletteCount;
    uint32_t* palette = TakePalette(image, &paletteCount);
    delete image;

    if (ImageLoader::ForceSoftwareTextures())
        NoInternalTextures = true;
    Texture* texture = nullptr;
    if (TextureFits(width, height))
        texture = CreateTextureFromPixels(width, height, pixels, (int)(width * 4));
    else
        ReportTooLarge(filename ? filename : "", width, height);
    if (texture)
        SetTexturePalette(texture, palette, paletteCount);
    else
        Memory::Free(palette);
    NoInternalTextures = false;
    Memory::Free(pixels);
    return texture;
}

PixelLayout Graphics::DecodeLayout() {
    return PixelLayout{PreferredPixelFormat, UsePalettes};
}

Texture* Graphics::CreateTextureFromSurface(SDL_Surface* surface) {
    if (!surface)
        return nullptr;
    Texture* texture =
        CreateTexture(surface->format->format, TEXTURE_ACCESS_STATIC, (uint32_t)surface->w, (uint32_t)surface->h);
    if (texture && !IsMemoryOnly())
        GfxFunctions->UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
    return texture;
}

void Graphics::DisposeTexture(Texture* texture) {
    if (!texture)
        return;
    // A renderer object is the hardware renderer's, even while a view is
    // drawn in software: skipping it would leak it and leave the texture
    // map pointing at freed memory.
    GraphicsFunctions* owner = texture->DriverData ? &Internal : GfxFunctions;
    if (owner->DisposeTexture)
        owner->DisposeTexture(texture);
    UnlinkTexture(texture);
    texture->Dispose();
    Memory::Free(texture);
}

// ==== pixel updates ==========================================================

int Graphics::LockTexture(Texture* texture, void** pixels, int* pitch) {
    if (IsMemoryOnly())
        return 1;
    return GfxFunctions->LockTexture(texture, pixels, pitch);
}

int Graphics::UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch) {
    if (!texture || !pixels)
        return -1;
    SDL_Rect region;
    if (!ClipToTexture(texture, rect, &region))
        return IsMemoryOnly() ? 1 : 0;
    // Rows are at least the rectangle's width apart; 0 means exactly that.
    int rowBytes = (rect ? rect->w : region.w) * 4;
    if (pitch == 0)
        pitch = rowBytes;
    if (pitch < rowBytes)
        return -1;
    // The part of the caller's rectangle that was cut away is skipped.
    const uint8_t* source = (const uint8_t*)pixels;
    if (rect)
        source += (size_t)(region.y - rect->y) * pitch + (size_t)(region.x - rect->x) * 4;
    if (texture->Pixels && !IsOwnPixels(texture, source))
        CopyRows(texture, region, source, pitch);
    if (IsMemoryOnly())
        return 1;
    return GfxFunctions->UpdateTexture(texture, rect ? &region : nullptr, (void*)source, pitch);
}

int Graphics::UpdateYUVTexture(Texture* texture, SDL_Rect* rect, void* y, int yPitch, void* u, int uPitch,
                               void* v, int vPitch) {
    if (!GfxFunctions->UpdateTextureYUV)
        return 0;
    if (IsMemoryOnly())
        return 1;
    return GfxFunctions->UpdateTextureYUV(texture, rect, y, yPitch, u, uPitch, v, vPitch);
}

void Graphics::UnlockTexture(Texture* texture) {
    GfxFunctions->UnlockTexture(texture);
}

// ==== palettes ===============================================================

bool Graphics::SetTexturePalette(Texture* texture, void* colors, uint32_t count) {
    texture->SetPalette((uint32_t*)colors, count);
    if (IsMemoryOnly())
        return true;
    return GfxFunctions->SetTexturePalette(texture, colors, count) != 0;
}

bool Graphics::ConvertTextureToRGBA(Texture* texture) {
    texture->ConvertToRGBA();
    if (IsMemoryOnly())
        return true;
    return UploadWhole(texture);
}

bool Graphics::ConvertTextureToPalette(Texture* texture, uint32_t paletteIndex) {
    // Past the last global palette there is nothing to copy from.
    if (paletteIndex >= GRAPHICS_PALETTE_COUNT)
        return false;
    uint32_t* colors = (uint32_t*)Memory::TrackedMalloc("Texture::Colors", GRAPHICS_PALETTE_SIZE * 4);
    if (!colors)
        return false;
    memcpy(colors, PaletteColors[paletteIndex], GRAPHICS_PALETTE_SIZE * 4);
    texture->ConvertToPalette(colors, GRAPHICS_PALETTE_SIZE);
    texture->SetPalette(colors, GRAPHICS_PALETTE_SIZE);
    if (IsMemoryOnly())
        return true;
    if (!UploadWhole(texture))
        return false;
    return GfxFunctions->SetTexturePalette(texture, colors, GRAPHICS_PALETTE_SIZE) != 0;
}

void Graphics::ConvertFromARGBtoNative(uint32_t* colors, int count) {
    if (PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888)
        ColorUtils::ConvertFromARGBtoABGR(colors, count);
}

void Graphics::ConvertFromNativeToARGB(uint32_t* colors, int count) {
    if (PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888)
        ColorUtils::ConvertFromABGRtoARGB(colors, count);
}

void Graphics::UpdateGlobalPalette() {
    if (!GfxFunctions->UpdateGlobalPalette)
        return;
    if (!PaletteTexture) {
        PaletteTexture = CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, GRAPHICS_PALETTE_SIZE,
                                       GRAPHICS_PALETTE_COUNT);
        if (!PaletteTexture) {
            Log::Print(LOG_ERROR, "Couldn't create palette texture!");
            abort();
        }
    }
    memcpy(PaletteTexture->Pixels, PaletteColors, sizeof PaletteColors);
    if (!IsMemoryOnly())
        GfxFunctions->UpdateTexture(PaletteTexture, nullptr, PaletteTexture->Pixels, GRAPHICS_PALETTE_SIZE * 4);
    GfxFunctions->UpdateGlobalPalette();
}

// ==== render target and screen copies ========================================

void Graphics::SetRenderTarget(Texture* target) {
    if (target) {
        // A refused target leaves everything as it was.
        if (!GfxFunctions->SetRenderTarget(target))
            return;
        if (!CurrentRenderTarget) {
            BackupViewport = CurrentViewport;
            BackupClip = CurrentClip;
        }
        CurrentRenderTarget = target;
        CurrentViewport = {0.0f, 0.0f, (float)target->Width, (float)target->Height};
    }
    else {
        CurrentRenderTarget = nullptr;
        GfxFunctions->SetRenderTarget(nullptr);
        CurrentViewport = BackupViewport;
        CurrentClip = BackupClip;
    }
    GfxFunctions->UpdateViewport();
    GfxFunctions->UpdateClipRect();
}

namespace {

bool EnsureFramebufferCopy(size_t size) {
    if (Graphics::FramebufferPixels && Graphics::FramebufferSize == size)
        return true;
    Memory::Free(Graphics::FramebufferPixels);
    Graphics::FramebufferPixels = (uint32_t*)Memory::TrackedCalloc("Graphics::FramebufferPixels", 1, size);
    Graphics::FramebufferSize = Graphics::FramebufferPixels ? size : 0;
    return Graphics::FramebufferPixels != nullptr;
}

}  // namespace

void Graphics::CopyScreen(int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH,
                          Texture* texture) {
    if (!GfxFunctions->ReadFramebuffer || !texture || !texture->Pixels)
        return;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || srcX < 0 || srcY < 0 || dstX < 0 || dstY < 0)
        return;
    // A read straight into the texture must fit it.
    bool fits = (uint32_t)dstW <= texture->Width && (uint32_t)dstH <= texture->Height;
    if (!srcX && !srcY && !dstX && !dstY && dstW == srcW && dstH == srcH && fits) {
        GfxFunctions->ReadFramebuffer(texture->Pixels, dstW, dstH);
        return;
    }
    if (!EnsureFramebufferCopy((size_t)srcW * srcH * 4))
        return;
    GfxFunctions->ReadFramebuffer(FramebufferPixels, srcW, srcH);

    // Steps in 16.16 fixed point: 2^32 over the 16.16 ratio of destination
    // to source size.
    int64_t ratioX = ((int64_t)dstW << 16) / srcW;
    int64_t ratioY = ((int64_t)dstH << 16) / srcH;
    if (!ratioX || !ratioY)
        return;
    int64_t stepX = ((int64_t)1 << 32) / ratioX;
    int64_t stepY = ((int64_t)1 << 32) / ratioY;
    // The destination rectangle ends at dstY + dstH and dstX + dstW.
    int64_t row = (int64_t)srcY << 16;
    for (int y = dstY; y < dstY + dstH && (row >> 16) < srcH; y++, row += stepY) {
        if ((uint32_t)y >= texture->Height)
            break;
        uint32_t* out = texture->Pixels + (size_t)y * texture->Width;
        const uint32_t* in = FramebufferPixels + (size_t)(row >> 16) * srcW;
        int64_t column = (int64_t)srcX << 16;
        for (int x = dstX; x < dstX + dstW && (column >> 16) < srcW; x++, column += stepX) {
            if ((uint32_t)x >= texture->Width)
                break;
            out[x] = in[column >> 16];
        }
    }
}
