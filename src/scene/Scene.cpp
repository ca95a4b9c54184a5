#include "Prelude.h"

#include "scene/Scene.h"

#include "core/Application.h"

char Scene::NextScene[256];
bool Scene::DoRestart = false;
int Scene::ShowTileCollisionFlag = 0;
int Scene::ActiveCategory = 0;
int Scene::CurrentSceneInList = 0;
int32_t Scene::Frame = 0;
HashMap<ObjectList*>* Scene::ObjectLists = nullptr;
HashMap<ObjectRegistry*>* Scene::ObjectRegistries = nullptr;

void Scene::Init() {}

void Scene::LoadScene(const char*) {}

void Scene::Restart() {
    Application::FirstFrame = true;
}

void Scene::AfterScene() {}
void Scene::ResetPerf() {}

void Scene::Update() {
    Frame++;
}

void Scene::Render() {}
void Scene::Dispose() {}
void Scene::OnEvent(unsigned) {}
void Scene::SetInfoFromCurrentID() {}
