/*
 * Keeps the scene's global state and starts the script runtime. Most members live in one
 * SceneState value, and the public Scene names are references bound to its fields. Tile and view
 * members are instead references into TileTable and ViewTable, so those tables' own ResetState
 * covers them. Scene::ResetState restores fresh-process values by assigning a new SceneState in
 * place and resetting the tables. Init brings up the garbage collector, compiler and script
 * manager, reads dev settings, sets up the views and runs "init.qsl". SetCurrent and
 * SetInfoFromCurrentID pick a scene from SceneInfo's lists, and ProcessSceneTimer advances the
 * in-game clock one step per call.
 */
#include "Prelude.h"

#include "scene/Scene.h"

#include <SDL2/SDL.h>

#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "core/StringUtils.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/TileTable.h"
#include "scene/Entity.h"
#include "scene/ResourceType.h"
#include "scene/SceneInfo.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

// ==== state ======================================================================================

namespace {

// Everything the scene keeps but its tiles, in one place: the initialisers
// are a fresh process's values, and ResetState puts them back by assigning
// a fresh struct. The public names are references into it.
struct SceneState {
    // Each entity chain keeps its two ends and a count; a fresh state is an empty chain. The
    // ResetState assignment drops these pointers and the HashMap pointers below without deleting
    // what they point to.
    Entity* StaticObjectFirst = nullptr;
    Entity* StaticObjectLast = nullptr;
    int StaticObjectCount = 0;
    Entity* DynamicObjectFirst = nullptr;
    Entity* DynamicObjectLast = nullptr;
    int DynamicObjectCount = 0;
    Entity* ObjectFirst = nullptr;
    Entity* ObjectLast = nullptr;
    int ObjectCount = 0;
    HashMap<ObjectList*>* ObjectLists = nullptr;
    HashMap<ObjectList*>* StaticObjectLists = nullptr;
    HashMap<ObjectRegistry*>* ObjectRegistries = nullptr;
    // Starts at 0; the RSDK reader sets it to 16 before making the priority lists.
    int PriorityPerLayer = 0;
    int BasePriorityPerLayer = 32;
    int CurrentDrawGroup = -1;
    bool NoPersistency = false;
    bool Paused = false;
    bool Loaded = false;
    bool DoRestart = false;
    HashMap<VMValue>* Properties = nullptr;
    // These five members are ProcessSceneTimer's state; its trace shows how they move.
    int TimeEnabled = 0;
    int TimeCounter = 0;
    int Minutes = 0;
    int Seconds = 0;
    int Milliseconds = 0;
    int Filter = 0xFF;
    int DebugMode = 0;
    CollisionSensor Sensors[SCENE_COLLISION_SENSORS] = {};
    Entity* CollisionEntity = nullptr;
    CollisionBox CollisionInner;
    CollisionBox CollisionOuter;
    float CollisionMaskAir = 0.0f;
    bool UseCollisionOffset = false;
    float CollisionTolerance = 0.0f;
    int FloorAngleTolerance = 32;
    int WallAngleTolerance = 32;
    int RoofAngleTolerance = 32;
    float HighCollisionTolerance = 14.0f;
    float LowCollisionTolerance = 8.0f;
    float CollisionMinimumDistance = 14.0f;
    DebugHitbox DebugHitboxList[DEBUG_HITBOX_MAX] = {};
    int DebugHitboxCount = 0;
    bool ShowHitboxes = false;
    // One view counts as active in a fresh process, matching InitViews, which activates only view
    // 0.
    int ViewsActive = 1;
    int ViewRenderList[MAX_SCENE_VIEWS] = {};
    ViewRenderPerf PERF_ViewRender[MAX_SCENE_VIEWS] = {};
    int ObjectViewRenderFlag = 0;
    int ShowObjectRegions = 0;
    bool DEV_NoTiles = false;
    bool DEV_NoObjectRender = false;
    // Fixed 256-byte buffers; SetInfoFromCurrentID copies into four of them, each copy bounded by
    // the target's size.
    char CurrentScene[256] = {};
    char NextScene[256] = {};
    char CurrentID[256] = {};
    char CurrentCategory[256] = {};
    char CurrentFolder[256] = {};
    char CurrentResourceFolder[256] = {};
    int ActiveCategory = 0;
    int CurrentSceneInList = 0;
    // Scripts address entries of these lists by index. A fresh state has them empty, and the reset
    // assignment empties them without deleting the entries.
    std::vector<ResourceType*> SpriteList;
    std::vector<ResourceType*> ImageList;
    std::vector<ResourceType*> SoundList;
    std::vector<ResourceType*> MusicList;
    std::vector<ResourceType*> ModelList;
    std::vector<ResourceType*> MediaList;
    std::vector<GameTexture*> TextureList;
    std::vector<Animator*> AnimatorList;
};

// The single instance. The references below bind to its fields once, at static initialisation, so
// ResetState assigns into it rather than making a new one and the references stay valid.
SceneState s_Scene;

}  // namespace

