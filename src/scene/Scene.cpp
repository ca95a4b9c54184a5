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

Entity* Scene::StaticObjectFirst = nullptr;
Entity* Scene::StaticObjectLast = nullptr;
int Scene::StaticObjectCount = 0;
Entity* Scene::DynamicObjectFirst = nullptr;
Entity* Scene::DynamicObjectLast = nullptr;
int Scene::DynamicObjectCount = 0;
Entity* Scene::ObjectFirst = nullptr;
Entity* Scene::ObjectLast = nullptr;
int Scene::ObjectCount = 0;
HashMap<ObjectList*>* Scene::ObjectLists = nullptr;
HashMap<ObjectList*>* Scene::StaticObjectLists = nullptr;
HashMap<ObjectRegistry*>* Scene::ObjectRegistries = nullptr;
DrawGroupList* Scene::PriorityLists = nullptr;
int Scene::PriorityPerLayer = 0;
int Scene::BasePriorityPerLayer = 32;
int Scene::CurrentDrawGroup = -1;
bool Scene::NoPersistency = false;

int32_t& Scene::Frame = TileTable::Frame;
bool Scene::Paused = false;
bool Scene::Loaded = false;
bool Scene::DoRestart = false;
HashMap<VMValue>* Scene::Properties = nullptr;
int Scene::TimeEnabled = 0;
int Scene::TimeCounter = 0;
int Scene::Minutes = 0;
int Scene::Seconds = 0;
int Scene::Milliseconds = 0;
int Scene::Filter = 0xFF;
int Scene::DebugMode = 0;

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
CollisionSensor Scene::Sensors[SCENE_COLLISION_SENSORS];
Entity* Scene::CollisionEntity = nullptr;
CollisionBox Scene::CollisionInner;
CollisionBox Scene::CollisionOuter;
float Scene::CollisionMaskAir = 0.0f;
bool Scene::UseCollisionOffset = false;
float Scene::CollisionTolerance = 0.0f;
int Scene::FloorAngleTolerance = 32;
int Scene::WallAngleTolerance = 32;
int Scene::RoofAngleTolerance = 32;
float Scene::HighCollisionTolerance = 14.0f;
float Scene::LowCollisionTolerance = 8.0f;
float Scene::CollisionMinimumDistance = 14.0f;
DebugHitbox Scene::DebugHitboxList[DEBUG_HITBOX_MAX];
int Scene::DebugHitboxCount = 0;
bool Scene::ShowHitboxes = false;

View (&Scene::Views)[MAX_SCENE_VIEWS] = ViewTable::Views;
int Scene::ViewsActive = 1;
int& Scene::ViewCurrent = ViewTable::Current;
int Scene::ViewRenderList[MAX_SCENE_VIEWS];
ViewRenderPerf Scene::PERF_ViewRender[MAX_SCENE_VIEWS];
int Scene::ObjectViewRenderFlag = 0;
int Scene::TileViewRenderFlag = 0;
int& Scene::ShowTileCollisionFlag = TileTable::ShowTileCollisionFlag;
int Scene::ShowObjectRegions = 0;
bool Scene::DEV_NoTiles = false;
bool Scene::DEV_NoObjectRender = false;

char Scene::CurrentScene[256];
char Scene::NextScene[256];
char Scene::CurrentID[256];
char Scene::CurrentCategory[256];
char Scene::CurrentFolder[256];
char Scene::CurrentResourceFolder[256];
int Scene::ActiveCategory = 0;
int Scene::CurrentSceneInList = 0;

std::vector<ResourceType*> Scene::SpriteList;
std::vector<ResourceType*> Scene::ImageList;
std::vector<ResourceType*> Scene::SoundList;
std::vector<ResourceType*> Scene::MusicList;
std::vector<ResourceType*> Scene::ModelList;
std::vector<ResourceType*> Scene::MediaList;
std::vector<GameTexture*> Scene::TextureList;
std::vector<Animator*> Scene::AnimatorList;

