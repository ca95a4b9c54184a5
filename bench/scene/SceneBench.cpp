// One scene frame (Scene::Update then Scene::Render) over N script entities
// whose Update moves them and whose Render draws nothing, with the class
// compiled by qslc. The time per item is the frame time per entity.
//
//   bench_scene [--benchmark_filter=...]
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "render/Graphics.h"
#include "scene/Entity.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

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

// Compiles the class into a fresh folder and makes it the working folder.
std::filesystem::path MakeGame() {
    char pattern[] = "/tmp/quern-bench-scene.XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder / "src/Objects");
    std::ofstream(folder / "src/Objects/Mover.qsl") << MoverSource;
    std::string command = "cd '" + folder.string() + "' && '" QUERN_QSLC_TOOL "' build src Resources >/dev/null";
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "bench_scene: qslc failed\n");
        exit(1);
    }
    std::filesystem::current_path(folder);
    return folder;
}

void StartScene(int count) {
    Log::LogLevel = LOG_ERROR;
    ResourceManager::Init(nullptr);
    GarbageCollector::Init();
    ScriptManager::Init();
    ScriptManager::LinkStandardLibrary();
    SourceFileMap::CheckForUpdate();
    Graphics::GfxFunctions = &Graphics::Internal;
    View& view = Scene::Views[0];
    view.Width = view.OutputWidth = 848.0f;
    view.Height = view.OutputHeight = 480.0f;
    Scene::ResetViews();
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
    Scene::InitPriorityLists();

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
    std::filesystem::path folder = MakeGame();
    int count = (int)state.range(0);
    StartScene(count);
    for (auto _ : state) {
        Scene::ResetPerf();
        Scene::Update();
        Scene::Render();
    }
    state.SetItemsProcessed(state.iterations() * count);
    Scene::Dispose();
    ResourceManager::Dispose();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
