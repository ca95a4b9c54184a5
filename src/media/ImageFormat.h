// Decoded image data shared by the image decoders: a size, one 32-bit word
// per pixel and, for paletted images, a colour table.
#ifndef QUERN_MEDIA_IMAGE_FORMAT_H
#define QUERN_MEDIA_IMAGE_FORMAT_H

#include "Prelude.h"

#include <SDL2/SDL_pixels.h>

class Stream;

// The form in which a decoder hands over its pixels: packed colours in
// Format's byte order (SDL_PIXELFORMAT_ARGB8888 or SDL_PIXELFORMAT_ABGR8888)
// and, with KeepIndices, a paletted file's colour indices beside its table.
// Callers pass what their renderer wants, so decoding never depends on which
// renderer runs.
struct PixelLayout {
    uint32_t Format;
    bool KeepIndices;
};

class ImageFormat {
public:
    // Packed colours in PixelFormat's order; owned, null when the image has
    // no table.
    uint32_t* Colors = nullptr;
    // Width x Height words, row by row: colours, or palette indices when
    // Paletted. Not owned: whoever takes it frees it with Memory::Free.
    uint32_t* Data = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Paletted = false;
    // The byte order of Colors and of Data's colours.
    uint32_t PixelFormat = SDL_PIXELFORMAT_ARGB8888;
    uint16_t NumPaletteColors = 0;

    ImageFormat() = default;
    ImageFormat(const ImageFormat&) = delete;
    ImageFormat& operator=(const ImageFormat&) = delete;

    // Does nothing and returns false; the formats that write files override it.
    virtual bool Save(const char* filename);
    // Frees Colors, never Data.
    virtual ~ImageFormat();

    // A copy of the first NumPaletteColors colours (tracked as
    // "ImageFormat::Colors") that belongs to the caller; null without a table.
    uint32_t* GetPalette();

    // The most pixels a decoded image may have; the decoders refuse a larger
    // one from its header, before allocating anything for its pixels. A
    // game sets it with engine/maxImagePixels in GameConfig.xml.
    static uint32_t MaxPixels;
    // Whether an image of this size may be decoded; a refusal is logged,
    // naming the file and the size.
    static bool CheckSize(const char* filename, uint32_t width, uint32_t height);

    // Opens a name for reading: "file://" and a path is a plain file, any
    // other name a game resource. Null when it cannot be opened.
    static Stream* OpenStream(const char* filename);
    // The whole file that the name (as OpenStream takes it) names, in one
    // Memory block with a 0 byte after it; false when it cannot be opened,
    // or is too large to read whole (logged, naming the file).
    static bool ReadFile(const char* filename, uint8_t** data, size_t* size);
};

#endif
