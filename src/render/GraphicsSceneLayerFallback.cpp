// Tile layers draw nothing until the hardware tile drawing is built; weak,
// so that the real drawing replaces it.
#include "Prelude.h"

#include "render/Graphics.h"

__attribute__((weak)) void Graphics::DrawSceneLayer(SceneLayer*, View*, int, bool) {}
