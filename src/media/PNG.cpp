/*
 * Loads PNG files with libspng into a PNG image of 32-bit pixels. These are either colours in the
 * requested layout or, for indexed files kept as indices, one palette index per pixel plus a
 * colour table. PNGLoad holds the file bytes, the spng context, the decoded buffer and the image
 * of one Decode, so every early return frees them; Take hands the image out only at the end. Load
 * runs Decode under LoadGuard::Run.
 */
#include "Prelude.h"

#include <cstring>

#include <SDL2/SDL.h>
#include <spng.h>

#include "core/ColorUtils.h"
#include "core/io/FileStream.h"
#include "core/LoadGuard.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/PNG.h"

namespace {

// 64 MiB, used as both libspng's chunk size limit and its chunk cache limit.
const size_t PNG_CHUNK_LIMIT = 64u << 20;

// What one load holds, released together however it ends.
struct PNGLoad {
    uint8_t* File = nullptr;
    spng_ctx* Context = nullptr;
    uint8_t* Decoded = nullptr;
    PNG* Image = nullptr;

    ~PNGLoad() {
        Memory::Free(File);
        Memory::Free(Decoded);
        if (Context)
            spng_ctx_free(Context);
        if (Image) {
            Memory::Free(Image->Data);
            delete Image;
        }
    }
    // Releases ownership so the destructor leaves the finished image alone.
    PNG* Take() {
        PNG* image = Image;
        Image = nullptr;
        return image;
    }
};

bool OpenContext(PNGLoad& load, size_t size, const char* filename) {
    load.Context = spng_ctx_new(0);
    if (!load.Context) {
        Log::Print(LOG_ERROR, "spng_ctx_new() failed! (%s)", filename);
        return false;
    }
    // Checksum errors are ignored, as image editors and older tools often
    // leave them behind.
    spng_set_crc_action(load.Context, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_chunk_limits(load.Context, PNG_CHUNK_LIMIT, PNG_CHUNK_LIMIT);
    // libspng reads straight from load.File, which PNGLoad keeps alive alongside the context.
    spng_set_png_buffer(load.Context, load.File, size);
    return true;
}

// SPNG_FMT_PNG when the file's indices are kept, else SPNG_FMT_RGBA8; -1
// on failure. Fills plte in palette mode.
int ChooseFormat(PNGLoad& load, const spng_ihdr& header, bool keepIndices, spng_plte* plte, const char* filename) {
    // Non-indexed files, and callers that want colours, get RGBA8 decoding; an indexed file with
    // no PLTE chunk (SPNG_ECHUNKAVAIL) falls back to it too.
    if (header.color_type != SPNG_COLOR_TYPE_INDEXED || !keepIndices)
        return SPNG_FMT_RGBA8;
    int result = spng_get_plte(load.Context, plte);
    if (result == 0)
        return SPNG_FMT_PNG;
    if (result == SPNG_ECHUNKAVAIL)
        return SPNG_FMT_RGBA8;
    Log::Print(LOG_ERROR, "spng_get_plte() failed! %s (%s)", spng_strerror(result), filename);
    return -1;
}

void ReadColors(PNG* image, const spng_plte& plte) {
    image->NumPaletteColors = (uint16_t)plte.n_entries;
    // At least 4 bytes are requested, so an empty palette still gets a block.
    image->Colors = (uint32_t*)Memory::TrackedMalloc("PNG::Colors", (plte.n_entries ? plte.n_entries : 1) * 4);
    if (!image->Colors)
        return;
    for (uint32_t i = 0; i < plte.n_entries; i++) {
        const spng_plte_entry& entry = plte.entries[i];
        // Each colour is packed with full alpha: red 0x12, green 0x34, blue 0x56 gives 0xFF123456,
        // then it is swapped to ABGR order when the image is ABGR8888.
        image->Colors[i] = 0xFF000000u | (uint32_t)entry.red << 16 | (uint32_t)entry.green << 8 | entry.blue;
    }
    if (image->PixelFormat == SDL_PIXELFORMAT_ABGR8888)
        ColorUtils::ConvertFromARGBtoABGR(image->Colors, (int)plte.n_entries);
}

}  // namespace

PNG* PNG::Load(const char* filename, PixelLayout layout) {
    PNG* image = nullptr;
    LoadGuard::Run(filename, [&] {
        image = Decode(filename, layout);
        return image != nullptr;
    });
    return image;
}

PNG* PNG::Decode(const char* filename, PixelLayout layout) {
    PNGLoad load;
    size_t size = 0;
    if (!ReadFile(filename, &load.File, &size)) {
        Log::Print(LOG_ERROR, "Could not open file '%s'!", filename);
        return nullptr;
    }
    if (!OpenContext(load, size, filename))
        return nullptr;

    spng_ihdr header;
    int result = spng_get_ihdr(load.Context, &header);
    if (result) {
        Log::Print(LOG_ERROR, "spng_ctx_new() failed! %s (%s)", spng_strerror(result), filename);
        return nullptr;
    }
    // The dimensions are checked before any buffer sized from them is allocated.
    if (!CheckSize(filename, header.width, header.height))
        return nullptr;
    spng_plte plte;
    int format = ChooseFormat(load, header, layout.KeepIndices, &plte, filename);
    if (format < 0)
        return nullptr;
    size_t decodedSize = 0;
    if (spng_decoded_image_size(load.Context, format, &decodedSize) || !decodedSize)
        return nullptr;
    load.Decoded = (uint8_t*)Memory::Malloc(decodedSize);
    if (!load.Decoded)
        return nullptr;
    // SPNG_DECODE_TRNS applies a tRNS chunk's transparency to the decoded alpha.
    result = spng_decode_image(load.Context, load.Decoded, decodedSize, format, SPNG_DECODE_TRNS);
    if (result) {
        Log::Print(LOG_ERROR, "spng_decode_image() failed! %s (%s)", spng_strerror(result), filename);
        return nullptr;
    }

    load.Image = new PNG();
    PNG* image = load.Image;
    image->Width = header.width;
    image->Height = header.height;
    image->PixelFormat = layout.Format;
    image->Data = (uint32_t*)Memory::TrackedMalloc("PNG::Data", (size_t)header.width * header.height * 4);
    // Every failure return leaves the owned buffers and the half-built image to PNGLoad's
    // destructor.
    if (!image->Data)
        return nullptr;
    if (format == SPNG_FMT_PNG) {
        // At depth 8 each decoded byte is already one index; lower depths pack several indices per
        // byte, and ReadPixelBitstream unpacks them.
        if (header.bit_depth == 8) {
            for (size_t i = 0, n = (size_t)header.width * header.height; i < n; i++)
                image->Data[i] = load.Decoded[i];
        } else {
            image->ReadPixelBitstream(load.Decoded, header.bit_depth);
        }
        ReadColors(image, plte);
        image->Paletted = true;
    } else {
        image->ReadPixelDataARGB(load.Decoded, 4);
    }
    return load.Take();
}

void PNG::ReadPixelDataARGB(const uint8_t* pixels, int bytesPerPixel) {
    size_t count = (size_t)Width * Height;
    uint32_t format = PixelFormat;
    // Layouts other than ARGB8888 and ABGR8888 receive the decoded bytes unchanged, four per
    // pixel.
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888) {
        memcpy(Data, pixels, count * 4);
        return;
    }
    bool argb = format == SDL_PIXELFORMAT_ARGB8888;
    for (size_t i = 0; i < count; i++, pixels += bytesPerPixel) {
        uint32_t r = pixels[0], g = pixels[1], b = pixels[2];
        uint32_t a = bytesPerPixel == 4 ? pixels[3] : 0xFF;
        // RGBA bytes 10, 20, 30, 255 become 0xFF0A141E in ARGB and 0xFF1E140A in ABGR; with 3
        // bytes per pixel, alpha is 0xFF.
        Data[i] = a << 24 | (argb ? r << 16 | g << 8 | b : b << 16 | g << 8 | r);
    }
}

void PNG::ReadPixelBitstream(const uint8_t* pixels, int depth) {
    // Each PNG row starts on a byte boundary, so row length is rounded up to whole bytes: width 5
    // at depth 2 is (10 + 7) / 8 = 2 bytes.
    size_t rowBytes = ((size_t)Width * depth + 7) / 8;
    uint32_t mask = (1u << depth) - 1;
    int perByte = 8 / depth;
    for (uint32_t y = 0; y < Height; y++, pixels += rowBytes) {
        uint32_t* row = Data + (size_t)y * Width;
        memset(row, 0, Width * sizeof(uint32_t));
        for (uint32_t x = 0; x < Width; x++) {
            // The leftmost pixel sits in the high bits: at depth 2 (mask 3, 4 pixels per byte), x
            // = 0 shifts by 6 and x = 3 by 0.
            int shift = 8 - depth * (int)(x % perByte + 1);
            row[x] = (pixels[x / perByte] >> shift) & mask;
        }
    }
}

bool PNG::Save(const char* filename) {
    Stream* stream = FileStream::New(filename, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    stream->Close();
    return true;
}

bool PNG::Save(PNG* png, const char* filename) {
    return png->Save(filename);
}
