#include "Prelude.h"

#include "media/Image.h"

#include <cstdlib>

#include "core/Memory.h"
#include "core/StringUtils.h"

Image::Image(const char* filename) {
    if (filename)
        Filename = StringUtils::Duplicate(filename);
}

Image::~Image() {
    Dispose();
}

void Image::AddRef() {
    References++;
}

bool Image::TakeRef() {
    // Releasing an image nobody holds would let the count run negative and
    // the image be freed twice.
    if (References <= 0)
        abort();
    References--;
    return References == 0;
}

void Image::Dispose() {
    Memory::Free(Filename);
    Filename = nullptr;
    if (LoadedTexture && FreeTexture)
        FreeTexture(LoadedTexture);
    LoadedTexture = nullptr;
}
