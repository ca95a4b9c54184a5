// Loads the texture of an image resource and gives the image the means to
// free it.
#ifndef QUERN_RENDER_IMAGETEXTURE_H
#define QUERN_RENDER_IMAGETEXTURE_H

#include "Prelude.h"

class Image;
struct Texture;

class ImageTexture {
public:
    // Loads the file the image names into its texture at once; a failed
    // load leaves the image without texture.
    static void Load(Image& image);
    // Recognises PNG, JPEG and GIF files, decodes one and makes a texture of
    // it (paletted when the decoder kept indices). Null (logged) on failure.
    static Texture* LoadFromResource(const char* filename);
};

#endif
