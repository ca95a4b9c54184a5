// Image files become textures here, in render: media's Image only holds
// the texture it is given and the function that frees it.
#include "Prelude.h"

#include "render/ImageTexture.h"

#include "core/io/Stream.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "media/ImageFormat.h"
#include "media/ImageLoader.h"
#include "render/Graphics.h"

void ImageTexture::Load(Image& image) {
    image.LoadedTexture = LoadFromResource(image.Filename);
    image.FreeTexture = Graphics::DisposeTexture;
}

namespace {

enum Recognition {
    IMAGE_UNREADABLE,
    IMAGE_UNKNOWN,
    IMAGE_KNOWN,
};

// The format by the first bytes, then by the name.
Recognition RecogniseImage(const char* filename, ImageLoader::Format* format) {
    Stream* stream = ImageFormat::OpenStream(filename);
    if (!stream)
        return IMAGE_UNREADABLE;
    uint8_t magic[4] = {0};
    stream->ReadBytes(magic, 4);
    stream->Close();
    if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
        *format = ImageLoader::FORMAT_PNG;
    else if (magic[0] == 0xFF && magic[1] == 0xD8)
        *format = ImageLoader::FORMAT_JPEG;
    else if (StringUtils::StrCaseStr(filename, ".gif"))
        *format = ImageLoader::FORMAT_GIF;
    else
        return IMAGE_UNKNOWN;
    return IMAGE_KNOWN;
}

}  // namespace

Texture* ImageTexture::LoadFromResource(const char* filename) {
    ImageLoader::Format format = ImageLoader::FORMAT_PNG;
    Recognition recognition = RecogniseImage(filename, &format);
    if (recognition == IMAGE_UNREADABLE) {
        // Said here, when the image is asked for, not only when the script
        // later draws with the handle it got.
        Log::Print(LOG_ERROR, "Could not open file '%s'!", filename ? filename : "(null)");
        return nullptr;
    }
    if (recognition == IMAGE_UNKNOWN) {
        Log::Print(LOG_ERROR, "Unsupported image format! %s", filename);
        return nullptr;
    }
    ImageFormat* image = ImageLoader::Decode(format, filename, Graphics::DecodeLayout());
    if (!image)
        return nullptr;
    return Graphics::CreateTextureFromImage(image, filename);
}
