// The OpenGL 3.0 renderer behind Graphics.
#ifndef QUERN_RENDER_GL_RENDERER_H
#define QUERN_RENDER_GL_RENDERER_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class GLRenderer {
public:
    static SDL_GLContext Context;

    // Writes the renderer's operations into Graphics::Internal.
    static void SetGraphicsFunctions();
};

#endif
