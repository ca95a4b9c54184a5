#include "Prelude.h"

#include "scene/Scene.h"

#include "core/Application.h"
#include "core/HashMap.h"
#include "core/StringUtils.h"
#include "scene/Entity.h"
#include "scene/ResourceType.h"
#include "scene/SceneInfo.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

char Scene::NextScene[256];
bool Scene::DoRestart = false;
int Scene::ShowTileCollisionFlag = 0;
int Scene::ActiveCategory = 0;
int Scene::CurrentSceneInList = 0;
char Scene::CurrentID[256];
char Scene::CurrentCategory[256];
char Scene::CurrentFolder[256];
char Scene::CurrentResourceFolder[256];
int32_t Scene::Frame = 0;
HashMap<ObjectRegistry*>* Scene::ObjectRegistries = nullptr;

HashMap<ObjectList*>* Scene::ObjectLists = nullptr;
std::vector<SceneLayer> Scene::Layers;
Entity* Scene::StaticObjectFirst = nullptr;
Entity* Scene::DynamicObjectFirst = nullptr;
HashMap<VMValue>* Scene::Properties = nullptr;
std::vector<ResourceType*> Scene::ImageList;
std::vector<ResourceType*> Scene::ModelList;
View Scene::Views[MAX_SCENE_VIEWS];
int Scene::ViewCurrent = 0;
ViewRenderPerf Scene::PERF_ViewRender[MAX_SCENE_VIEWS];

// Starts the script runtime and runs the start-up script.
void Scene::Init() {
    GarbageCollector::Init();
    ScriptManager::Init();
    ScriptManager::ResetStack();
    ScriptManager::LinkStandardLibrary();
    ScriptManager::LinkExtensions();
    Compiler::Init();
    Compiler::GetStandardConstants();
    SourceFileMap::CheckForUpdate();
    ScriptManager::LoadScript("init.qsl");
    if (ScriptManager::LoadAllClasses)
        ScriptManager::LoadClasses();
}

void Scene::LoadScene(const char*) {}

void Scene::Restart() {
    Application::FirstFrame = true;
}

void Scene::AfterScene() {
    ScriptManager::ResetStack();
    ScriptManager::RequestGarbageCollection();
}
void Scene::ResetPerf() {}

void Scene::Update() {
    Frame++;
}

void Scene::Render() {}
void Scene::Dispose() {
    ScriptManager::Dispose();
    SourceFileMap::Dispose();
    Compiler::Dispose();
}
void Scene::OnEvent(unsigned) {}
void Scene::SetInfoFromCurrentID() {
    if (!SceneInfo::IsEntryValid(ActiveCategory, CurrentSceneInList))
        return;
    StringUtils::Copy(CurrentID, SceneInfo::GetID(ActiveCategory, CurrentSceneInList).c_str(), sizeof CurrentID);
    StringUtils::Copy(CurrentCategory, SceneInfo::Categories[(size_t)ActiveCategory].Name, sizeof CurrentCategory);
    StringUtils::Copy(CurrentFolder, SceneInfo::GetFolder(ActiveCategory, CurrentSceneInList).c_str(),
                      sizeof CurrentFolder);
    StringUtils::Copy(CurrentResourceFolder, SceneInfo::GetResourceFolder(ActiveCategory, CurrentSceneInList).c_str(),
                      sizeof CurrentResourceFolder);
}

ResourceType* Scene::GetImageResource(int index) {
    if (index < 0 || (size_t)index >= ImageList.size())
        return nullptr;
    return ImageList[(size_t)index];
}

void Scene::DeleteRemoved(Entity* entity) {
    if (!entity || !entity->Removed)
        return;
    entity->Dispose();
    delete entity;
}
