// What sprites and images share when they turn a picture file into a
// texture: the timed decode with its log lines, and the user's choice of
// software textures. The texture itself is made by the graphics front end
// (Graphics::CreateTextureFromImage) in the layout it asks the decode for.
#ifndef QUERN_MEDIA_IMAGE_LOADER_H
#define QUERN_MEDIA_IMAGE_LOADER_H

#include "Prelude.h"

#include "media/ImageFormat.h"

class ImageLoader {
public:
    enum Format {
        FORMAT_PNG,
        FORMAT_JPEG,
        FORMAT_GIF,
    };

    // Decodes the file with the format's decoder into the layout, and logs
    // how long that took (verbose) or that it failed (error). Null on failure.
    static ImageFormat* Decode(Format format, const char* filename, PixelLayout layout);
    // Whether forceSoftwareTextures in the display section of the settings
    // asks for textures that stay in memory.
    static bool ForceSoftwareTextures();
};

#endif
