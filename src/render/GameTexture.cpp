#include "Prelude.h"

#include "render/GameTexture.h"

#include <SDL2/SDL.h>

#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/View.h"

GameTexture::GameTexture(uint32_t width, uint32_t height, int unloadPolicy) {
    HeldTexture = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, width, height);
    UnloadPolicy = unloadPolicy;
}

GameTexture::~GameTexture() {
    if (HeldTexture && OwnsTexture)
        Graphics::DisposeTexture(HeldTexture);
}

Texture* GameTexture::GetTexture() {
    return HeldTexture;
}

int GameTexture::GetID() {
    return HeldTexture ? (int)HeldTexture->ID : 0;
}

ViewTexture::ViewTexture(int viewIndex) : ViewIndex(viewIndex) {
    UnloadPolicy = 1;
    OwnsTexture = false;
}

Texture* ViewTexture::GetTexture() {
    if ((uint32_t)ViewIndex >= MAX_SCENE_VIEWS)
        return nullptr;
    View& view = ViewTable::Views[ViewIndex];
    if (!view.DrawTarget)
        view.PrepareDrawTarget();
    return view.DrawTarget;
}

int ViewTexture::GetID() {
    return ~ViewIndex;
}
