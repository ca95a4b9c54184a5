// What sprites and images share when they turn a picture file into a
// texture: the timed decode with its log lines, and the upload that honours
// the user's choice of software textures.
#ifndef QUERN_MEDIA_IMAGE_LOADER_H
#define QUERN_MEDIA_IMAGE_LOADER_H

#include "Prelude.h"

class ImageFormat;
struct Texture;

class ImageLoader {
public:
    enum Format {
        FORMAT_PNG,
        FORMAT_JPEG,
        FORMAT_GIF,
    };

    // Decodes the file with the format's decoder and logs how long that took
    // (verbose) or that it failed (error). Null on failure.
    static ImageFormat* Decode(Format format, const char* filename);
    // Whether forceSoftwareTextures in the display section of the settings
    // asks for textures that stay in memory.
    static bool ForceSoftwareTextures();
    // Takes the pixels and palette out of the decoded image, deletes it and
    // makes a texture of them (a software one when the settings force it).
    // Null when the texture cannot be made; nothing leaks then.
    static Texture* MakeTexture(ImageFormat* image);
};

#endif
