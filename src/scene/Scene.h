// The scene: world state, entities and their per-frame update and render.
#ifndef QUERN_SCENE_SCENE_H
#define QUERN_SCENE_SCENE_H

#include "Prelude.h"

#include <vector>

#include "scene/ObjectList.h"
#include "scene/SceneLayer.h"
#include "scene/View.h"

template <typename T>
class HashMap;
class Entity;
class ObjectRegistry;
struct ResourceType;
struct VMValue;

enum {
    MAX_SCENE_VIEWS = 8,
};

class Scene {
public:
    static char NextScene[256];
    static bool DoRestart;
    static int ShowTileCollisionFlag;
    static int ActiveCategory;
    static int CurrentSceneInList;
    // Scene-list entry current at the last load.
    static char CurrentID[256];
    static char CurrentCategory[256];
    static char CurrentFolder[256];
    static char CurrentResourceFolder[256];
    static int32_t Frame;

    // Every script class's object list, null until the scene starts.
    static HashMap<ObjectList*>* ObjectLists;
    // Named entity registries, by the Murmur hash of the name.
    static HashMap<ObjectRegistry*>* ObjectRegistries;
    static std::vector<SceneLayer> Layers;
    // Heads of the static and dynamic entity lists, linked through
    // Entity::NextEntity; null when empty.
    static Entity* StaticObjectFirst;
    static Entity* DynamicObjectFirst;
    // The loaded scene's properties by name hash, or null.
    static HashMap<VMValue>* Properties;
    static std::vector<ResourceType*> ImageList;
    static std::vector<ResourceType*> ModelList;
    static View Views[MAX_SCENE_VIEWS];
    // Index of the view being drawn.
    static int ViewCurrent;
    static ViewRenderPerf PERF_ViewRender[MAX_SCENE_VIEWS];

    static void Init();
    static void LoadScene(const char* path);
    static void Restart();
    static void AfterScene();
    static void ResetPerf();
    static void Update();
    static void Render();
    static void Dispose();
    static void OnEvent(unsigned type);
    // Copies the id, category name, folder and resource folder of the entry
    // at (ActiveCategory, CurrentSceneInList) when that position is valid.
    static void SetInfoFromCurrentID();
    // The image list's entry at index; null for a negative index, one past
    // the list, or a free slot.
    static ResourceType* GetImageResource(int index);
    // Disposes of and deletes an entity marked removed; does nothing to one
    // still in the scene. The collector calls it when it frees the entity's
    // script instance.
    static void DeleteRemoved(Entity* entity);
};

#endif