// Every public name here is an alias: writing Scene::Paused writes s_Scene.Paused.
Entity*& Scene::StaticObjectFirst = s_Scene.StaticObjectFirst;
Entity*& Scene::StaticObjectLast = s_Scene.StaticObjectLast;
int& Scene::StaticObjectCount = s_Scene.StaticObjectCount;
Entity*& Scene::DynamicObjectFirst = s_Scene.DynamicObjectFirst;
Entity*& Scene::DynamicObjectLast = s_Scene.DynamicObjectLast;
int& Scene::DynamicObjectCount = s_Scene.DynamicObjectCount;
Entity*& Scene::ObjectFirst = s_Scene.ObjectFirst;
Entity*& Scene::ObjectLast = s_Scene.ObjectLast;
int& Scene::ObjectCount = s_Scene.ObjectCount;
HashMap<ObjectList*>*& Scene::ObjectLists = s_Scene.ObjectLists;
HashMap<ObjectList*>*& Scene::StaticObjectLists = s_Scene.StaticObjectLists;
HashMap<ObjectRegistry*>*& Scene::ObjectRegistries = s_Scene.ObjectRegistries;
int& Scene::PriorityPerLayer = s_Scene.PriorityPerLayer;
int& Scene::BasePriorityPerLayer = s_Scene.BasePriorityPerLayer;
int& Scene::CurrentDrawGroup = s_Scene.CurrentDrawGroup;
bool& Scene::NoPersistency = s_Scene.NoPersistency;
bool& Scene::Paused = s_Scene.Paused;
bool& Scene::Loaded = s_Scene.Loaded;
bool& Scene::DoRestart = s_Scene.DoRestart;
HashMap<VMValue>*& Scene::Properties = s_Scene.Properties;
int& Scene::TimeEnabled = s_Scene.TimeEnabled;
int& Scene::TimeCounter = s_Scene.TimeCounter;
int& Scene::Minutes = s_Scene.Minutes;
int& Scene::Seconds = s_Scene.Seconds;
int& Scene::Milliseconds = s_Scene.Milliseconds;
int& Scene::Filter = s_Scene.Filter;
int& Scene::DebugMode = s_Scene.DebugMode;
CollisionSensor (&Scene::Sensors)[SCENE_COLLISION_SENSORS] = s_Scene.Sensors;
Entity*& Scene::CollisionEntity = s_Scene.CollisionEntity;
CollisionBox& Scene::CollisionInner = s_Scene.CollisionInner;
CollisionBox& Scene::CollisionOuter = s_Scene.CollisionOuter;
float& Scene::CollisionMaskAir = s_Scene.CollisionMaskAir;
bool& Scene::UseCollisionOffset = s_Scene.UseCollisionOffset;
float& Scene::CollisionTolerance = s_Scene.CollisionTolerance;
int& Scene::FloorAngleTolerance = s_Scene.FloorAngleTolerance;
int& Scene::WallAngleTolerance = s_Scene.WallAngleTolerance;
int& Scene::RoofAngleTolerance = s_Scene.RoofAngleTolerance;
float& Scene::HighCollisionTolerance = s_Scene.HighCollisionTolerance;
float& Scene::LowCollisionTolerance = s_Scene.LowCollisionTolerance;
float& Scene::CollisionMinimumDistance = s_Scene.CollisionMinimumDistance;
DebugHitbox (&Scene::DebugHitboxList)[DEBUG_HITBOX_MAX] = s_Scene.DebugHitboxList;
int& Scene::DebugHitboxCount = s_Scene.DebugHitboxCount;
bool& Scene::ShowHitboxes = s_Scene.ShowHitboxes;
int& Scene::ViewsActive = s_Scene.ViewsActive;
int (&Scene::ViewRenderList)[MAX_SCENE_VIEWS] = s_Scene.ViewRenderList;
ViewRenderPerf (&Scene::PERF_ViewRender)[MAX_SCENE_VIEWS] = s_Scene.PERF_ViewRender;
int& Scene::ObjectViewRenderFlag = s_Scene.ObjectViewRenderFlag;
int& Scene::ShowObjectRegions = s_Scene.ShowObjectRegions;
bool& Scene::DEV_NoTiles = s_Scene.DEV_NoTiles;
bool& Scene::DEV_NoObjectRender = s_Scene.DEV_NoObjectRender;
char (&Scene::CurrentScene)[256] = s_Scene.CurrentScene;
char (&Scene::NextScene)[256] = s_Scene.NextScene;
char (&Scene::CurrentID)[256] = s_Scene.CurrentID;
char (&Scene::CurrentCategory)[256] = s_Scene.CurrentCategory;
char (&Scene::CurrentFolder)[256] = s_Scene.CurrentFolder;
char (&Scene::CurrentResourceFolder)[256] = s_Scene.CurrentResourceFolder;
int& Scene::ActiveCategory = s_Scene.ActiveCategory;
int& Scene::CurrentSceneInList = s_Scene.CurrentSceneInList;
std::vector<ResourceType*>& Scene::SpriteList = s_Scene.SpriteList;
std::vector<ResourceType*>& Scene::ImageList = s_Scene.ImageList;
std::vector<ResourceType*>& Scene::SoundList = s_Scene.SoundList;
std::vector<ResourceType*>& Scene::MusicList = s_Scene.MusicList;
std::vector<ResourceType*>& Scene::ModelList = s_Scene.ModelList;
std::vector<ResourceType*>& Scene::MediaList = s_Scene.MediaList;
std::vector<GameTexture*>& Scene::TextureList = s_Scene.TextureList;
std::vector<Animator*>& Scene::AnimatorList = s_Scene.AnimatorList;

