// The scene: the one live world of the engine, which the scene code, the
// renderers, the collector and the natives read and write directly through
// the static members below. Most are references into the scene's one state
// struct (Scene.cpp), whose initialisers are the fresh values ResetState
// restores. Main thread only; nothing here is locked.
#ifndef QUERN_SCENE_SCENE_H
#define QUERN_SCENE_SCENE_H

#include "Prelude.h"

#include <functional>
#include <vector>

#include "render/Tileset.h"
#include "render/View.h"
#include "scene/DrawGroupList.h"
#include "scene/ObjectList.h"
#include "scene/SceneCollisionTypes.h"
#include "scene/SceneLayer.h"

template <typename T>
class HashMap;
class Animator;
class Entity;
class GameTexture;
class ISprite;
class ObjectRegistry;
struct ResourceType;
class Stream;
struct TileConfig;
struct VMValue;

enum {
    MAX_PRIORITY_PER_LAYER = 256,
};

class Scene {
public:
    // ==== entities and lists ====
    // Static list: entities placed by the scene file and the managers;
    // dynamic list: entities spawned at run time. Both are linked through
    // Entity::PrevEntity/NextEntity, the scene-wide list through
    // PrevSceneEntity/NextSceneEntity.
    static Entity*& StaticObjectFirst;
    static Entity*& StaticObjectLast;
    static int& StaticObjectCount;
    static Entity*& DynamicObjectFirst;
    static Entity*& DynamicObjectLast;
    static int& DynamicObjectCount;
    static Entity*& ObjectFirst;
    static Entity*& ObjectLast;
    static int& ObjectCount;
    // One list per script class name, keyed by the CombinedHash of the
    // name, in insertion order; null until the first scene starts.
    static HashMap<ObjectList*>*& ObjectLists;
    // The lists of the classes the scene file places: the same objects as
    // in ObjectLists.
    static HashMap<ObjectList*>*& StaticObjectLists;
    // Named entity registries, keyed by the CombinedHash of the name.
    static HashMap<ObjectRegistry*>*& ObjectRegistries;
    // PriorityPerLayer draw groups (1 to 256 while a scene is loaded).
    static DrawGroupList*& PriorityLists;
    static int& PriorityPerLayer;
    static int& BasePriorityPerLayer;
    // Draw group being drawn; -1 outside the render passes.
    static int& CurrentDrawGroup;
    // Deletion scope of the next load: false deletes Persistence_NONE
    // entities, true also Persistence_SCENE ones.
    static bool& NoPersistency;

    // ==== world state and timer ====
    static int32_t& Frame;
    static bool& Paused;
    static bool& Loaded;
    static bool& DoRestart;
    // The loaded scene's properties by name hash, or null; collector roots.
    static HashMap<VMValue>*& Properties;
    static int& TimeEnabled;
    static int& TimeCounter;
    static int& Minutes;
    static int& Seconds;
    static int& Milliseconds;
    static int& Filter;
    static int& DebugMode;

    // ==== tiles ====
    // The frame, tile size, empty tile, tile and tileset lists, collision
    // planes and overlay flag are the renderers' tile table (TileTable).
    static std::vector<SceneLayer> Layers;
    static bool AnyLayerTileChange;
    static int& TileCount;
    static int BaseTileCount;
    static int BaseTilesetCount;
    static uint16_t& EmptyTile;
    static int& TileWidth;
    static int& TileHeight;
    static int TileAnimationEnabled;
    static std::vector<Tileset>& Tilesets;
    static std::vector<TileSpriteInfo>& TileSpriteInfos;
    static std::vector<TileConfig*>& TileCfg;

