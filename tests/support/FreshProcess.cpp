// The whole test binary may run in one process, in any order (the CI runs it
// shuffled so). Before each test every component goes back to the state a
// fresh process has; after it, what the engine's own leak check would report
// fails the test that left it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/input/InputManager.h"
#include "core/io/ResourceManager.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/Wait.h"
#include "core/net/WebSocketClient.h"
#include "core/math/Math.h"
#include "core/math/Random.h"
#include "media/AudioManager.h"
#include "media/ModelImportTrial.h"
#include "render/gl/GLRenderer.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/software/SoftwareRenderer.h"
#include "scene/RSDKSceneReader.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"
#include "support/RecordingRenderer.h"

extern char** environ;

namespace {

// Tests set SDL's drivers and the engine's switches in the environment; the
// next test starts from the variables the process started with.
class SavedEnvironment {
public:
    void Save() {
        for (char** entry = environ; *entry; entry++)
            entries.emplace_back(*entry);
        char path[PATH_MAX];
        if (getcwd(path, sizeof path))
            folder = path;
    }

    void Restore() const {
        std::vector<std::string> names;
        for (char** entry = environ; *entry; entry++)
            names.push_back(NameOf(*entry));
        for (const std::string& name : names)
            unsetenv(name.c_str());
        for (const std::string& entry : entries)
            setenv(NameOf(entry).c_str(), entry.c_str() + NameOf(entry).size() + 1, 1);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << folder;
    }

private:
    std::vector<std::string> entries;
    std::string folder;

    static std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }
};

// Every component with state a test can change, in one list.
void ResetEveryComponent() {
    Log::ResetState();
    Memory::ResetState();
    Math::ResetState();
    Graphics::ResetState();
    SoftwareRenderer::ResetState();
    AudioManager::ResetState();
    SceneInfo::ResetState();
    Application::ResetState();
    Scene::ResetState();
    RSDKSceneReader::ResetState();
    ScriptManager::ResetState();
    GarbageCollector::ResetState();
    Compiler::ResetState();
    VMThread::ResetState();
    RecordingRenderer::Reset();

    Clock::ResetState();
    Wait::ResetState();
    Random::SetSeed(Random::DefaultSeed);
    InputManager::ResetState();
    ResourceManager::Dispose();
    WebSocketClient::ResetState();
    ModelImportTrial::ResetState();
    GLRenderer::ResetState();
    SDL2Renderer::ResetState();
}

class FreshProcess : public testing::EmptyTestEventListener {
public:
    FreshProcess() { environment.Save(); }

    void OnTestStart(const testing::TestInfo&) override {
        environment.Restore();
        ResetEveryComponent();
    }

    void OnTestEnd(const testing::TestInfo&) override {
        if (Memory::IsTracking && Memory::CheckLeak() != 0)
            ADD_FAILURE() << Memory::CheckLeak() << " bytes of tracked memory were left allocated";
        // What a test left open in SDL (a window, an audio device, a
        // subsystem) closes with it.
        SDL_Quit();
    }

private:
    SavedEnvironment environment;
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcess);
    return true;
}();

}  // namespace
