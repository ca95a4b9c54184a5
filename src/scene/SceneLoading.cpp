// Changing the loaded scene and bringing it back to its start: the scene
// load, the restart, the end-of-frame step that carries out requests, and
// the tile count and run-time tilesets that a restart trims again.
#include "Prelude.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/Wait.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TileConfig.h"
#include "scene/Entity.h"
#include "scene/ObjectRegistry.h"
#include "scene/QuernSceneReader.h"
#include "scene/ResourceType.h"
#include "scene/RSDKSceneReader.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "scene/TiledMapReader.h"
#include "script/ScriptManager.h"

namespace {

enum : uint32_t {
    MAGIC_QUERN_SCENE = 0x4E435351,  // "QSCN"
    MAGIC_RSDK_CONFIG = 0x00474643,  // "CFG\0"
};

enum { SCENE_FOLDER_MAX = 4096 };

// ==== entities ====

// Takes the entities that do not survive out of every class list and
// registry; with staticToo the static list's as well as the dynamic list's.
void DropNonPersistentMembers(bool staticToo) {
    int scope = Scene::GetPersistenceScopeForObjectDeletion();
    Scene::ObjectLists->WithAll([scope, staticToo](uint32_t, ObjectList* list) {
        if (staticToo)
            list->RemoveNonPersistentFromLinkedList(Scene::StaticObjectFirst, scope);
        list->RemoveNonPersistentFromLinkedList(Scene::DynamicObjectFirst, scope);
    });
    Scene::ObjectRegistries->WithAll([scope, staticToo](uint32_t, ObjectRegistry* registry) {
        if (staticToo)
            registry->RemoveNonPersistentFromLinkedList(Scene::StaticObjectFirst, scope);
        registry->RemoveNonPersistentFromLinkedList(Scene::DynamicObjectFirst, scope);
    });
}

// The lists stay in ObjectLists; the reader names the static classes anew.
void ForgetStaticClasses() {
    std::vector<uint32_t> keys;
    Scene::StaticObjectLists->WithAll([&keys](uint32_t key, ObjectList*) { keys.push_back(key); });
    for (uint32_t key : keys)
        Scene::StaticObjectLists->Remove(key);
}

// ==== tiles ====

void RestoreLayerTiles() {
    for (SceneLayer& layer : Scene::Layers) {
        if (layer.Tiles && layer.TilesBackup)
            memcpy(layer.Tiles, layer.TilesBackup, (size_t)layer.TileDataSize);
    }
    Scene::AnyLayerTileChange = false;
}

// Drops the tilesets added after the scene was read.
void TrimTilesets() {
    while (Scene::Tilesets.size() > (size_t)Scene::BaseTilesetCount && !Scene::Tilesets.empty()) {
        delete Scene::Tilesets.back().Sprite;
        Scene::Tilesets.pop_back();
    }
    if (Scene::TileCount != Scene::BaseTileCount) {
        Scene::TileSpriteInfos.resize((size_t)Scene::BaseTileCount, TileSpriteInfo{});
        Scene::SetTileCount((unsigned)Scene::BaseTileCount);
    }
}

// ==== reading ====

// The path up to and including its last slash, or the whole path.
std::string SceneFolder(const char* path) {
    const char* slash = strrchr(path, '/');
    size_t length = slash ? (size_t)(slash - path) + 1 : strlen(path);
    if (length >= SCENE_FOLDER_MAX)
        length = SCENE_FOLDER_MAX - 1;
    return std::string(path, length);
}

// Picks the reader by the file's first four bytes, else by its name.
void ReadSceneFile(ResourceStream* stream, const char* path, const char* folder) {
    LoadingFile reading(path);
    uint32_t magic = stream->Length() >= 4 ? stream->ReadUInt32() : 0;
    if (magic == MAGIC_QUERN_SCENE) {
        stream->Seek(0);
        QuernSceneReader::Read(stream, folder);
        return;
    }
    if (magic == MAGIC_RSDK_CONFIG) {
        stream->Seek(0);
        RSDKSceneReader::Read(stream, folder);
        return;
    }
    stream->Close();
    if (StringUtils::StrCaseStr(path, ".bin"))
        RSDKSceneReader::Read(path, folder);
    else if (StringUtils::StrCaseStr(path, ".qcsn"))
        QuernSceneReader::Read(path, folder);
    else
        TiledMapReader::Read(path, folder);
}

// ==== tile collisions ====

bool EntryNamesFile(int category, int entry, const char* path) {
    if (!SceneInfo::IsEntryValid(category, entry))
        return false;
    char* name = StringUtils::NormalizePath(SceneInfo::GetFilename(category, entry).c_str());
    bool same = name && strcmp(name, path) == 0;
    Memory::Free(name);
    return same;
}

int FindEntryInCategory(int category, const char* path) {
    int count =
        SceneInfo::IsCategoryValid(category) ? (int)SceneInfo::Categories[(size_t)category].Entries.size() : 0;
    for (int entry = 0; entry < count; entry++) {
        if (EntryNamesFile(category, entry, path))
            return entry;
    }
    return -1;
}

// Moves the list position to the entry that names the scene file: the
// current one when it does, else the first in the active category, else
// the first in the list. False, leaving the position, when none does.
bool FollowSceneListEntry(const char* path) {
    if (EntryNamesFile(Scene::ActiveCategory, Scene::CurrentSceneInList, path))
        return true;
    int entry = FindEntryInCategory(Scene::ActiveCategory, path);
    if (entry >= 0) {
        Scene::CurrentSceneInList = entry;
        return true;
    }
    for (int category = 0; category < (int)SceneInfo::Categories.size(); category++) {
        entry = FindEntryInCategory(category, path);
        if (entry >= 0) {
            Scene::ActiveCategory = category;
            Scene::CurrentSceneInList = entry;
            return true;
        }
    }
    return false;
}

// A scene's tile collisions are those of its own folder, whether it was
// loaded from its scene-list entry or by its path (from the command line
// or a script): a path that an entry names moves the list position there;
// a map that no entry names reads the file beside it.
void LoadSceneTileCollisions(const char* path) {
    Scene::InitTileCollisions();
    bool listed = FollowSceneListEntry(path);
    Scene::SetInfoFromCurrentID();
    std::string file;
    if (listed) {
        file = SceneInfo::GetTileConfigFilename(Scene::ActiveCategory, Scene::CurrentSceneInList);
    }
    else {
        const char* slash = strrchr(path, '/');
        file = std::string(path, slash ? (size_t)(slash - path) + 1 : 0) + "TileConfig.bin";
    }
    Scene::LoadTileCollisions(file.c_str(), 0);
}

void SendGameStart() {
    if (!Host::GameStart)
        return;
    Entity* global = Scene::GetStaticObject();
    if (global)
        global->GameStart();
    Host::GameStart = false;
}

// ==== restart passes ====

void InitializePass() {
    Scene::Iterate(Scene::StaticObjectFirst, [](Entity* entity) {
        if (entity->Persistence == Persistence_NONE)
            entity->Created = entity->PostCreated = false;
        else if (entity->Created)
            return;
        entity->X = entity->InitialX;
        entity->Y = entity->InitialY;
        entity->Initialize();
    });
}

// The keys are gathered first: the map is not changed while it is walked.
void DropEmptyClassLists() {
    std::vector<uint32_t> empty;
    Scene::ObjectLists->WithAll([&empty](uint32_t key, ObjectList* list) {
        if (list->Count() == 0 && !Scene::StaticObjectLists->Exists(key))
            empty.push_back(key);
    });
    for (uint32_t key : empty) {
        delete Scene::ObjectLists->Get(key);
        Scene::ObjectLists->Remove(key);
    }
}

void RestartEntities() {
    InitializePass();
    Scene::Iterate(Scene::StaticObjectFirst, [](Entity* entity) {
        if (!entity->Created)
            entity->Create();
    });
    if (Scene::ObjectLists)
        DropEmptyClassLists();
    Scene::Iterate(Scene::StaticObjectFirst, [](Entity* entity) {
        if (!entity->PostCreated)
            entity->PostCreate();
    });
    bool loaded = Scene::Loaded;
    Scene::IterateAll(Scene::ObjectFirst, [loaded](Entity* entity) {
        if (loaded)
            entity->OnSceneRestart();
        else
            entity->OnSceneLoad();
    });
}

void ResetWorldState() {
    View& first = Scene::Views[0];
    first.X = first.Y = first.Z = 0.0f;
    Scene::ViewCurrent = 0;
    Graphics::CurrentView = nullptr;
    Scene::Frame = 0;
    Scene::Paused = false;
    Scene::TileAnimationEnabled = 1;
    Scene::TimeCounter = Scene::Minutes = Scene::Seconds = Scene::Milliseconds = 0;
    Scene::DebugMode = 0;
    Scene::ResetViews();
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
}

}  // namespace