    // ==== collision settings ====
    static bool TileCfgLoaded;
    static CollisionSensor (&Sensors)[SCENE_COLLISION_SENSORS];
    static Entity*& CollisionEntity;
    static CollisionBox& CollisionInner;
    static CollisionBox& CollisionOuter;
    static float& CollisionMaskAir;
    static bool& UseCollisionOffset;
    static float& CollisionTolerance;
    static int& FloorAngleTolerance;
    static int& WallAngleTolerance;
    static int& RoofAngleTolerance;
    static float& HighCollisionTolerance;
    static float& LowCollisionTolerance;
    static float& CollisionMinimumDistance;
    static DebugHitbox (&DebugHitboxList)[DEBUG_HITBOX_MAX];
    static int& DebugHitboxCount;
    static bool& ShowHitboxes;

    // ==== views ====
    // The renderers' view table (ViewTable).
    static View (&Views)[MAX_SCENE_VIEWS];
    static int& ViewsActive;
    static int& ViewCurrent;
    // Indices of the active views in drawing order (SortViews).
    static int (&ViewRenderList)[MAX_SCENE_VIEWS];
    static ViewRenderPerf (&PERF_ViewRender)[MAX_SCENE_VIEWS];
    // Bit n: entities (tile layers) may be drawn in view n.
    static int& ObjectViewRenderFlag;
    static int TileViewRenderFlag;
    static int& ShowTileCollisionFlag;
    static int& ShowObjectRegions;
    // From the "dev" settings: skip drawing tile layers, skip entity drawing.
    static bool& DEV_NoTiles;
    static bool& DEV_NoObjectRender;

    // ==== scene names and list position ====
    static char (&CurrentScene)[256];
    static char (&NextScene)[256];
    // Scene-list entry current at the last load.
    static char (&CurrentID)[256];
    static char (&CurrentCategory)[256];
    static char (&CurrentFolder)[256];
    static char (&CurrentResourceFolder)[256];
    static int& ActiveCategory;
    static int& CurrentSceneInList;

    // ==== resources (an entry's index is the script handle) ====
    static std::vector<ResourceType*>& SpriteList;
    static std::vector<ResourceType*>& ImageList;
    static std::vector<ResourceType*>& SoundList;
    static std::vector<ResourceType*>& MusicList;
    static std::vector<ResourceType*>& ModelList;
    static std::vector<ResourceType*>& MediaList;
    static std::vector<GameTexture*>& TextureList;
    static std::vector<Animator*>& AnimatorList;

    // ==== application frame entry points ====
    static void Init();
    static void LoadScene(const char* path);
    static void Restart();
    static void AfterScene();
    // Clears the timing of every class list.
    static void ResetPerf();
    static void Update();
    static void Render();
    static void Dispose();
    // Every member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();
    static void OnEvent(unsigned type);
    // Copies the id, category name, folder and resource folder of the entry
    // at (ActiveCategory, CurrentSceneInList) when that position is valid.
    static void SetInfoFromCurrentID();
    // Moves the scene-list position to the named entry of the category, or
    // to its entry 0 when it has no such entry; a missing or empty category
    // changes nothing. Loads nothing.
    static void SetCurrent(const char* category, const char* entry);

    // ==== the frame (SceneUpdate.cpp) ====
    // The pause filter, then one entity's early, main or late step.
    static void UpdateObjectEarly(Entity* entity);
    static void UpdateObject(Entity* entity);
    static void UpdateObjectLate(Entity* entity);
    // Whether the world pause lets the entity update now.
    static bool PassesPauseFilter(const Entity* entity);
    // Steps every tileset's tile animations when the mode allows it.
    static void RunTileAnimations();

    // ==== loading (SceneLoading.cpp) ====
    // Resizes both collision planes to count tiles, keeping the first
    // records of every flip variant.
    static void SetTileCount(unsigned count);
    // Adds the image at path as one more tileset cut into tiles of the
    // scene's tile size; false when it cannot be had.
    static bool AddTileset(const char* path);

