#include "Prelude.h"

#include <cstdlib>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/text/INI.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/io/Stream.h"
#include "core/StringUtils.h"
#include "media/GIF.h"
#include "media/Image.h"
#include "media/JPEG.h"
#include "media/PNG.h"
#include "render/Graphics.h"

Image::Image(const char* filename) {
    if (filename)
        Filename = StringUtils::Duplicate(filename);
    LoadedTexture = LoadTextureFromResource(Filename);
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
    Graphics::DisposeTexture(LoadedTexture);
    LoadedTexture = nullptr;
}

// ==== loading ================================================================

namespace {

enum ImageKind {
    IMAGE_UNKNOWN,
    IMAGE_PNG,
    IMAGE_JPEG,
    IMAGE_GIF,
};

// The kind by the first bytes, then by the name; -1 when unreadable.
int RecogniseImage(const char* filename) {
    Stream* stream = ImageFormat::OpenStream(filename);
    if (!stream)
        return -1;
    uint8_t magic[4] = {0};
    stream->ReadBytes(magic, 4);
    stream->Close();
    if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
        return IMAGE_PNG;
    if (magic[0] == 0xFF && magic[1] == 0xD8)
        return IMAGE_JPEG;
    if (StringUtils::StrCaseStr(filename, ".gif"))
        return IMAGE_GIF;
    return IMAGE_UNKNOWN;
}

ImageFormat* Decode(int kind, const char* filename) {
    static const char* names[] = {"", "PNG", "JPEG", "GIF"};
    Clock::Start();
    PixelLayout layout = Image::RendererLayout();
    ImageFormat* image = kind == IMAGE_PNG    ? (ImageFormat*)PNG::Load(filename, layout)
                         : kind == IMAGE_JPEG ? (ImageFormat*)JPEG::Load(filename, layout)
                                              : (ImageFormat*)GIF::Load(filename, layout);
    double elapsed = Clock::End();
    if (!image) {
        Log::Print(LOG_ERROR, "%s could not be loaded!", names[kind]);
        return nullptr;
    }
    Log::Print(LOG_VERBOSE, "%s load took %.3f ms (%s)", names[kind], elapsed, filename);
    return image;
}

bool ForceSoftwareTextures() {
    bool force = false;
    if (Application::Settings)
        Application::Settings->GetBool("display", "forceSoftwareTextures", &force);
    return force;
}

}  // namespace

PixelLayout Image::RendererLayout() {
    return PixelLayout{Graphics::PreferredPixelFormat, Graphics::UsePalettes};
}

Texture* Image::LoadTextureFromResource(const char* filename) {
    int kind = RecogniseImage(filename);
    if (kind < 0)
        return nullptr;
    if (kind == IMAGE_UNKNOWN) {
        Log::Print(LOG_ERROR, "Unsupported image format! %s", filename);
        return nullptr;
    }
    ImageFormat* image = Decode(kind, filename);
    if (!image)
        return nullptr;

    uint32_t width = image->Width, height = image->Height;
    uint32_t* data = image->Data;
    Memory::Track(data, "Texture::Data");
    uint32_t* palette = nullptr;
    uint32_t paletteCount = 0;
    if (image->Paletted) {
        palette = image->GetPalette();
        paletteCount = kind == IMAGE_PNG ? image->NumPaletteColors : 256;
    }
    delete image;

    if (ForceSoftwareTextures()) {
        Graphics::NoInternalTextures = true;
    } else if (width > (uint32_t)Graphics::MaxTextureWidth || height > (uint32_t)Graphics::MaxTextureHeight) {
        Log::Print(LOG_WARN, "Image file \"%s\" of size %d x %d is larger than maximum size of %d x %d!", filename,
                   (int)width, (int)height, Graphics::MaxTextureWidth, Graphics::MaxTextureHeight);
    }
    Texture* texture = Graphics::CreateTextureFromPixels(width, height, data, (int)(width * 4));
    if (texture)
        Graphics::SetTexturePalette(texture, palette, paletteCount);
    else
        Memory::Free(palette);
    Graphics::NoInternalTextures = false;
    Memory::Free(data);
    return texture;
}