// ==== loading ====================================================================================

// The entities' Remove events run before the scene-scope resources go, so
// that a script's "Dispose" still finds the sprites and sounds it used.
void Scene::LoadScene(const char* path) {
    InitObjectListsAndRegistries();
    DropNonPersistentMembers(true);
    RemoveNonPersistentObjects(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount);
    RemoveNonPersistentObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    DisposeInScope(SCOPE_SCENE);
    ForgetStaticClasses();
    ClearPriorityLists();
    FreeTileData();
    ScriptManager::ResetStack();
    ScriptManager::ForceGarbageCollection();

    char* normalized = StringUtils::NormalizePath(path ? path : "");
    std::string folder = SceneFolder(normalized);
    StringUtils::Copy(CurrentScene, normalized, sizeof CurrentScene);
    UnloadTilesets();
    TileWidth = TileHeight = 16;
    EmptyTile = 0;
    FreePriorityLists();
    if (Host::GameStart)
        AddStaticClass();

    Log::Print(LOG_INFO, "Starting scene \"%s\"...", normalized);
    ResourceStream* stream = Wait::QuitRequested() ? nullptr : ResourceStream::New(normalized);
    if (stream) {
        BeginFileEntities();
        ReadSceneFile(stream, normalized, folder.c_str());
        EndFileEntities(normalized);
        if (!Wait::QuitRequested())
            LoadSceneTileCollisions(normalized);
    }
    if (Wait::QuitRequested()) {
        // The readers stop where they are, without a word on what they
        // left out.
        Log::Print(LOG_INFO, "Scene \"%s\" was not loaded whole: the game is quitting.", normalized);
        BaseTileCount = TileCount;
        BaseTilesetCount = (int)Tilesets.size();
    }
    else if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", normalized);
        // Nothing was read: the restart must not trim by the last scene's
        // counts.
        BaseTileCount = TileCount;
        BaseTilesetCount = (int)Tilesets.size();
    }
    SendGameStart();
    Loaded = false;
    Memory::Free(normalized);
}