    // ==== views (SceneRender.cpp) ====
    // Draws one view into the current target or its draw target; measure
    // fills the view's timing record.
    static void RenderView(int view, bool measure);
    // Makes a view current for drawing, re-creating its draw target when
    // its size changed.
    static void SetView(int view);
    // Rebuilds ViewRenderList: active views by ascending priority, equal
    // priorities in index order.
    static void SortViews();
    static void SetViewActive(int view, bool active);
    static void SetViewPriority(int view, int priority);
    // View 0 alone active, every priority 0.
    static void ResetViews();
    // Whether the rectangle overlaps an active view (touching from the left
    // or top counts).
    static bool CheckPosOnScreen(float x, float y, float w, float h);

    // ==== world state ====
    // One step of the scene timer while TimeEnabled is non-zero.
    static void ProcessSceneTimer();
    // NoPersistency as 0 or 1: entities of persistence up to it are deleted.
    static int GetPersistenceScopeForObjectDeletion();

    // ==== resources ====
    // The entry at index of the sprite or image list; null for a negative
    // index, one past the list, or a free slot.
    static ResourceType* GetSpriteResource(int index);
    static ResourceType* GetImageResource(int index);
    // Index of the image loaded from path in the image list, loading it into
    // the first free slot on first use; -1 when it yields no texture.
    static int LoadImageResource(const char* path, int unloadPolicy);
    // The sprite of the sprite list's entry at index, or null.
    static ISprite* GetSprite(int index);
    // Finds the entry of the same name in the list (true: index is its
    // place and entry is deleted) or places entry in the first free slot or
    // at the end (false: index is where).
    static bool GetResource(std::vector<ResourceType*>* list, ResourceType* entry, unsigned& index);
    // The same search without placing: false with the first free slot
    // (isSpace) or the list's size.
    static bool GetResourceListSpace(std::vector<ResourceType*>* list, ResourceType* entry, unsigned& index,
                                     bool& isSpace);
    // Handles into the lists, -1 when the resource does not load. A name
    // already loaded gives its old handle; its scope stays.
    static int LoadSpriteResource(const char* name, int unloadPolicy);
    static int LoadSoundResource(const char* name, int unloadPolicy);
    static int LoadMusicResource(const char* name, int unloadPolicy);
    static int LoadModelResource(const char* name, int unloadPolicy);
    static int LoadFontResource(const char* name, int pixelSize, int unloadPolicy);
    static int LoadVideoResource(const char* name, int unloadPolicy);
    // Frees every entry whose scope, read unsigned, is at most scope.
    static void DisposeInScope(unsigned scope);
    static void UnloadTilesets();
    static bool GetTextureListSpace(unsigned* index);
    // Stores the texture in the first free slot or at the end; its index.
    static int AddGameTexture(GameTexture* texture);
    static bool FindGameTextureByID(int id, unsigned& index);

    // ==== entity lists (SceneEntityLists.cpp) ====
    // Appends to the given list, the entity's class list and the scene-wide
    // list; an entity without a class list is an internal fault.
    static void Add(Entity** first, Entity** last, int* count, Entity* entity);
    static void AddStatic(ObjectList* list, Entity* entity);
    static void AddDynamic(ObjectList* list, Entity* entity);
    // Unlinks the entity from the given list and takes it out of the scene;
    // nothing for null or an entity already removed.
    static void Remove(Entity** first, Entity** last, int* count, Entity* entity);
    static void AddToScene(Entity* entity);
    static void RemoveFromScene(Entity* entity);
    // Takes the entity out of its class list, every registry, every draw
    // group and the scene-wide list, then runs its Remove event. The static
    // or dynamic list is the caller's.
    static void RemoveObject(Entity* entity);
    // Calls fn on each entity through NextEntity (NextSceneEntity for
    // IterateAll), reading the successor first.
    static void Iterate(Entity* first, const std::function<void(Entity*)>& fn);
    static void IterateAll(Entity* first, const std::function<void(Entity*)>& fn);
    static void ResetPriorityListIndex(Entity* first);
    // Removes every entity of the list from the scene and empties the list;
    // the collector frees them later. Entities that the Remove events make
    // meanwhile are taken out without events of their own.
    static void DeleteObjects(Entity** first, Entity** last, int* count);
    // Unlinks and removes every live entity of persistence up to
    // NoPersistency, among those the list held when it began; entities that
    // the Remove events make meanwhile stay.
    static void RemoveNonPersistentObjects(Entity** first, Entity** last, int* count);
    static void DeleteAllObjects();
    // Disposes of and deletes an entity marked removed; does nothing to one
    // still in the scene. The collector calls it when it frees the entity's
    // script instance.
    static void DeleteRemoved(Entity* entity);

