// An image the engine draws: pixels always kept in main memory (in the
// renderer's native colour order, or palette indices while paletted) and,
// when a hardware renderer made it, that renderer's own texture object.
#ifndef QUERN_RENDER_TEXTURE_H
#define QUERN_RENDER_TEXTURE_H

#include "Prelude.h"

enum {
    TEXTURE_ACCESS_STATIC = 0,
    TEXTURE_ACCESS_STREAMING = 1,
    TEXTURE_ACCESS_TARGET = 2,
    // The software renderer keeps per-row tables of this many rows, so no
    // render target may be taller.
    TEXTURE_MAX_TARGET_ROWS = 4096,
};

struct Texture {
    uint32_t Format;  // an SDL pixel format
    uint32_t Access;
    uint32_t Width;
    uint32_t Height;
    // Width x Height entries, row after row.
    uint32_t* Pixels;
    // Bytes per row of the renderer's upload format when it needs one
    // (planar formats); 0 otherwise.
    int32_t Pitch;
    // The renderer's texture number, the key of Graphics::TextureMap.
    uint32_t ID;
    // The renderer's own per-texture record; null for memory-only textures.
    void* DriverData;
    Texture* Prev;
    Texture* Next;
    bool Paletted;
    // Owned; null when not paletted.
    uint32_t* PaletteColors;
    uint32_t NumPaletteColors;

    // A zero-filled record with zero-filled pixels; null when either cannot
    // be allocated, or for a render target taller than
    // TEXTURE_MAX_TARGET_ROWS (logged).
    static Texture* New(uint32_t format, uint32_t access, uint32_t width, uint32_t height);
    // Takes ownership of colours (a Memory block) and marks the texture
    // paletted; with no colours or a count of 0 it drops the palette and
    // returns false. The old palette is freed either way.
    bool SetPalette(uint32_t* colors, uint32_t count);
    // Turns palette indices back into colours: index 0 and indices past the
    // palette become 0 (transparent). False when not paletted.
    bool ConvertToRGBA();
    // Replaces every colour by the index of the nearest of the given colours
    // (alpha 0 becomes index 0); a paletted texture is expanded first. The
    // caller attaches the palette. Always true.
    bool ConvertToPalette(uint32_t* colors, uint32_t count);
    // Copies the overlap of the two textures, row by row from the top left.
    void Copy(Texture* source);
    // Frees palette and pixels; the record itself stays.
    void Dispose();
};

#endif