// These alias TileTable members, so TileTable::ResetState resets them, not the SceneState
// assignment.
int32_t& Scene::Frame = TileTable::Frame;
// Owned here directly rather than through SceneState; ResetState clears it by hand.
std::vector<SceneLayer> Scene::Layers;
bool Scene::AnyLayerTileChange = false;
int& Scene::TileCount = TileTable::TileCount;
int Scene::BaseTileCount = 0;
int Scene::BaseTilesetCount = 0;
uint16_t& Scene::EmptyTile = TileTable::EmptyTile;
int& Scene::TileWidth = TileTable::TileWidth;
int& Scene::TileHeight = TileTable::TileHeight;
int Scene::TileAnimationEnabled = 1;
std::vector<Tileset>& Scene::Tilesets = TileTable::Tilesets;
std::vector<TileSpriteInfo>& Scene::TileSpriteInfos = TileTable::TileSpriteInfos;
std::vector<TileConfig*>& Scene::TileCfg = TileTable::TileCfg;

bool Scene::TileCfgLoaded = false;

// The views and the current view alias ViewTable::State and are reset by ViewTable::ResetState.
View (&Scene::Views)[MAX_SCENE_VIEWS] = ViewTable::State.Views;
int& Scene::ViewCurrent = ViewTable::State.Current;
int Scene::TileViewRenderFlag = 0;
int& Scene::ShowTileCollisionFlag = TileTable::ShowTileCollisionFlag;

// The values above, once more, for a run that starts over in the same
// process.
void Scene::ResetState() {
    // Assigning a fresh SceneState overwrites every field in place. The members outside the struct
    // follow, and then the tables the alias members point into.
    s_Scene = SceneState();
    ResetPriorityListState();
    ResetObjectListState();

    // These members live outside SceneState, so each is reset by hand here. A new static member
    // outside the struct has to be added to this list as well.
    Layers.clear();
    AnyLayerTileChange = false;
    BaseTileCount = BaseTilesetCount = 0;
    TileAnimationEnabled = 1;
    TileCfgLoaded = false;
    TileViewRenderFlag = 0;

    TileTable::ResetState();
    ViewTable::ResetState();
}

// ==== application frame ===========================================================================

namespace {

// A missing key leaves the member as it was.
void ReadDevSettings() {
    INI* settings = Host::Settings;
    if (!settings)
        return;
    settings->GetBool("dev", "notiles", &Scene::DEV_NoTiles);
    settings->GetBool("dev", "noobjectrender", &Scene::DEV_NoObjectRender);
    // viewCollision lands in TileTable's ShowTileCollisionFlag through the alias.
    settings->GetInteger("dev", "viewCollision", &Scene::ShowTileCollisionFlag);
}

// Every view sized to the window, using a draw target of that size (made
// when the view is first drawn) and its own matrices, view 0 the only
// active one.
void InitViews() {
    Scene::ViewCurrent = 0;
    // Every one of the MAX_SCENE_VIEWS views is reset, whether or not it was active.
    for (View& view : Scene::Views) {
        view.Active = false;
        view.Priority = 0;
        view.Software = Graphics::UseSoftwareRenderer;
        view.Width = view.OutputWidth = (float)Host::WindowWidth;
        view.Height = view.OutputHeight = (float)Host::WindowHeight;
        // Stride derives from the window width, not from any view size set later.
        view.Stride = Math::CeilPOT((int)view.Width);
        view.FOV = 45.0f;
        view.UsePerspective = false;
        view.UseDrawTarget = true;
        view.ProjectionMatrix = Matrix4x4::Create();
        view.BaseProjectionMatrix = Matrix4x4::Create();
    }
    // View 0 becomes active only after the loop has cleared every flag, so exactly one view is
    // active and ViewsActive counts it.
    Scene::Views[0].Active = true;
    Scene::ViewsActive = 1;
    Scene::ObjectViewRenderFlag = -1;
    Scene::TileViewRenderFlag = -1;
}

}  // namespace

