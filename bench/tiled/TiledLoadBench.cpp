// TiledMapReader::Read of Tiled's rpg/island.tmx (58 x 47 tiles, three zlib
// layers, an external 576 x 416 tileset with two animated tiles and an
// object group) from a Resources folder in a temporary folder, into a scene
// emptied between runs. "Cold" decodes the tileset PNG every time, as a
// scene change does; "SheetHeld" keeps the sheet loaded, so it times the
// reader alone. Textures stay in memory: no renderer is needed.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/text/INI.h"
#include "media/ISprite.h"
#include "platform/PlatformFiles.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/TiledMapReader.h"

namespace {

const char* const Fixtures = QUERN_BINARY_DIR "/fixtures/tiled/rpg";

bool CopyFile(const std::string& from, const std::string& to) {
    std::string command = "cp '" + from + "' '" + to + "'";
    return system(command.c_str()) == 0;
}

void ClearScene() {
    for (SceneLayer& layer : Scene::Layers)
        layer.Dispose();
    Scene::Layers.clear();
    for (Tileset& tileset : Scene::Tilesets)
        delete tileset.Sprite;
    Scene::Tilesets.clear();
    Scene::TileSpriteInfos.clear();
    delete Scene::Properties;
    Scene::Properties = nullptr;
}

void Load(benchmark::State& state) {
    for (auto _ : state) {
        if (!TiledMapReader::Read("Maps/island.tmx", "Maps/"))
            state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(Scene::Layers.data());
        state.PauseTiming();
        ClearScene();
        state.ResumeTiming();
    }
}

void BM_Island_Cold(benchmark::State& state) {
    Load(state);
}

void BM_Island_SheetHeld(benchmark::State& state) {
    ISprite holder;
    holder.AddSpriteSheet("Maps/beach_tileset.png");
    Load(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    char folder[64];
    if (!Platform::CreateTempDirectory("/tmp/quern-tiled-bench-", folder, sizeof folder) ||
        !Platform::SetWorkingDirectory(folder) || !Platform::CreateDirectory("Resources") ||
        !Platform::CreateDirectory("Resources/Maps"))
        return 1;
    const char* files[] = {"island.tmx", "beach_tileset.tsx", "beach_tileset.png"};
    for (const char* file : files) {
        if (!CopyFile(std::string(Fixtures) + "/" + file, std::string("Resources/Maps/") + file)) {
            fprintf(stderr, "run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR " first\n");
            return 1;
        }
    }
    Log::LogLevel = LOG_ERROR;
    Application::Settings = INI::New("config.ini");
    Application::Settings->SetBool("display", "forceSoftwareTextures", true);
    Graphics::Init();
    ResourceManager::Init(nullptr);
    Scene::InitObjectListsAndRegistries();

    benchmark::RegisterBenchmark("Island/Cold", BM_Island_Cold)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Island/SheetHeld", BM_Island_SheetHeld)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ResourceManager::Dispose();
    Graphics::Dispose();
    std::string cleanup = std::string("rm -rf ") + folder;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