void Scene::Restart() {
    ResetWorldState();
    Graphics::UnloadSceneData();
    if (AnyLayerTileChange)
        RestoreLayerTiles();
    ClearPriorityLists();
    if (ObjectLists && ObjectRegistries)
        DropNonPersistentMembers(false);
    RemoveNonPersistentObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    TrimTilesets();
    for (Tileset& tileset : Tilesets)
        tileset.RestartAnimations();
    if (ObjectLists)
        ObjectLists->WithAll(ObjectList_CallLoads);
    RestartEntities();

    Loaded = true;
    ScriptManager::ResetStack();
    ScriptManager::RequestGarbageCollection();
    Host::FirstFrame = true;
}

// The requested path is taken out of NextScene before the load runs: a
// script that asks for a scene during the load asks for the next one,
// rather than changing the path being read.
void Scene::AfterScene() {
    ScriptManager::ResetStack();
    ScriptManager::RequestGarbageCollection();
    if (NextScene[0]) {
        char path[sizeof NextScene];
        StringUtils::Copy(path, NextScene, sizeof path);
        NextScene[0] = '\0';
        ScriptManager::ForceGarbageCollection();
        LoadScene(path);
        DoRestart = true;
    }
    if (DoRestart) {
        Restart();
        NoPersistency = false;
        DoRestart = false;
    }
}

// ==== tiles ======================================================================================

// Every record past the kept ones starts as a fresh plane's would: tables
// of 16, angles and flags zero.
void Scene::SetTileCount(unsigned count) {
    unsigned old = (unsigned)TileCount;
    unsigned kept = old < count ? old : count;
    if (TileCfg.empty()) {
        TileCount = (int)count;
        return;
    }
    for (TileConfig*& plane : TileCfg) {
        TileConfig* resized =
            (TileConfig*)Memory::TrackedCalloc("Scene::TileCfg", (size_t)count * 4, sizeof(TileConfig));
        if (!resized) {
            Log::Print(LOG_ERROR, "Out of memory for tile collisions!");
            return;
        }
        ClearTileCollisions(resized, (size_t)count * 4);
        for (unsigned variant = 0; variant < 4 && plane; variant++)
            memcpy(resized + variant * count, plane + variant * old, kept * sizeof(TileConfig));
        Memory::Free(plane);
        plane = resized;
    }
    TileCount = (int)count;
}

// A zero tile size would cut the image into no tiles by dividing by zero.
bool Scene::AddTileset(const char* path) {
    if (TileWidth <= 0 || TileHeight <= 0 || !path)
        return false;
    ISprite* sprite = new ISprite();
    Texture* sheet = sprite->AddSpriteSheet(path);
    if (!sheet) {
        delete sprite;
        return false;
    }
    int columns = (int)(sheet->Width / (unsigned)TileWidth);
    int count = (int)(sheet->Height / (unsigned)TileHeight) * columns;
    sprite->ReserveAnimationCount(1);
    sprite->AddAnimation("TileSprite", 0, 0, count);

    int tilesetIndex = (int)Tilesets.size();
    Tilesets.push_back(Tileset(sprite, TileWidth, TileHeight, 0, (int)TileSpriteInfos.size(), count, path));
    for (int i = 0; i < count; i++) {
        int frame = (int)sprite->Animations[0].Frames.size();
        TileSpriteInfos.push_back(TileSpriteInfo{sprite, 0, frame, tilesetIndex});
        sprite->AddFrame(0, 0, TileWidth * (i % columns), TileHeight * (i / columns), TileWidth, TileHeight,
                         -(TileWidth / 2), -(TileHeight / 2), 0);
    }
    sprite->RefreshGraphicsID();
    SetTileCount((unsigned)(TileCount + count));
    return true;
}
