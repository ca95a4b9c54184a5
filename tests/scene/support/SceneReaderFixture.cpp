/*
 * Builds the engine state that a scene-file reader expects, and tears it down, on top of the
 * script test fixture inside the test's temporary folder. A test compiles classes, may pack
 * Resources, and then calls OpenData before running a reader. ClearScene, StaticEntities and
 * Property then inspect or undo what the reader made.
 */
#include "scene/support/SceneReaderFixture.h"

#include <filesystem>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "scene/TileSheet.h"
#include "script/SourceFileMap.h"
#include "support/PackMaker.h"
#include "support/QslcProcess.h"
#include "support/RecordingRenderer.h"
#include "support/TempDir.h"

void SceneReaderTest::SetUp() {
    ScriptTest::SetUp();
    Application::Settings = INI::New("config.ini");
    // Graphics' internal table is filled with the recording renderer before Graphics::Init, so
    // drawing and textures go to it.
    RecordingRenderer::Fill(&Graphics::Internal);
    Graphics::Init();
    std::filesystem::create_directories(dir.File("Resources"));
}

void SceneReaderTest::TearDown() {
    // Scene contents go first, while the resource manager and graphics they came through still
    // exist; the settings go last, after the script fixture.
    ClearScene();
    Scene::Dispose();
    ResourceManager::Dispose();
    Graphics::Dispose();
    ScriptTest::TearDown();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

void SceneReaderTest::CompileClasses(const std::vector<std::pair<std::string, std::string>>& classes) {
    std::filesystem::create_directories(dir.File("src/Objects"));
    for (const auto& source : classes)
        WriteWholeFile(dir.File("src/Objects/" + source.first + ".qsl"), source.second);
    // Runs the compiler in the temporary folder to build src into Resources. A non-zero status
    // fails the test with the compiler's error output, and returns from this helper only.
    QslcResult result = RunQslc(dir.Path(), {"build", "src", "Resources"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;
}

void SceneReaderTest::OpenData() {
    ResourceManager::Init(nullptr);
    SourceFileMap::CheckForUpdate();
    Scene::InitObjectListsAndRegistries();
}

void SceneReaderTest::PackResources() {
    PackFolder(dir.File("Resources"), dir.File("Data.quern"));
}

void SceneReaderTest::ClearScene() {
    // Each layer is disposed before the list is emptied; the tile size then goes back to 16 and
    // the empty tile to 0.
    for (SceneLayer& layer : Scene::Layers)
        layer.Dispose();
    Scene::Layers.clear();
    TileSheet::FreeAll();
    delete Scene::Properties;
    Scene::Properties = nullptr;
    Scene::TileWidth = Scene::TileHeight = 16;
    Scene::EmptyTile = 0;
}

std::vector<ScriptEntity*> SceneReaderTest::StaticEntities() {
    std::vector<ScriptEntity*> entities;
    Scene::Iterate(Scene::StaticObjectFirst,
                   [&entities](Entity* entity) { entities.push_back(static_cast<ScriptEntity*>(entity)); });
    return entities;
}

VMValue SceneReaderTest::Property(ScriptEntity* entity, const char* name) {
    // Exists is checked first, so a missing property gives a null value.
    if (!entity->Properties->Exists(name))
        return NullVal();
    return entity->Properties->Get(name);
}

std::string ValueText(VMValue value) {
    return PrintedValue(value);
}
