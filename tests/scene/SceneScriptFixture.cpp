#include "scene/SceneScriptFixture.h"

#include <filesystem>
#include <sstream>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "script/SourceFileMap.h"
#include "support/QslcProcess.h"
#include "support/RecordingRenderer.h"

void SceneScriptTest::SetUp() {
    ScriptTest::SetUp();
    Application::Settings = INI::New("config.ini");
    RecordingRenderer::Fill(&Graphics::Internal);
    Graphics::GfxFunctions = &Graphics::Internal;
    Application::WindowWidth = 320;
    Application::WindowHeight = 240;
    for (View& view : Scene::Views) {
        view.Width = view.OutputWidth = 320.0f;
        view.Height = view.OutputHeight = 240.0f;
    }
    Scene::ResetViews();
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
}

void SceneScriptTest::TearDown() {
    if (!disposed)
        Scene::Dispose();
    ResourceManager::Dispose();
    ScriptTest::TearDown();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

void SceneScriptTest::Build(const std::vector<std::pair<std::string, std::string>>& classes) {
    std::filesystem::create_directories(dir.File("src/Objects"));
    for (const auto& source : classes)
        WriteWholeFile(dir.File("src/Objects/" + source.first + ".qsl"), source.second);
    QslcResult result = RunQslc(dir.Path(), {"build", "src", "Resources"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;
    ResourceManager::Init(nullptr);
    SourceFileMap::CheckForUpdate();
}

ScriptEntity* SceneScriptTest::Place(const char* className, float x, float y, int slot, bool dynamic) {
    ObjectList* list = dynamic ? Scene::GetObjectList(className) : Scene::GetStaticObjectList(className);
    if (!list->SpawnFunction)
        return nullptr;
    ScriptEntity* entity = static_cast<ScriptEntity*>(list->Spawn());
    entity->List = list;
    entity->X = entity->InitialX = x;
    entity->Y = entity->InitialY = y;
    entity->SlotID = slot;
    if (!dynamic) {
        Scene::AddStatic(list, entity);
        return entity;
    }
    Scene::AddDynamic(list, entity);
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
        std::string text = line.substr(at + 1);
        if (!text.empty() && text.back() == '"')
            text.pop_back();
        events.push_back(text);
    }
    return events;
}

int SceneScriptTest::Global(const char* name) {
    VMValue value = ScriptManager::Globals->Get(name);
    return IsInteger(value) ? AsInteger(value) : -1;
}
