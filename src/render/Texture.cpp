/*
 * Creates, converts, copies and frees the main-memory pixels of textures. New allocates the record
 * and a zero-filled block of Width x Height 32-bit pixels. ConvertToPalette replaces colours with
 * indices into colours the caller later attaches through SetPalette, and ConvertToRGBA maps the
 * indices back and drops the palette. Dispose frees both blocks but leaves the record to its
 * owner.
 */
#include "Prelude.h"

#include "render/Texture.h"

#include <algorithm>
#include <cstring>

#include "core/ColorUtils.h"
#include "core/hash/ChainedHashMap.h"
#include "core/Log.h"
#include "core/Memory.h"

namespace {

size_t PixelCount(const Texture* texture) {
    return (size_t)texture->Width * texture->Height;
}

}  // namespace

Texture* Texture::New(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    // Four bytes per pixel must stay countable in a size_t.
    if (height && (size_t)width > SIZE_MAX / 4 / height)
        return nullptr;
    if (access == TEXTURE_ACCESS_TARGET && height > TEXTURE_MAX_TARGET_ROWS) {
        Log::Print(LOG_ERROR, "Render target of %u x %u pixels is taller than %d rows!", width, height,
                   TEXTURE_MAX_TARGET_ROWS);
        return nullptr;
    }
    Texture* texture = (Texture*)Memory::TrackedCalloc("Texture::Texture", 1, sizeof(Texture));
    if (!texture)
        return nullptr;
    texture->Format = format;
    texture->Access = access;
    texture->Width = width;
    texture->Height = height;
    texture->Pixels = (uint32_t*)Memory::TrackedCalloc("Texture::Pixels", (size_t)width * height, 4);
    // A texture with no pixels may get a null block from the zero-size allocation and is kept with
    // Pixels null.
    if (!texture->Pixels && width && height) {
        Memory::Free(texture);
        return nullptr;
    }
    return texture;
}

bool Texture::SetPalette(uint32_t* colors, uint32_t count) {
    Memory::Free(PaletteColors);
    if (colors && count) {
        PaletteColors = colors;
        NumPaletteColors = count;
        Paletted = true;
        return true;
    }
    PaletteColors = nullptr;
    NumPaletteColors = 0;
    Paletted = false;
    return false;
}

bool Texture::ConvertToRGBA() {
    if (!Paletted)
        return false;
    size_t count = PixelCount(this);
    for (size_t i = 0; i < count; i++) {
        uint32_t index = Pixels[i];
        // An index the palette does not hold would read past it.
        Pixels[i] = index && index < NumPaletteColors ? PaletteColors[index] : 0;
    }
    // This frees the palette and clears Paletted, so the pixels are read as colours from now on.
    SetPalette(nullptr, 0);
    return true;
}

bool Texture::ConvertToPalette(uint32_t* colors, uint32_t count) {
    // The stored indices are expanded first, so they are not matched as if they were colours.
    if (Paletted)
        ConvertToRGBA();
    // Each distinct colour is matched once; later pixels of that colour take the cached index.
    ChainedHashMap<int> cache(256);
    size_t pixels = PixelCount(this);
    for (size_t i = 0; i < pixels; i++) {
        uint32_t color = Pixels[i];
        // Any colour whose top (alpha) byte is 0, such as 0x00FF0000, maps to index 0 without a
        // search.
        if (color <= 0x00FFFFFF) {
            Pixels[i] = 0;
            continue;
        }
        if (int* known = cache.Find(color)) {
            Pixels[i] = (uint32_t)*known;
            continue;
        }
        unsigned char rgb[3];
        ColorUtils::SeparateRGB(color, rgb);
        int index = ColorUtils::NearestColor(rgb[0], rgb[1], rgb[2], colors, count);
        cache.Put(color, index);
        Pixels[i] = (uint32_t)index;
    }
    // Until the caller attaches the palette, NumPaletteColors is 0, so ConvertToRGBA would turn
    // every pixel into 0.
    Paletted = true;
    return true;
}

void Texture::Copy(Texture* source) {
    if (!source || source == this || !source->Pixels || !Pixels)
        return;
    // Example: a 100 x 50 target and a 64 x 80 source copy 64 pixels of each of 50 rows, each side
    // stepping by its own width.
    uint32_t width = std::min(Width, source->Width);
    uint32_t height = std::min(Height, source->Height);
    for (uint32_t y = 0; y < height; y++)
        memcpy(Pixels + (size_t)y * Width, source->Pixels + (size_t)y * source->Width, (size_t)width * 4);
}

void Texture::Dispose() {
    Memory::Free(PaletteColors);
    Memory::Free(Pixels);
    // With Pixels null, a later Copy into or from this texture returns at once.
    PaletteColors = nullptr;
    Pixels = nullptr;
}
