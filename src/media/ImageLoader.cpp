/*
 * Runs the decoder for a given image format, times it with the clock, and logs the result under
 * the format's name. It also reads the software-texture setting, and answers false when no
 * settings are loaded.
 */
#include "Prelude.h"

#include "media/ImageLoader.h"

#include "core/Clock.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/text/INI.h"
#include "media/GIF.h"
#include "media/JPEG.h"
#include "media/PNG.h"

namespace {

// This list is indexed by the Format enum, so its order must match the enum's.
const char* const FormatNames[] = {"PNG", "JPEG", "GIF"};

ImageFormat* DecodeWith(ImageLoader::Format format, const char* filename, PixelLayout layout) {
    switch (format) {
    case ImageLoader::FORMAT_PNG:
        return PNG::Load(filename, layout);
    case ImageLoader::FORMAT_JPEG:
        return JPEG::Load(filename, layout);
    case ImageLoader::FORMAT_GIF:
        return GIF::Load(filename, layout);
    }
    // A value outside the enum decodes nothing and is reported as a failure by Decode.
    return nullptr;
}

}  // namespace

ImageFormat* ImageLoader::Decode(Format format, const char* filename, PixelLayout layout) {
    Clock::Start();
    ImageFormat* image = DecodeWith(format, filename, layout);
    double elapsed = Clock::End();
    // A decoder that returns an object without pixel data also counts as failure, and that object
    // is deleted.
    if (!image || !image->Data) {
        delete image;
        Log::Print(LOG_ERROR, "%s could not be loaded! (%s)", FormatNames[format], filename);
        return nullptr;
    }
    Log::Print(LOG_VERBOSE, "%s load took %.3f ms (%s)", FormatNames[format], elapsed, filename);
    return image;
}

bool ImageLoader::ForceSoftwareTextures() {
    bool force = false;
    // Without settings, or when the key is absent, the answer stays false.
    if (Host::Settings)
        Host::Settings->GetBool("display", "forceSoftwareTextures", &force);
    return force;
}
