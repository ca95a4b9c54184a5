// libFuzzer target for the scene-file readers, driven through the scene
// load as a game's scene change runs it. The first byte picks the file the
// rest becomes: an RSDK scene, an own scene, a Tiled map, or a Tiled
// tileset that a fixed map beside it uses. Any file must be loaded or
// refused without touching memory outside it, in bounded time and memory,
// and the scene it leaves must draw and give way to the next load.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "FuzzGame.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/View.h"
#include "scene/Scene.h"

namespace {

struct SceneKind {
    const char* Written;  // where the input goes, under Resources
    const char* Loaded;   // the scene path the load is asked for
};

// The RSDK and own readers are also chosen by magic, whatever the name.
const SceneKind Kinds[] = {
    {"Scenes/Fuzz/Scene1.bin", "Scenes/Fuzz/Scene1.bin"},
    {"Scenes/Fuzz/Scene.qcsn", "Scenes/Fuzz/Scene.qcsn"},
    {"Scenes/Fuzz/Map.tmx", "Scenes/Fuzz/Map.tmx"},
    {"Scenes/Fuzz/Tiles.tsx", "Scenes/Fuzz/UsesTiles.tmx"},
};

// Each layer as the views draw it, from the origin and from further in.
void DrawLayers() {
    View* view = FuzzGame::BeginDrawing();
    for (float offset : {0.0f, 40.0f}) {
        view->X = view->Y = offset;
        for (size_t i = 0; i < Scene::Layers.size(); i++)
            SoftwareRenderer::DrawSceneLayer(&Scene::Layers[i], view, (int)i, false);
    }
    view->X = view->Y = 0.0f;
    FuzzGame::EndDrawing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (FuzzGame::Start(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const SceneKind& kind = Kinds[data[0] % (sizeof Kinds / sizeof Kinds[0])];
    FuzzGame::Put(kind.Written, data + 1, size - 1);

    // An RSDK scene leaves palette mode on for the images that follow; each
    // input starts from the same state.
    Graphics::UsePalettes = false;
    Scene::LoadScene(kind.Loaded);
    DrawLayers();
    FuzzGame::Remove(kind.Written);
    return 0;
}