    // ==== draw groups (SceneEntityLists.cpp) ====
    static void InitPriorityLists();
    // Clamps count to 1..256; new groups start empty.
    static void SetPriorityPerLayer(int count);
    static void ClearPriorityLists();
    static void FreePriorityLists();
    static void ResetPriorityListState();
    // The draw group of a script's group number taken modulo the count;
    // null for a negative number and while there are no groups.
    static DrawGroupList* GetDrawGroup(int group);

    // ==== class lists, registries, static classes (SceneObjectLists.cpp) ====
    static void InitObjectListsAndRegistries();
    static void ResetObjectListState();
    // The list of a class, made on first use (running its load function
    // when callLoad is set).
    static ObjectList* GetObjectList(const char* name, bool callLoad);
    static ObjectList* GetObjectList(const char* name);
    // The list of a class the scene file places. A class without a script
    // is warned of, once per scene load.
    static ObjectList* GetStaticObjectList(const char* name);
    // The most entities one scene file may place; those past it are not
    // spawned. A game sets it with engine/maxSceneEntities in GameConfig.xml.
    static uint32_t& MaxFileEntities;
    // Spawns an entity of the class for the scene file being read: null when
    // the class has no script, or once the file has placed MaxFileEntities
    // (counted from BeginFileEntities).
    static Entity* SpawnFileEntity(ObjectList* list);
    // Around the reading of a scene file: End warns, naming the file, of the
    // entities it placed past the limit.
    static void BeginFileEntities();
    static void EndFileEntities(const char* path);
    // A new list, entered nowhere; the caller owns it.
    static ObjectList* NewObjectList(const char* name);
    // Makes the "Static" class list and its entity, the script's "global".
    static void AddStaticClass();
    static void CallGameStart();
    // Spawns one entity of a class into the static list.
    static void SpawnStaticObject(const char* name);
    static void AddManagers();
    // The "Static" entity, or null.
    static Entity* GetStaticObject();

    // ==== tiles (SceneTiles.cpp) ====
    // The animator any tileset keeps for the tile, or null.
    static TileAnimator* GetTileAnimator(int tileID);
    // Writes one tile word into a layer cell. Layer, cell and solidities
    // (0 to 3) are the caller's to keep in range; only the tile index is
    // masked.
    static void SetTile(int layer, int x, int y, int tile, int flipX, int flipY, int solidA, int solidB);

    // ==== tile collision (SceneTileCollisions.cpp) ====
    // Makes both planes for the tiles just read, every table entry 16.
    static void InitTileCollisions();
    // Fills the planes from an RSDK or own-format file, chosen by its magic.
    static void LoadTileCollisions(const char* path, size_t tileset);
    // The rest of an RSDK "TileConfig.bin" after its magic: tiles 0 to 1023
    // of both planes (no more than the planes hold).
    static void LoadRSDKTileConfig(size_t tileset, Stream* stream);
    // The rest of an own-format "TCOL" file after its magic, for the tiles
    // of one tileset (SceneQCOLTileConfig.cpp).
    static void LoadQCOLTileConfig(uint32_t tilesetIndex, Stream* stream);
    // One 38-byte RSDK tile into an unflipped record and its three flipped
    // variants.
    static void ReadRSDKTile(TileConfig* record, const uint8_t* source);
    // Sets every table entry of count records to 16; angles and flags stay.
    static void ClearTileCollisions(TileConfig* records, size_t count);
    static void UnloadTileCollisions();

