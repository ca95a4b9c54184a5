// The scene: world state, entities and their per-frame update and render.
#ifndef QUERN_SCENE_SCENE_H
#define QUERN_SCENE_SCENE_H

#include "Prelude.h"

#include "core/HashMap.h"

class ObjectList;
class ObjectRegistry;

class Scene {
public:
    static char NextScene[256];
    static bool DoRestart;
    static int ShowTileCollisionFlag;
    static int ActiveCategory;
    static int CurrentSceneInList;
    static int32_t Frame;
    // Every script class's entity list, by the Murmur hash of the class name.
    static HashMap<ObjectList*>* ObjectLists;
    // Named entity registries, by the Murmur hash of the name.
    static HashMap<ObjectRegistry*>* ObjectRegistries;

    static void Init();
    static void LoadScene(const char* path);
    static void Restart();
    static void AfterScene();
    static void ResetPerf();
    static void Update();
    static void Render();
    static void Dispose();
    static void OnEvent(unsigned type);
    static void SetInfoFromCurrentID();
};

#endif
