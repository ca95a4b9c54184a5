// A texture shared by several sprite sheets, freed by whoever takes the last
// reference.
#ifndef QUERN_RENDER_TEXTURE_REFERENCE_H
#define QUERN_RENDER_TEXTURE_REFERENCE_H

#include "Prelude.h"

#include <cstdlib>

struct Texture;

struct TextureReference {
    Texture* HeldTexture;
    uint32_t References;

    explicit TextureReference(Texture* texture) : HeldTexture(texture), References(1) {}

    void AddRef() { References++; }
    // Drops one reference; true when that was the last. Taking a reference
    // nobody holds means the holders' bookkeeping is broken: abort.
    bool TakeRef() {
        if (References == 0)
            abort();
        References--;
        return References == 0;
    }
};

#endif
