// Scenes of script classes for the scene benchmarks: a fresh game folder
// whose classes qslc compiles, the engine state a scene frame needs without
// a window, and the teardown. The including target defines QUERN_QSLC_TOOL.
#ifndef QUERN_BENCH_SCRIPT_SCENE_H
#define QUERN_BENCH_SCRIPT_SCENE_H

#include "Prelude.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

struct ScriptClassSource {
    const char* Name;
    std::string Source;
};

// A fresh folder with an empty src/Objects for the classes' sources.
inline std::filesystem::path MakeGameFolder(const char* bench) {
    std::string pattern = std::string("/tmp/quern-") + bench + ".XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder / "src/Objects");
    return folder;
}

// Compiles the folder's src into its Resources and makes it the working
// folder; a failed compile ends the benchmark.
inline void CompileScriptGame(const char* bench, const std::filesystem::path& folder) {
    std::string command = "cd '" + folder.string() + "' && '" QUERN_QSLC_TOOL "' build src Resources >/dev/null";
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "%s: qslc failed\n", bench);
        exit(1);
    }
    std::filesystem::current_path(folder);
}

// Writes each class to src/Objects/NAME.qsl of a fresh folder and compiles
// them there.
inline std::filesystem::path MakeScriptGame(const char* bench, std::initializer_list<ScriptClassSource> classes) {
    std::filesystem::path folder = MakeGameFolder(bench);
    for (const ScriptClassSource& source : classes)
        std::ofstream(folder / "src/Objects" / (std::string(source.Name) + ".qsl")) << source.Source;
    CompileScriptGame(bench, folder);
    return folder;
}

// The same with every .qsl file of a folder of class sources.
inline std::filesystem::path MakeScriptGame(const char* bench, const std::filesystem::path& sources) {
    std::filesystem::path folder = MakeGameFolder(bench);
    for (const auto& entry : std::filesystem::directory_iterator(sources))
        if (entry.path().extension() == ".qsl")
            std::filesystem::copy_file(entry.path(), folder / "src/Objects" / entry.path().filename());
    CompileScriptGame(bench, folder);
    return folder;
}

// The script runtime and one active 848 x 480 view; renderFlag goes into
// the views' entity and tile-layer flags.
inline void StartScriptScene(int renderFlag) {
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
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = renderFlag;
    Scene::InitPriorityLists();
}

inline void EndScriptScene(const std::filesystem::path& folder) {
    Scene::Dispose();
    ResourceManager::Dispose();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
}

#endif
