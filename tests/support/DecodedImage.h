// Decodes an image file with one of the engine's image formats and keeps a
// copy of what it produced, so that codec tests compare plain vectors.
#ifndef QUERN_TESTS_DECODED_IMAGE_H
#define QUERN_TESTS_DECODED_IMAGE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "render/Graphics.h"
#include "support/LogFixture.h"

struct DecodedImage {
    std::vector<uint32_t> Words;
    std::vector<uint32_t> Colors;
    int NumPaletteColors = 0;
    bool Paletted = false;
};

// Loads a file in palette or colour mode through Format::Load; false (with
// what the decoder logged) on failure.
template <typename Format>
bool LoadDecodedImage(const std::string& path, bool usePalettes, DecodedImage* out, std::string* log = nullptr) {
    OutputCapture console;
    PixelLayout layout{Graphics::PreferredPixelFormat, usePalettes};
    Format* image = Format::Load(("file://" + path).c_str(), layout);
    std::string printed = console.Take();
    if (log)
        *log = printed;
    if (!image)
        return false;
    out->Words.assign(image->Data, image->Data + image->Width * image->Height);
    out->Colors.clear();
    if (image->Colors)
        out->Colors.assign(image->Colors, image->Colors + image->NumPaletteColors);
    out->NumPaletteColors = image->NumPaletteColors;
    out->Paletted = image->Paletted;
    Memory::Free(image->Data);
    delete image;
    return true;
}

#endif
