// The renderer over SDL2's own 2D render API, the hardware alternative to
// OpenGL chosen by the "dev" "renderer" setting "sdl2". It draws textures,
// sprite frames and flat shapes as SDL geometry placed through the view's
// projection and the model-view matrix, so pictures land where the OpenGL
// renderer puts them; it has no shaders and no 3D. Graphics reaches it
// only through the operations SetGraphicsFunctions writes into
// Graphics::Internal.
#ifndef QUERN_RENDER_SDL2_RENDERER_H
#define QUERN_RENDER_SDL2_RENDERER_H

#include "Prelude.h"

#include <vector>

#include <SDL2/SDL.h>

struct Texture;

class SDL2Renderer {
public:
    // Made by Init; null before and after.
    static SDL_Renderer* Renderer;
    // Every live texture at the index of its ID; a freed ID leaves a null
    // slot that the next texture takes.
    static std::vector<Texture*> TextureList;
    // Output-to-window scale, taken again at every Clear.
    static float RenderScale;

    // Writes the renderer's operations into Graphics::Internal and names it
    // in Graphics::Renderer.
    static void SetGraphicsFunctions();
    // Back to a fresh process's values. The renderer is forgotten, not
    // destroyed: it went with the window it was made for.
    static void ResetState();

    // Reads the top-left width x height pixels of the current target in
    // Graphics::PreferredPixelFormat, rows width pixels apart.
    static void CopyScreen(void* pixels, int width, int height);
    static void GetMetalSize(int* width, int* height);
    // The mode SetBlendMode composes for the factors, without setting it.
    static SDL_BlendMode GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
};

#endif
