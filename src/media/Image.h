// A reference-counted image resource, shared by the scene's image list and
// the materials that use it as a texture.
#ifndef QUERN_MEDIA_IMAGE_H
#define QUERN_MEDIA_IMAGE_H

#include "Prelude.h"

struct Texture;

class Image {
public:
    // Index in the scene's image list; -1 until the list places it.
    int32_t ID = -1;
    int32_t References = 1;
    // Owned copy of the name the image was loaded from.
    char* Filename = nullptr;
    // Null when loading failed.
    Texture* LoadedTexture = nullptr;
    // Frees LoadedTexture. Whoever makes the texture (render's ImageTexture)
    // sets it with the texture, so that the image, shared and released
    // through media, frees its texture without knowing the renderer.
    void (*FreeTexture)(Texture* texture) = nullptr;

    // Keeps a copy of the name; ImageTexture::Load gives the texture.
    explicit Image(const char* filename);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void AddRef();
    // Drops one reference; true when that was the last, and the caller then
    // deletes the image.
    bool TakeRef();
    // Frees the name and the texture, leaving both null.
    void Dispose();

};

#endif