    // ==== tile sensing (SceneTileSensing.cpp) ====
    // The record of a tile word on a plane: null for an empty cell, a tile
    // index past the planes, or a plane that does not exist.
    static TileConfig* GetTileConfig(uint32_t tileWord, int plane);
    // The angle byte (chosen by sides) of the first collidable layer solid at
    // pixel (x, y), or -1.
    static int CollisionAt(int x, int y, int plane, int sides, int* unused);
    // Walks length pixels of tiles from (x, y) in a SensorDirection and
    // reports the nearest surface into the sensor; its angle, or -1.
    static int CollisionInLine(int x, int y, int direction, int length, int plane, bool compareAngle,
                               Sensor* sensor);

    // ==== object movement (SceneObjectMovement.cpp) ====
    static void SetupCollisionConfig(float minimumDistance, float lowTolerance, float highTolerance,
                                     int floorAngleTolerance, int wallAngleTolerance, int roofAngleTolerance);
    // Moves an entity by its tile-movement speeds: freely in the air, along
    // the floor on the ground.
    static void ProcessObjectMovement(Entity* entity, const CollisionBox* outerBox, const CollisionBox* innerBox);
    static void ProcessAirCollision_Down();
    static void ProcessAirCollision_Up();
    // Places sensors 0 to 3 around sensor 4 for the entity's collision mode.
    static void SetPathGripSensors(CollisionSensor* sensors);
    // Snaps one floor probe onto the surface below or near it.
    static void FindFloorPosition(CollisionSensor* sensor);
    static void ProcessPathGrip();
    // Kept for scripts written against them: they do nothing.
    static bool ObjectTileCollision(Entity* entity, int cLayers, int cMode, int cPlane, int xOffset, int yOffset,
                                    bool setPos);
    static bool ObjectTileGrip(Entity* entity, int cLayers, int cMode, int cPlane, float xOffset, float yOffset,
                               float tolerance);

    // ==== object collision (SceneObjectCollision.cpp) ====
    // Records a tested box for debug drawing; the index of its entry, or -1
    // when the list is full.
    static int AddDebugHitbox(int type, int direction, Entity* entity, const CollisionBox* hitbox);
    static bool CheckObjectCollisionTouch(Entity* thisEntity, const CollisionBox* thisHitbox, Entity* otherEntity,
                                          const CollisionBox* otherHitbox);
    static bool CheckObjectCollisionCircle(Entity* thisEntity, float thisRadius, Entity* otherEntity,
                                           float otherRadius);
    // Pushes the other entity out of this one's box along the shorter way.
    static bool CheckObjectCollisionBox(Entity* thisEntity, const CollisionBox* thisHitbox, Entity* otherEntity,
                                        const CollisionBox* otherHitbox, bool setValues);
    // Catches the other entity falling onto the top of this one's box.
    static bool CheckObjectCollisionPlatform(Entity* thisEntity, const CollisionBox* thisHitbox,
                                             Entity* otherEntity, const CollisionBox* otherHitbox, bool setValues);

private:
    // Frees the layers, both collision planes and the scene's properties.
    static void FreeTileData();
    // Marks the "Static" entity removed so that the collector frees it.
    static void ReleaseStaticObject();
    // Deletes every class list and registry, their maps and the "Static"
    // class list.
    static void FreeObjectLists();
};

// Runs a class's load function when it has entities or is a static class.
void ObjectList_CallLoads(uint32_t key, ObjectList* list);
// Runs a class's global update function when its activity allows it.
void ObjectList_CallGlobalUpdates(uint32_t key, ObjectList* list);

#endif
