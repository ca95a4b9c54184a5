/*
 * Makes a temporary game folder, has the caller's fill write maps into it, then switches into it
 * and opens settings, graphics, resources and scene registries. The destructor undoes these only
 * when setup reached Ready, but always deletes the folder. ClearLoadedMap empties the scene's
 * layers and tile sheets between reads.
 */
#include "Prelude.h"

#include "TiledBenchGame.h"

#include <random>
#include <string>
#include <system_error>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "scene/TileSheet.h"

namespace fs = std::filesystem;

TiledBenchGame::TiledBenchGame(const std::function<bool(const fs::path& maps)>& fill, int logLevel) {
    std::error_code error;
    // The random number keeps concurrent or repeated runs from sharing a folder; failures land in
    // error instead of throwing.
    Folder = fs::temp_directory_path(error) / ("quern-tiled-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(Folder / "Resources/Maps", error);
    // Returning here leaves Ready false and the working folder unchanged.
    if (error || !fill(Folder / "Resources/Maps"))
        return;
    Previous = fs::current_path();
    fs::current_path(Folder);
    Log::LogLevel = logLevel;
    Application::Settings = INI::New("config.ini");
    Application::Settings->SetBool("display", "forceSoftwareTextures", true);
    Graphics::Init();
    ResourceManager::Init(nullptr);
    Scene::InitObjectListsAndRegistries();
    Ready = true;
}

TiledBenchGame::~TiledBenchGame() {
    // Without Ready nothing was opened and Previous is empty, so only the folder removal runs.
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

void ClearLoadedMap() {
    for (SceneLayer& layer : Scene::Layers)
        layer.Dispose();
    Scene::Layers.clear();
    TileSheet::FreeAll();
}
