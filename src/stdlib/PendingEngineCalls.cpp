// Stand-ins for two engine operations that the drawing natives call and
// that the scene runtime and the OpenGL tile drawing define. They are weak,
// so the real definitions replace them without a clash; until those arrive a
// view draws nothing into its target and a tile layer draws nothing.
#include "Prelude.h"

#include "render/Graphics.h"
#include "scene/Scene.h"

__attribute__((weak)) void Scene::RenderView(int, bool) {}

__attribute__((weak)) void Graphics::DrawSceneLayer(SceneLayer*, View*, int, bool) {}
