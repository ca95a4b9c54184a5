// libFuzzer target for the picture readers, driven as a script's
// Resources.LoadImage runs them. The first byte picks the name (bit 0: .png
// or .gif; PNG is also known by its signature) and whether palette mode is
// on (bit 1); the rest is the file. Any file must be loaded or refused
// without touching memory outside it, in bounded time and memory, and a
// loaded picture must draw.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "FuzzGame.h"
#include "media/Image.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

namespace {

void Draw(Texture* texture) {
    FuzzGame::BeginDrawing();
    float w = (float)texture->Width, h = (float)texture->Height;
    Graphics::DrawTexture(texture, 0, 0, w, h, 0, 0, w, h);
    Graphics::DrawTexture(texture, w / 2, h / 2, w, h, -3, -5, 70, 9);
    FuzzGame::EndDrawing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (FuzzGame::Start(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const char* name = data[0] & 1 ? "Images/Fuzz.gif" : "Images/Fuzz.png";
    FuzzGame::Put(name, data + 1, size - 1);
    Graphics::UsePalettes = (data[0] & 2) != 0;

    int index = Scene::LoadImageResource(name, SCOPE_SCENE);
    ResourceType* entry = index >= 0 ? Scene::GetImageResource(index) : nullptr;
    if (entry && entry->AsImage && entry->AsImage->LoadedTexture)
        Draw(entry->AsImage->LoadedTexture);
    Scene::DisposeInScope(SCOPE_SCENE);
    FuzzGame::Remove(name);
    return 0;
}
