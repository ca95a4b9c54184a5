// The texture handles scripts hold: GameTexture for a texture of its own or
// one it shares, ViewTexture for the draw target of a scene view.
#ifndef QUERN_RENDER_GAME_TEXTURE_H
#define QUERN_RENDER_GAME_TEXTURE_H

#include "Prelude.h"

struct Texture;

class GameTexture {
public:
    Texture* HeldTexture = nullptr;
    // The scene's unload scope.
    int32_t UnloadPolicy = 0;
    bool OwnsTexture = true;

    GameTexture() = default;
    // Owns a new memory-only ARGB8888 render-target texture, kept out of
    // Graphics' texture list.
    GameTexture(uint32_t width, uint32_t height, int unloadPolicy);
    // Disposes the texture when it holds and owns one.
    virtual ~GameTexture();
    GameTexture(const GameTexture&) = delete;
    GameTexture& operator=(const GameTexture&) = delete;

    virtual Texture* GetTexture();
    // The held texture's ID, 0 without one.
    virtual int GetID();
};

class ViewTexture : public GameTexture {
public:
    int32_t ViewIndex;

    explicit ViewTexture(int viewIndex);

    // The view's draw target; null for an index outside 0..7 or a view
    // without one.
    Texture* GetTexture() override;
    // The complement of the view index: negative, so it never meets a
    // renderer's texture number.
    int GetID() override;
};

#endif
