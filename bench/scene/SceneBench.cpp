// One scene frame (Scene::Update then Scene::Render) over N script entities
// whose Update moves them and whose Render draws nothing, with the class
// compiled by qslc. The time per item is the frame time per entity.
//
//   bench_scene [--benchmark_filter=...]
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include "../support/ScriptScene.h"
#include "scene/Entity.h"
#include "scene/Scene.h"

namespace {

const char* const MoverSource =
    "class Mover {\n"
    "    Create() { this.XSpeed = 1.5; this.YSpeed = 0.5; }\n"
    "    Update() {\n"
    "        this.X += this.XSpeed;\n"
    "        this.Y += this.YSpeed;\n"
    "        if (this.X > 840.0) this.X = 0.0;\n"
    "        if (this.Y > 470.0) this.Y = 0.0;\n"
    "    }\n"
    "    Render() { }\n"
    "}\n";

void StartScene(int count) {
    StartScriptScene(-1);

    ObjectList* list = Scene::GetStaticObjectList("Mover");
    for (int i = 0; i < count; i++) {
        Entity* entity = list->Spawn();
        entity->List = list;
        entity->X = entity->InitialX = (float)(i * 37 % 840);
        entity->Y = entity->InitialY = (float)(i * 53 % 470);
        Scene::AddStatic(list, entity);
    }
    Scene::Restart();
}

void BM_SceneFrame(benchmark::State& state) {
    std::filesystem::path folder = MakeScriptGame("bench-scene", {{"Mover", MoverSource}});
    int count = (int)state.range(0);
    StartScene(count);
    for (auto _ : state) {
        Scene::ResetPerf();
        Scene::Update();
        Scene::Render();
    }
    state.SetItemsProcessed(state.iterations() * count);
    EndScriptScene(folder);
}
BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
