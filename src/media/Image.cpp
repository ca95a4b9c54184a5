#include "Prelude.h"

#include "media/Image.h"

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "render/Graphics.h"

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
    References--;
    return References == 0;
}

void Image::Dispose() {
    Memory::Free(Filename);
    Filename = nullptr;
    Graphics::DisposeTexture(LoadedTexture);
    LoadedTexture = nullptr;
}
