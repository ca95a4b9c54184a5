// TiledMapReader::Read of Tiled's rpg/island.tmx (58 x 47 tiles, three zlib
// layers, an external 576 x 416 tileset with two animated tiles and an
// object group) from the Resources folder of a temporary game folder, into a
// scene emptied between runs. "Cold" decodes the tileset PNG every time, as
// a scene change does; "SheetHeld" keeps the sheet loaded, so it times the
// reader alone. Textures stay in memory: no renderer is needed.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "scene/Scene.h"
#include "scene/TiledMapReader.h"
#include "scene/TileSheet.h"

namespace fs = std::filesystem;

namespace {

// The island in Resources/Maps of a fresh working folder, with the game data
// and memory-only textures open; all of it undone when it goes.
class IslandGame {
public:
    bool Ready = false;

    IslandGame() {
        std::error_code error;
        Folder = fs::temp_directory_path(error) / ("quern-tiled-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(Folder / "Resources/Maps", error);
        for (const char* file : {"island.tmx", "beach_tileset.tsx", "beach_tileset.png"})
            fs::copy_file(fs::path(QUERN_BINARY_DIR "/fixtures/tiled/rpg") / file, Folder / "Resources/Maps" / file,
                          error);
        if (error)
            return;
        Previous = fs::current_path();
        fs::current_path(Folder);
        Log::LogLevel = LOG_ERROR;
        Application::Settings = INI::New("config.ini");
        Application::Settings->SetBool("display", "forceSoftwareTextures", true);
        Graphics::Init();
        ResourceManager::Init(nullptr);
        Scene::InitObjectListsAndRegistries();
        Ready = true;
    }
    ~IslandGame() {
        if (Ready) {
            ResourceManager::Dispose();
            Graphics::Dispose();
            Application::Settings->Dispose();
            Application::Settings = nullptr;
            fs::current_path(Previous);
        }
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

private:
    fs::path Folder;
    fs::path Previous;
};

void Load(benchmark::State& state) {
    IslandGame game;
    if (!game.Ready) {
        state.SkipWithError("no fixtures: run scripts/fetch-fixtures.sh on the build folder");
        return;
    }
    ISprite holder;
    if (state.range(0))
        holder.AddSpriteSheet("Maps/beach_tileset.png");
    for (auto _ : state) {
        if (!TiledMapReader::Read("Maps/island.tmx", "Maps/"))
            state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(Scene::Layers.data());
        state.PauseTiming();
        for (SceneLayer& layer : Scene::Layers)
            layer.Dispose();
        Scene::Layers.clear();
        TileSheet::FreeAll();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(Load)->Name("Island/Cold")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Name("Island/SheetHeld")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
