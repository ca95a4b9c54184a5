/*
 * Defines the SDL2 renderer's SetGraphicsFunctions, which installs nothing.
 */
#include "Prelude.h"

#include "render/SDL2Renderer.h"

void SDL2Renderer::SetGraphicsFunctions() {}
