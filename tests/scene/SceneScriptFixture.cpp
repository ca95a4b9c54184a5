/*
 * Sets up scene tests that run compiled script classes. SetUp loads settings and sends graphics
 * through the recording renderer with 320x240 views. Build writes each class source under the test
 * directory, compiles it with qslc, then starts the resource manager. Place spawns entities into a
 * static or dynamic object list. Events turns new log text into the part of each line after '@',
 * and Global reads script globals. TearDown frees the scene (unless the test set disposed), then
 * resources, the base script state and, last, the settings SetUp created.
 */
#include "scene/SceneScriptFixture.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <sstream>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceManager.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "script/SourceFileMap.h"
#include "support/QslcProcess.h"
#include "support/RecordingRenderer.h"

void UseRecordedViews(int width, int height, bool drawTargets) {
    // The Internal table is filled before GfxFunctions points at it, and both happen before any
    // texture is created below.
    RecordingRenderer::Fill(&Graphics::Internal);
    Graphics::GfxFunctions = &Graphics::Internal;
    Application::WindowWidth = width;
    Application::WindowHeight = height;
    for (View& view : Scene::Views) {
        view.Width = view.OutputWidth = (float)width;
        view.Height = view.OutputHeight = (float)height;
        // CeilPOT rounds the width up to a power of two, so both 320 and 300 give 512.
        view.Stride = Math::CeilPOT(width);
        // Without draw targets a view keeps its old target and matrices, and only its sizes
        // change.
        if (!drawTargets)
            continue;
        view.UseDrawTarget = true;
        view.DrawTarget = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                  (uint32_t)width, (uint32_t)height);
        view.ProjectionMatrix = Matrix4x4::Create();
        view.BaseProjectionMatrix = Matrix4x4::Create();
    }
    Scene::ResetViews();
    // Both render flags are set to -1, the same values Scene::Init leaves them at in the scene
    // state tests.
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
}

void SceneScriptTest::SetUp() {
    // The base script state is set up before settings and views.
    ScriptTest::SetUp();
    Application::Settings = INI::New("config.ini");
    // Tests that need other sizes or draw targets can call UseRecordedViews again.
    UseRecordedViews(320, 240, false);
}

void SceneScriptTest::TearDown() {
    // A test that disposes the scene itself sets disposed, so Scene::Dispose does not run a second
    // time.
    if (!disposed)
        Scene::Dispose();
    ResourceManager::Dispose();
    ScriptTest::TearDown();
    // The settings go after the base TearDown and are nulled, so no later test sees a disposed
    // object.
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

void SceneScriptTest::Build(const std::vector<std::pair<std::string, std::string>>& classes) {
    std::filesystem::create_directories(dir.File("src/Objects"));
    for (const auto& source : classes)
        WriteWholeFile(dir.File("src/Objects/" + source.first + ".qsl"), source.second);
    QslcResult result = RunQslc(dir.Path(), {"build", "src", "Resources"});
    // A nonzero qslc status fails the test and shows its stderr, and ASSERT returns from Build
    // before resources are initialized.
    ASSERT_EQ(result.Status, 0) << result.Stderr;
    ResourceManager::Init(nullptr);
    SourceFileMap::CheckForUpdate();
}

ScriptEntity* SceneScriptTest::Place(const char* className, float x, float y, int slot, bool dynamic) {
    ObjectList* list = dynamic ? Scene::GetObjectList(className) : Scene::GetStaticObjectList(className);
    // A class whose list has no spawn function gives nullptr, so callers must check the result.
    if (!list->SpawnFunction)
        return nullptr;
    ScriptEntity* entity = static_cast<ScriptEntity*>(list->Spawn());
    entity->List = list;
    entity->X = entity->InitialX = x;
    entity->Y = entity->InitialY = y;
    entity->SlotID = slot;
    // Static entities are only linked in; nothing here runs their start hooks.
    if (!dynamic) {
        Scene::AddStatic(list, entity);
        return entity;
    }
    Scene::AddDynamic(list, entity);
    // Dynamic entities run Initialize, Create and PostCreate in that order right after joining the
    // list.
    entity->Initialize();
    entity->Create();
    entity->PostCreate();
    return entity;
}

std::vector<std::string> SceneScriptTest::Events() {
    return EventsIn(NewLog());
}

std::vector<std::string> SceneScriptTest::EventsIn(const std::string& log) {
    std::vector<std::string> events;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find('@');
        if (at == std::string::npos)
            continue;
        // Only the text after the first '@' is kept; a line "x@hit\"" yields "hit".
        std::string text = line.substr(at + 1);
        if (!text.empty() && text.back() == '"')
            text.pop_back();
        events.push_back(text);
    }
    return events;
}

int SceneScriptTest::Global(const char* name) {
    VMValue value = ScriptManager::Globals->Get(name);
    // A non-integer global returns -1, which is the same result as a global that holds -1.
    return IsInteger(value) ? AsInteger(value) : -1;
}
