// libFuzzer target for the sprite animation file ("SPR" and a zero byte),
// driven as a script's Resources.LoadSprite runs it; its sheets are the
// game's pictures that it names. The whole input is the file. Any file must
// be loaded or refused without touching memory outside it, in bounded time
// and memory, and a loaded sprite must draw every frame and play every
// animation on an entity.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "FuzzGame.h"
#include "render/ISprite.h"
#include "scene/Entity.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

namespace {

const char* const Path = "Sprites/Fuzz.bin";

void Play(int index, ISprite* sprite) {
    Entity entity;
    entity.Sprite = index;
    for (size_t a = 0; a < sprite->Animations.size(); a++) {
        entity.ResetAnimation((int)a, 0);
        for (int step = 0; step < 8; step++)
            entity.Animate();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (FuzzGame::Start(), true);
    (void)ready;
    FuzzGame::Put(Path, data, size);
    int index = Scene::LoadSpriteResource(Path, SCOPE_SCENE);
    ISprite* sprite = index >= 0 ? Scene::GetSprite(index) : nullptr;
    if (sprite) {
        FuzzGame::BeginDrawing();
        FuzzGame::DrawEveryFrame(sprite);
        FuzzGame::EndDrawing();
        Play(index, sprite);
    }
    Scene::DisposeInScope(SCOPE_SCENE);
    FuzzGame::Remove(Path);
    return 0;
}
