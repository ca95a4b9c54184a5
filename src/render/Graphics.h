// The renderer-independent drawing front end. Every renderer-specific
// operation goes through the active GraphicsFunctions record.
#ifndef QUERN_RENDER_GRAPHICS_H
#define QUERN_RENDER_GRAPHICS_H

#include "Prelude.h"

#include "render/GraphicsFunctions.h"

class Graphics {
public:
    static GraphicsFunctions Internal;
    static GraphicsFunctions* GfxFunctions;
    static const char* Renderer;

    static bool VsyncEnabled;
    static int MultisamplingEnabled;
    static bool UsePalettes;
    static bool UseSoftwareRenderer;
    static bool SupportsBatching;
    static int MaxTextureWidth;
    static int MaxTextureHeight;
    static uint32_t CurrentFrame;

    // Fills the renderer records; once, before the window exists.
    static void ChooseBackend();
    static uint32_t GetWindowFlags();
    // Starts the active renderer on the application's window.
    static void Init();
    static void Reset();
    static void Dispose();
    static void SetVSync(bool enabled);
    static void Resize(int width, int height);
    static void Clear();
    static void Present();
};

#endif
