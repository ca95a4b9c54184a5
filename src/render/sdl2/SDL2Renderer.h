// The renderer over SDL2's 2D render API, the hardware alternative to
// OpenGL chosen by the "dev" "renderer" setting "sdl2".
//
// Not built yet: SetGraphicsFunctions fills nothing and leaves
// Graphics::Renderer null, so Graphics::ChooseBackend falls back to OpenGL.
#ifndef QUERN_RENDER_SDL2_RENDERER_H
#define QUERN_RENDER_SDL2_RENDERER_H

#include "Prelude.h"

class SDL2Renderer {
public:
    // Writes the renderer's operations into Graphics::Internal and names it
    // in Graphics::Renderer.
    static void SetGraphicsFunctions();
};

#endif
