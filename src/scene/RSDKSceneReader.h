// RSDK scenes: the scene file (tile layers and placed objects), the tileset
// image "16x16Tiles.gif" beside it, and the palettes of the game and stage
// configuration files. Objects and their attributes are named by hash only;
// "ObjectList.txt" and "PropertyList.txt" give the names behind them.
#ifndef QUERN_SCENE_RSDK_SCENE_READER_H
#define QUERN_SCENE_RSDK_SCENE_READER_H

#include "Prelude.h"

#include <vector>

template <typename T>
class HashMap;
class SceneInput;
class SceneLayer;
class Stream;

enum {
    // Entity slots of one RSDK scene; Player entities excepted, an entity
    // outside them is not placed.
    RSDK_SLOT_COUNT = 2368,
    // Global tile indices of an RSDK scene: ten bits of a tile value.
    RSDK_TILE_COUNT = 1024,
    RSDK_EMPTY_TILE = 1023,
    RSDK_DRAW_GROUPS = 16,
};

class RSDKSceneReader {
public:
    // "CFG" and a zero byte, read as a little-endian number: the magic of the
    // configuration files, and of a stream the scene loader hands over.
    static const uint32_t Magic = 0x00474643;

    // The name tables are loaded once, on the first RSDK scene of the run.
    static bool& Initialized;
    // The whole text of each list, split into its lines in place; null when
    // the file was missing.
    static char*& ObjectNames;
    static char*& PropertyNames;
    // Object-name hash to script class name, attribute-name hash to
    // attribute name; keyed by CombinedHash, as a scene file names them.
    static HashMap<const char*>*& ObjectHashes;
    static HashMap<const char*>*& PropertyHashes;
    // The name hash of "Player", whose entities need no slot.
    static uint32_t& HACK_PlayerNameHash;

    // Reads a scene from the stream's current position and closes the
    // stream; folder is the scene's folder, ending in a slash, where the
    // tileset image and the stage configuration are found. The whole file
    // is checked before the scene changes: a damaged one changes nothing
    // and gives false (logged). Without "ObjectList.txt" every read gives
    // false.
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);

    // ---- name lists (RSDKNameLists.cpp) ----
    static void LoadObjectList();
    static void LoadPropertyList();
    // Frees both tables; the next scene read loads them again.
    static void Dispose();
    // Every member back to a fresh process's value. Frees nothing.
    static void ResetState();

    // ---- the folder's other files (RSDKStageFiles.cpp) ----
    // Cuts "16x16Tiles.gif" of the folder into the scene's tiles and takes
    // palette 0 from its colour table; false when it does not load.
    static bool LoadTileset(const char* folder);
    // Load the palette banks of a stage or game configuration file into
    // palettes 0 to 7; a missing, foreign or damaged file changes nothing.
    static void StageConfig_GetColors(const char* path);
    static void GameConfig_GetColors(const char* path);

    // ---- objects (RSDKObjects.cpp) ----
    struct Attribute {
        uint32_t NameHash;
        uint8_t Type;
    };
    struct EntityRecord {
        uint16_t Slot;
        uint32_t X;
        uint32_t Y;
        // Where the entity's attribute values start in the file.
        size_t ValuesAt;
    };
    struct ObjectDefinition {
        uint32_t NameHash;
        std::vector<Attribute> Attributes;
        std::vector<EntityRecord> Entities;
    };
    // Reads one object definition, skipping its entities' values by their
    // types; false when the file ends inside it.
    static bool ReadObjectDefinition(SceneInput& input, ObjectDefinition* definition);
    // Spawns the entities of the definitions into the scene, reading their
    // values again from the file; false when the slots cannot be had.
    static bool SpawnObjects(SceneInput& input, const std::vector<ObjectDefinition>& definitions);

    // One layer record into layers; false when the file ends inside it or
    // the layer is too large (logged).
    static bool ReadLayer(SceneInput& input, std::vector<SceneLayer>& layers, size_t* cells);
};

#endif
