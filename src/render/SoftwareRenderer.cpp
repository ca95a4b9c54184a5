/*
 * Holds the software renderer's function table, which nothing here fills, and its empty frame
 * start and end hooks.
 */
#include "Prelude.h"

#include "render/SoftwareRenderer.h"

GraphicsFunctions SoftwareRenderer::BackendFunctions;

void SoftwareRenderer::SetGraphicsFunctions() {}

void SoftwareRenderer::RenderStart() {}

void SoftwareRenderer::RenderEnd() {}
