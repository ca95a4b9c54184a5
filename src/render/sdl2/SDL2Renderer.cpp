#include "Prelude.h"

#include "render/sdl2/SDL2Renderer.h"

void SDL2Renderer::SetGraphicsFunctions() {}