// Starts the world and the script runtime, then runs the start-up script.
void Scene::Init() {
    // Both names are emptied, so no scene counts as current or pending.
    CurrentScene[0] = NextScene[0] = '\0';
    // The collector and compiler are started before ScriptManager::Init. The standard library and
    // extensions are linked before GetStandardConstants runs.
    GarbageCollector::Init();
    Compiler::Init();
    Host::GameStart = true;
    ScriptManager::Init();
    ScriptManager::ResetStack();
    ScriptManager::LinkStandardLibrary();
    ScriptManager::LinkExtensions();
    Compiler::GetStandardConstants();
    // Runs after the runtime is set up and before any script loads.
    SourceFileMap::CheckForUpdate();
    ReadDevSettings();
    // The views' draw targets must not be filtered.
    Graphics::SetTextureInterpolation(false);
    InitViews();
    // The setting is read before init.qsl runs, but the flag is tested after the script returns,
    // so its value at that point decides whether every class loads.
    if (Host::Settings)
        Host::Settings->GetBool("dev", "loadAllClasses", &ScriptManager::LoadAllClasses);
    ScriptManager::LoadScript("init.qsl");
    if (ScriptManager::LoadAllClasses)
        ScriptManager::LoadClasses();
}

void Scene::ResetPerf() {
    // Before any scene has made ObjectLists it is null, and nothing is reset.
    if (ObjectLists)
        ObjectLists->WithAll([](uint32_t, ObjectList* list) { list->ResetPerf(); });
}

// Every event is ignored.
void Scene::OnEvent(unsigned) {}

void Scene::SetCurrent(const char* category, const char* entry) {
    int id = SceneInfo::GetCategoryID(category);
    // An unknown category, or one without entries, leaves both ActiveCategory and
    // CurrentSceneInList as they were.
    if (!SceneInfo::CategoryHasEntries(id))
        return;
    ActiveCategory = id;
    int position = SceneInfo::GetEntryID(id, entry);
    // An entry that is not found gives a negative id, which selects the first entry, 0.
    CurrentSceneInList = position < 0 ? 0 : position;
}

void Scene::SetInfoFromCurrentID() {
    // An invalid category and entry pair leaves the four strings as they were.
    if (!SceneInfo::IsEntryValid(ActiveCategory, CurrentSceneInList))
        return;
    StringUtils::Copy(CurrentID, SceneInfo::GetID(ActiveCategory, CurrentSceneInList).c_str(), sizeof CurrentID);
    StringUtils::Copy(CurrentCategory, SceneInfo::Categories[(size_t)ActiveCategory].Name, sizeof CurrentCategory);
    StringUtils::Copy(CurrentFolder, SceneInfo::GetFolder(ActiveCategory, CurrentSceneInList).c_str(),
                      sizeof CurrentFolder);
    StringUtils::Copy(CurrentResourceFolder, SceneInfo::GetResourceFolder(ActiveCategory, CurrentSceneInList).c_str(),
                      sizeof CurrentResourceFolder);
}

// ==== world state =================================================================================

// 6025, not 6000: one timer second in four lasts 61 steps, and the counter
// may read negative (Milliseconds then reads 0).
void Scene::ProcessSceneTimer() {
    if (!TimeEnabled)
        return;
    // Trace from 0. The 60th call makes next 6000, so TimeCounter becomes -25 and Seconds goes up.
    // From -25 it takes 61 calls (next 6075, counter 50). From 50 and then from 25 it takes sixty
    // calls each (counters 25, then 0), and from 0 sixty again, back to -25. That makes 241 steps
    // per four seconds.
    int next = TimeCounter + 100;
    if (next > 5999) {
        TimeCounter = next - 6025;
        if (++Seconds > 59) {
            Seconds = 0;
            // Minutes wrap to 0 after 59, so the clock never shows past 59:59.
            if (++Minutes > 59)
                Minutes = 0;
        }
    }
    else {
        TimeCounter = next;
    }
    // Integer division truncates toward zero, so -25 gives 0 and 5900 gives 98; Milliseconds stays
    // within 0 to 99.
    Milliseconds = TimeCounter / 60;
}

int Scene::GetPersistenceScopeForObjectDeletion() {
    // 1 and 0 are the values of SCOPE_GAME and SCOPE_SCENE declared in ResourceType.h.
    return NoPersistency ? 1 : 0;
}
