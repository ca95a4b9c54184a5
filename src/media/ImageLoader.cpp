#include "Prelude.h"

#include "media/ImageLoader.h"

#include "core/Clock.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "media/GIF.h"
#include "media/JPEG.h"
#include "media/PNG.h"
#include "render/Graphics.h"

namespace {

const char* const FormatNames[] = {"PNG", "JPEG", "GIF"};

// Pictures are decoded straight into the running renderer's pixel order and
// palette mode.
ImageFormat* DecodeWith(ImageLoader::Format format, const char* filename) {
    PixelLayout layout{Graphics::PreferredPixelFormat, Graphics::UsePalettes};
    switch (format) {
    case ImageLoader::FORMAT_PNG:
        return PNG::Load(filename, layout);
    case ImageLoader::FORMAT_JPEG:
        return JPEG::Load(filename, layout);
    case ImageLoader::FORMAT_GIF:
        return GIF::Load(filename, layout);
    }
    return nullptr;
}

// A PNG table holds only the colours it names; the other decoders fill 256.
uint32_t* TakePalette(ImageFormat* image, uint32_t* count) {
    *count = 0;
    if (!image->Paletted)
        return nullptr;
    *count = dynamic_cast<PNG*>(image) ? image->NumPaletteColors : 256;
    return image->GetPalette();
}

}  // namespace

ImageFormat* ImageLoader::Decode(Format format, const char* filename) {
    Clock::Start();
    ImageFormat* image = DecodeWith(format, filename);
    double elapsed = Clock::End();
    if (!image || !image->Data) {
        delete image;
        Log::Print(LOG_ERROR, "%s could not be loaded!", FormatNames[format]);
        return nullptr;
    }
    Log::Print(LOG_VERBOSE, "%s load took %.3f ms (%s)", FormatNames[format], elapsed, filename);
    return image;
}

bool ImageLoader::ForceSoftwareTextures() {
    bool force = false;
    if (Host::Settings)
        Host::Settings->GetBool("display", "forceSoftwareTextures", &force);
    return force;
}

Texture* ImageLoader::MakeTexture(ImageFormat* image) {
    uint32_t width = image->Width, height = image->Height;
    uint32_t* pixels = image->Data;
    Memory::Track(pixels, "Texture::Data");
    uint32_t paletteCount;
    uint32_t* palette = TakePalette(image, &paletteCount);
    delete image;

    if (ForceSoftwareTextures())
        Graphics::NoInternalTextures = true;
    Texture* texture = Graphics::CreateTextureFromPixels(width, height, pixels, (int)(width * 4));
    if (texture)
        Graphics::SetTexturePalette(texture, palette, paletteCount);
    else
        Memory::Free(palette);
    Graphics::NoInternalTextures = false;
    Memory::Free(pixels);
    return texture;
}