// The values above, once more, for a run that starts over in the same
// process.
void Scene::ResetState() {
    StaticObjectFirst = StaticObjectLast = nullptr;
    StaticObjectCount = 0;
    DynamicObjectFirst = DynamicObjectLast = nullptr;
    DynamicObjectCount = 0;
    ObjectFirst = ObjectLast = nullptr;
    ObjectCount = 0;
    ObjectLists = StaticObjectLists = nullptr;
    ObjectRegistries = nullptr;
    ResetPriorityListState();
    ResetObjectListState();
    PriorityPerLayer = 0;
    BasePriorityPerLayer = 32;
    CurrentDrawGroup = -1;
    NoPersistency = false;

    Frame = 0;
    Paused = Loaded = DoRestart = false;
    Properties = nullptr;
    TimeEnabled = TimeCounter = Minutes = Seconds = Milliseconds = 0;
    Filter = 0xFF;
    DebugMode = 0;

    Layers.clear();
    AnyLayerTileChange = false;
    TileCount = BaseTileCount = BaseTilesetCount = 0;
    EmptyTile = 0;
    TileWidth = TileHeight = 16;
    TileAnimationEnabled = 1;
    Tilesets.clear();
    TileSpriteInfos.clear();
    TileCfg.clear();
    TileCfgLoaded = false;
    for (CollisionSensor& sensor : Sensors)
        sensor = CollisionSensor();
    CollisionEntity = nullptr;
    CollisionInner = CollisionOuter = CollisionBox();
    CollisionMaskAir = 0.0f;
    UseCollisionOffset = false;
    CollisionTolerance = 0.0f;
    FloorAngleTolerance = WallAngleTolerance = RoofAngleTolerance = 32;
    HighCollisionTolerance = 14.0f;
    LowCollisionTolerance = 8.0f;
    CollisionMinimumDistance = 14.0f;
    for (DebugHitbox& hitbox : DebugHitboxList)
        hitbox = DebugHitbox();
    DebugHitboxCount = 0;
    ShowHitboxes = false;

    for (View& view : Views)
        view = View();
    ViewsActive = 1;
    ViewCurrent = 0;
    for (int& index : ViewRenderList)
        index = 0;
    for (ViewRenderPerf& perf : PERF_ViewRender)
        perf = ViewRenderPerf();
    ObjectViewRenderFlag = TileViewRenderFlag = 0;
    ShowTileCollisionFlag = ShowObjectRegions = 0;
    DEV_NoTiles = DEV_NoObjectRender = false;

    CurrentScene[0] = NextScene[0] = CurrentID[0] = CurrentCategory[0] = '\0';
    CurrentFolder[0] = CurrentResourceFolder[0] = '\0';
    ActiveCategory = CurrentSceneInList = 0;

    SpriteList.clear();
    ImageList.clear();
    SoundList.clear();
    MusicList.clear();
    ModelList.clear();
    MediaList.clear();
    TextureList.clear();
    AnimatorList.clear();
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
    settings->GetInteger("dev", "viewCollision", &Scene::ShowTileCollisionFlag);
}

// Every view sized to the window, using a draw target of that size (made
// when the view is first drawn) and its own matrices, view 0 the only
// active one.
void InitViews() {
    Scene::ViewCurrent = 0;
    for (View& view : Scene::Views) {
        view.Active = false;
        view.Priority = 0;
        view.Software = Graphics::UseSoftwareRenderer;
        view.Width = view.OutputWidth = (float)Host::WindowWidth;
        view.Height = view.OutputHeight = (float)Host::WindowHeight;
        view.Stride = Math::CeilPOT((int)view.Width);
        view.FOV = 45.0f;
        view.UsePerspective = false;
        view.UseDrawTarget = true;
        view.ProjectionMatrix = Matrix4x4::Create();
        view.BaseProjectionMatrix = Matrix4x4::Create();
    }
    Scene::Views[0].Active = true;
    Scene::ViewsActive = 1;
    Scene::ObjectViewRenderFlag = -1;
    Scene::TileViewRenderFlag = -1;
}

}  // namespace

// Starts the world and the script runtime, then runs the start-up script.
void Scene::Init() {
    CurrentScene[0] = NextScene[0] = '\0';
    GarbageCollector::Init();
    Compiler::Init();
    Host::GameStart = true;
    ScriptManager::Init();
    ScriptManager::ResetStack();
    ScriptManager::LinkStandardLibrary();
    ScriptManager::LinkExtensions();
    Compiler::GetStandardConstants();
    SourceFileMap::CheckForUpdate();
    ReadDevSettings();
    // The views' draw targets must not be filtered.
    Graphics::SetTextureInterpolation(false);
    InitViews();
    if (Host::Settings)
        Host::Settings->GetBool("dev", "loadAllClasses", &ScriptManager::LoadAllClasses);
    ScriptManager::LoadScript("init.qsl");
    if (ScriptManager::LoadAllClasses)
        ScriptManager::LoadClasses();
}

void Scene::ResetPerf() {
    if (ObjectLists)
        ObjectLists->WithAll([](uint32_t, ObjectList* list) { list->ResetPerf(); });
}

void Scene::OnEvent(unsigned) {}

void Scene::SetCurrent(const char* category, const char* entry) {
    int id = SceneInfo::GetCategoryID(category);
    if (!SceneInfo::CategoryHasEntries(id))
        return;
    ActiveCategory = id;
    int position = SceneInfo::GetEntryID(id, entry);
    CurrentSceneInList = position < 0 ? 0 : position;
}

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

// ==== world state =================================================================================

// 6025, not 6000: one timer second in four lasts 61 steps, and the counter
// may read negative (Milliseconds then reads 0).
void Scene::ProcessSceneTimer() {
    if (!TimeEnabled)
        return;
    int next = TimeCounter + 100;
    if (next > 5999) {
        TimeCounter = next - 6025;
        if (++Seconds > 59) {
            Seconds = 0;
            if (++Minutes > 59)
                Minutes = 0;
        }
    }
    else {
        TimeCounter = next;
    }
    Milliseconds = TimeCounter / 60;
}

int Scene::GetPersistenceScopeForObjectDeletion() {
    return NoPersistency ? 1 : 0;
}
