#include "Prelude.h"

#include "render/software/SoftwareRenderer.h"

GraphicsFunctions SoftwareRenderer::BackendFunctions;

void SoftwareRenderer::SetGraphicsFunctions() {}

void SoftwareRenderer::RenderStart() {}

void SoftwareRenderer::RenderEnd() {}
