// libFuzzer target for the tile collision files (own "TCOL" and RSDK
// "TileConfig.bin"), driven through the script native
// Scene.LoadTileCollisions over the demo's meadow scene with a second
// tileset added. The first byte is the tileset the file is for; the rest is
// the file. Any file must be loaded or refused without touching memory
// outside it, in bounded time and memory, and the tiles it describes must
// then be sensed as objects moving over the scene sense them.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "FuzzGame.h"
#include "render/TileConfig.h"
#include "scene/Scene.h"
#include "scene/SceneCollisionTypes.h"
#include "script/GarbageCollector.h"
#include "script/Types.h"
#include "stdlib/SceneCollisionNatives.h"

namespace {

const char* const Path = "Scenes/Fuzz/TileConfig.bin";

void Setup() {
    FuzzGame::Start();
    Scene::LoadScene("Scenes/Levels/Meadow.tmx");
    Scene::AddTileset("Scenes/Fuzz/Tileset.png");
}

// Each input starts from empty planes rather than from the last input's.
void ClearPlanes() {
    for (TileConfig* plane : Scene::TileCfg)
        Scene::ClearTileCollisions(plane, (size_t)Scene::TileCount * 4);
    Scene::TileCfgLoaded = false;
}

// Probes across the ground of the meadow, on both planes, from every side.
void Sense() {
    int unused = 0;
    for (int plane = 0; plane < 2; plane++) {
        for (int y = 240; y < 480; y += 7)
            for (int x = 0; x < 512; x += 7)
                Scene::CollisionAt(x, y, plane, 1 << ((x + y) % 4), &unused);
        for (int x = 3; x < 512; x += 29) {
            for (int direction = 0; direction < 4; direction++) {
                Sensor sensor = {};
                Scene::CollisionInLine(x, 300 + direction * 40, direction, 48, plane, direction & 1, &sensor);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1)
        return 0;
    FuzzGame::Put(Path, data + 1, size - 1);
    ClearPlanes();
    VMValue args[] = {ObjectVal((Obj*)CopyString(Path)), IntegerVal(data[0] % 3)};
    Scene_LoadTileCollisions(2, args, 0);
    GarbageCollector::Collect();
    Sense();
    FuzzGame::Remove(Path);
    return 0;
}
