// One scene frame (Scene::Update then Scene::Render) over N script entities
// walking a tile map of floor and 45-degree hills. "Walker" moves with
// Scene.ProcessObjectMovement and its three floor probes; "Idler" is the
// same class with that call left out, so the difference is the cost of
// movement. The time per item is the frame time per entity.
//
//   bench_movement [--benchmark_filter=...]
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../support/ScriptScene.h"
#include "core/math/Math.h"
#include "render/TileConfig.h"
#include "scene/Entity.h"
#include "scene/Scene.h"

namespace {

const int MapWidth = 256, MapHeight = 32, FloorRow = 28;

// The body every class shares; MOVE is where the movement call goes.
const char* const Body =
    "    Create() {\n"
    "        this.TileCollisions = TILECOLLISION_DOWN;\n"
    "        this.CollisionLayers = 1;\n"
    "        this.OnGround = 1;\n"
    "        this.GroundVel = 1.0 + (this.X % 7.0);\n"
    "        this.Outer = [-10, -20, 10, 20];\n"
    "        this.Inner = [-8, -20, 8, 20];\n"
    "    }\n"
    "    Update() {\n"
    "        if (!this.OnGround) this.VelocityY += 0.25;\n"
    "MOVE"
    "        if (this.X > 4000.0 || this.Y > 440.0) {\n"
    "            this.X = 16.0; this.Y = 428.0;\n"
    "            this.OnGround = 1; this.VelocityY = 0.0; this.Angle = 0;\n"
    "        }\n"
    "    }\n"
    "    Render() { }\n"
    "}\n";

std::string ClassSource(const char* name, const char* move) {
    std::string body = Body;
    body.replace(body.find("MOVE"), 4, move);
    return std::string("class ") + name + " {\n" + body;
}

// Tile 1 solid, tile 2 a 45-degree slope falling to the right, as RSDK
// tile records.
void MakeTiles() {
    Scene::TileCount = 4;
    Scene::InitTileCollisions();
    for (int tile = 1; tile <= 2; tile++) {
        uint8_t record[38] = {};
        for (int c = 0; c < 16; c++) {
            record[c] = tile == 1 ? 0 : (uint8_t)c;
            record[16 + c] = 1;
        }
        const uint8_t angles[4] = {(uint8_t)(tile == 1 ? 0x00 : 0x20), 0xC0, 0x40, 0x80};
        std::copy(angles, angles + 4, record + 33);
        for (int plane = 0; plane < 2; plane++)
            Scene::ReadRSDKTile(&Scene::TileCfg[(size_t)plane][tile], record);
    }
}

void Put(SceneLayer& layer, int x, int y, uint32_t word) {
    layer.Tiles[x + (y << layer.WidthShift)] = word | 0x3C000000u;  // solid on top and sides, both planes
}

// A floor with a hill every 32 tiles: 4 tiles up, 4 across, 4 down.
void MakeMap() {
    MakeTiles();
    Scene::Layers.emplace_back(MapWidth, MapHeight);
    SceneLayer& layer = Scene::Layers.back();
    layer.Flags = 1;
    for (size_t i = 0; i < layer.PaddedCells(); i++)
        layer.Tiles[i] = Scene::EmptyTile;
    for (int x = 0; x < MapWidth; x++)
        for (int y = FloorRow; y < MapHeight; y++)
            Put(layer, x, y, 1);
    const uint32_t flipX = 1u << 31;
    for (int hill = 8; hill + 12 < MapWidth; hill += 32) {
        for (int k = 0; k < 4; k++) {
            Put(layer, hill + k, FloorRow - 1 - k, 2 | flipX);
            Put(layer, hill + 8 + k, FloorRow - 4 + k, 2);
            for (int y = FloorRow - k; y < FloorRow; y++)
                Put(layer, hill + k, y, 1);
            for (int y = FloorRow - 3 + k; y < FloorRow; y++)
                Put(layer, hill + 8 + k, y, 1);
        }
        for (int x = hill + 4; x < hill + 8; x++)
            for (int y = FloorRow - 4; y < FloorRow; y++)
                Put(layer, x, y, 1);
    }
}

void StartScene(const char* className, int count) {
    StartScriptScene(0);
    Math::CalculateTrigAngles();
    MakeMap();

    ObjectList* list = Scene::GetStaticObjectList(className);
    for (int i = 0; i < count; i++) {
        Entity* entity = list->Spawn();
        entity->List = list;
        entity->X = entity->InitialX = (float)(16 + i * 37 % 3900);
        entity->Y = entity->InitialY = (float)(FloorRow * 16 - 20);
        Scene::AddStatic(list, entity);
    }
    Scene::Restart();
}

void SceneFrame(benchmark::State& state, const char* className) {
    std::filesystem::path folder = MakeScriptGame(
        "bench-movement",
        {{"Walker", ClassSource("Walker", "        Scene.ProcessObjectMovement(this, this.Outer, this.Inner);\n")},
         {"Idler", ClassSource("Idler", "        this.X += this.GroundVel;\n")}});
    int count = (int)state.range(0);
    StartScene(className, count);
    for (auto _ : state) {
        Scene::ResetPerf();
        Scene::Update();
        Scene::Render();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The walk is real only when the walkers stand on the floor.
    int grounded = 0, uphill = 0;
    for (Entity* entity = Scene::StaticObjectFirst; entity; entity = entity->NextEntity) {
        grounded += entity->OnGround != 0;
        uphill += entity->Y < (float)(FloorRow * 16 - 20);
    }
    state.counters["on_ground"] = grounded;
    state.counters["on_hills"] = uphill;
    EndScriptScene(folder);
}

void BM_MovementOn(benchmark::State& state) {
    SceneFrame(state, "Walker");
}
void BM_MovementOff(benchmark::State& state) {
    SceneFrame(state, "Idler");
}
BENCHMARK(BM_MovementOff)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovementOn)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
