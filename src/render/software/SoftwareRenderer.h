// The engine's own renderer, drawing into Graphics::CurrentRenderTarget's
// pixels in main memory for scene views marked for software drawing.
//
// Not built yet: its record stays empty, so while it is active (between
// Graphics::SoftwareStart and SoftwareEnd) every drawing call is skipped and
// textures are made in memory only.
#ifndef QUERN_RENDER_SOFTWARE_RENDERER_H
#define QUERN_RENDER_SOFTWARE_RENDERER_H

#include "Prelude.h"

#include "render/GraphicsFunctions.h"

class SoftwareRenderer {
public:
    static GraphicsFunctions BackendFunctions;

    // Fills BackendFunctions.
    static void SetGraphicsFunctions();
    // Start and end of one software-drawn view.
    static void RenderStart();
    static void RenderEnd();
};

#endif
