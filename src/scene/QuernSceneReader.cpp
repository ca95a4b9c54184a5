/*
 * Loads a scene file in two phases. The first phase reads and checks the layers, scripted classes
 * and entity records into a SceneFile without touching the scene. The second phase, Commit, runs
 * only when the first succeeds. It loads the folder's tileset, turns the stored tile words into
 * tile values, moves the layers into Scene::Layers and spawns the entities. If reading fails, the
 * read layers are disposed and the scene stays as it was. Both Read entry points close the stream
 * before they return.
 */
#include "Prelude.h"

#include "scene/QuernSceneReader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_endian.h>

#include "core/hash/HashMap.h"
#include "core/hash/MD5.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/Wait.h"
#include "render/ISprite.h"
#include "scene/Scene.h"
#include "scene/SceneInput.h"
#include "scene/ScriptEntity.h"
#include "scene/TileSheet.h"

namespace {

// ==== the file in memory ==========================================================================

struct SceneHash {
    // The MD5 digest of a name. Classes and properties are matched by this digest, not by their
    // text.
    uint8_t Bytes[MD5::DigestSize];

    bool operator==(const SceneHash& other) const { return memcmp(Bytes, other.Bytes, sizeof Bytes) == 0; }
};

// Marks an entity without a class.
const SceneHash NoClass = {
    {0x19, 0x19, 0x19, 0x19, 0x29, 0x29, 0x29, 0x29, 0x39, 0x39, 0x39, 0x39, 0x49, 0x49, 0x49, 0x49}};

struct SceneProperty {
    std::string Name;
    SceneHash Hash;
    uint8_t Type;
};

struct SceneClass {
    std::string Name;
    SceneHash Hash;
    std::vector<SceneProperty> Properties;
};

// One property value of an entity, as stored: an integer, two 16.16
// numbers (type 9) or a text (type 8).
struct StoredValue {
    // Points into a class in SceneFile::Classes. ReadClasses fills that vector completely before
    // any entity is read, so the pointer stays valid.
    const SceneProperty* Property;
    uint8_t Type;
    uint32_t A;
    uint32_t B;
    std::string Text;
};

struct StoredEntity {
    const SceneClass* Class;
    // The record's position among all stored entities, counting the records that are dropped.
    int Slot;
    // 16.16 fixed point. For example, 0x00018000 becomes 1.5 in SpawnEntity.
    uint32_t X;
    uint32_t Y;
    uint8_t Filter;
    std::vector<StoredValue> Values;
};

// Everything a file holds, read and checked before the scene changes. The
// layers' tiles are still the stored words.
struct SceneFile {
    std::vector<SceneLayer> Layers;
    // A running total of padded cells over the layers read so far. CanMake uses it to limit the
    // total.
    size_t Cells = 0;
    std::vector<SceneClass> Classes;
    std::vector<StoredEntity> Entities;

    // Used only on the failure path. Commit clears Layers after copying them into the scene, so
    // those copies keep their arrays.
    void DisposeLayers() {
        for (SceneLayer& layer : Layers)
            layer.Dispose();
        Layers.clear();
    }
};

enum {
    // Fills the cells a short tile block leaves out, and also marks stored cells as empty.
    STORED_EMPTY_CELL = 0xFFFFFFFF,
    PROPERTY_STRING = 8,
    PROPERTY_POINT = 9,
};

// ==== reading =====================================================================================

void HashString(const char* text, SceneHash* out) {
    MD5::EncryptString(out->Bytes, text);
}

const SceneClass* FindClass(const std::vector<SceneClass>& classes, const SceneHash& hash) {
    for (const SceneClass& sceneClass : classes) {
        if (sceneClass.Hash == hash)
            return &sceneClass;
    }
    return nullptr;
}

const SceneProperty* FindProperty(const SceneClass* sceneClass, const SceneHash& hash) {
    for (const SceneProperty& property : sceneClass->Properties) {
        if (property.Hash == hash)
            return &property;
    }
    return nullptr;
}

// Bit 4 of the stored draw group hides the layer and leaves four bits.
void SetDrawGroup(SceneLayer& layer, uint8_t group) {
    layer.Visible = !(group & 0x10);
    // For example, group 0x13 hides the layer with draw group 3, and group 0x05 shows it with draw
    // group 5.
    layer.DrawGroup = layer.Visible ? group : group & 0x0F;
}

// A layer without bands gets the one band that follows the camera, so
// that every scroll index names a band.
bool ReadScrollInfos(SceneInput& input, SceneLayer& layer) {
    return layer.ReadScrollInfos(input, input.UInt16(), 1);
}

// Scroll indexes past the bands would send the renderers past them.
void ReadScrollData(SceneInput& input, SceneLayer& layer) {
    size_t size = (size_t)layer.ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
    uint32_t stored = input.Block(layer.ScrollIndexes, size);
    // A long block only gives a warning. The load goes on with what fit.
    if (stored > size)
        LoadingFile::Report(LOG_WARN, "Layer has more stored scroll indexes (%u) than allocated (%u)", stored,
                            (unsigned)size);
    // Clamps every time, including after a short or damaged block.
    layer.ClampScrollIndexes();
}

// The stored rows are Width words long: they go through a buffer of their
// own into the longer rows of the tile array. Cells the block leaves out
// stay empty.
void ReadTileData(SceneInput& input, SceneLayer& layer) {
    // Filled with the empty marker first, so a short block leaves the tail cells empty.
    std::vector<uint32_t> rows((size_t)layer.Width * (size_t)layer.Height, STORED_EMPTY_CELL);
    size_t size = rows.size() * sizeof(uint32_t);
    uint32_t stored = input.Block(rows.data(), size);
    if (stored > size)
        LoadingFile::Report(LOG_WARN, "Layer has more stored tile data (%u) than allocated (%u)", stored,
                            (unsigned)size);
    // The stored words are little-endian. This swap turns them into host order.
    for (uint32_t& word : rows)
        word = SDL_SwapLE32(word);
    if (!input.Failed)
        layer.SetTiles(rows.data(), STORED_EMPTY_CELL);
}

bool ReadLayer(SceneInput& input, SceneFile& file) {
    std::string name = input.String();
    uint8_t drawBehavior = input.Byte();
    uint8_t drawGroup = input.Byte();
    int width = input.UInt16(), height = input.UInt16();
    int16_t relative = (int16_t)input.UInt16(), constant = (int16_t)input.UInt16();
    // CanMake checks the header fields against the layers and cells so far, before anything is
    // allocated.
    if (input.Failed || !SceneLayer::CanMake(name.c_str(), width, height, file.Layers.size(), file.Cells))
        return false;

    file.Layers.push_back(SceneLayer(width, height));
    SceneLayer& layer = file.Layers.back();
    file.Cells += layer.PaddedCells();
    // A layer with no cells has no arrays, so it skips this check.
    if (layer.PaddedCells() && (!layer.Tiles || !layer.TilesBackup || !layer.ScrollIndexes)) {
        Log::Print(LOG_ERROR, "Out of memory!");
        return false;
    }
    layer.Flags = 1;
    layer.SetName(name.c_str());
    SetDrawGroup(layer, drawGroup);
    layer.DrawBehavior = drawBehavior;
    layer.RelativeY = relative;
    layer.ConstantY = constant;
    if (!ReadScrollInfos(input, layer))
        return false;
    ReadScrollData(input, layer);
    ReadTileData(input, layer);
    return !input.Failed;
}

bool ReadClasses(SceneInput& input, std::vector<SceneClass>& classes) {
    int count = input.UInt16();
    // The loop stops at the first failed read. The caller then sees false.
    for (int i = 0; i < count && !input.Failed; i++) {
        SceneClass sceneClass;
        sceneClass.Name = input.String();
        HashString(sceneClass.Name.c_str(), &sceneClass.Hash);
        // A class stores at most 255 properties, because the count is one byte.
        int properties = input.Byte();
        for (int p = 0; p < properties && !input.Failed; p++) {
            SceneProperty property;
            property.Name = input.String();
            HashString(property.Name.c_str(), &property.Hash);
            property.Type = input.Byte();
            sceneClass.Properties.push_back(property);
        }
        classes.push_back(sceneClass);
    }
    return !input.Failed;
}

// Bytes of a stored value past its type byte; -1 for a text, whose length
// comes first.
int ValueSize(uint8_t type) {
    switch (type) {
    case 0:
    case 3:
        return 1;
    case 1:
    case 4:
        return 2;
    case 2:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
        return 4;
    case PROPERTY_STRING:
        return -1;
    case PROPERTY_POINT:
        return 8;
    default:
        // Unknown types are taken as having no payload, so nothing is read or skipped for them.
        return 0;
    }
}

void SkipProperty(SceneInput& input, uint8_t type) {
    int size = ValueSize(type);
    // A text is a 16-bit length followed by two bytes per character. For example, length 3 skips 6
    // bytes.
    input.Skip(size >= 0 ? (size_t)size : 2 * (size_t)input.UInt16());
}

// Each 16-bit character keeps its low byte.
std::string ReadText(SceneInput& input) {
    size_t length = input.UInt16();
    std::string text;
    // Returns an empty text without allocating when fewer than 2 * length bytes remain.
    if (!input.Has(2 * length))
        return text;
    text.resize(length);
    for (size_t i = 0; i < length; i++)
        text[i] = (char)(input.UInt16() & 0xFF);
    return text;
}

void ReadProperty(SceneInput& input, StoredValue& value) {
    // Fixed sizes are checked first. The point type (size 8) and the text type (size -1) then get
    // their own branches, and a size-0 type reads nothing.
    int size = ValueSize(value.Type);
    if (size == 1)
        value.A = input.Byte();
    else if (size == 2)
        value.A = input.UInt16();
    else if (size == 4)
        value.A = input.UInt32();
    else if (value.Type == PROPERTY_POINT) {
        value.A = input.UInt32();
        value.B = input.UInt32();
    }
    else if (value.Type == PROPERTY_STRING)
        value.Text = ReadText(input);
}

void ReadEntityProperties(SceneInput& input, StoredEntity& entity, int count) {
    for (int q = 0; q < count && !input.Failed; q++) {
        SceneHash hash;
        input.Bytes(hash.Bytes, sizeof hash.Bytes);
        // The type byte is read before the lookup, so an unknown property can still be skipped by
        // its size.
        StoredValue value{nullptr, input.Byte(), 0, 0, std::string()};
        // An entity with no class keeps no values. Every value is skipped.
        value.Property = entity.Class ? FindProperty(entity.Class, hash) : nullptr;
        if (!value.Property) {
            SkipProperty(input, value.Type);
            continue;
        }
        ReadProperty(input, value);
        entity.Values.push_back(std::move(value));
    }
}

// Entities of no known class are read past and dropped; their records
// still count in the slot numbers.
bool ReadEntities(SceneInput& input, SceneFile& file) {
    int count = input.UInt16();
    for (int k = 0; k < count && !input.Failed; k++) {
        SceneHash hash;
        input.Bytes(hash.Bytes, sizeof hash.Bytes);
        // Members of a braced initialiser are evaluated left to right, so X, Y and Filter are read
        // in stored order.
        StoredEntity entity{nullptr, k, input.UInt32(), input.UInt32(), input.Byte(), {}};
        int properties = input.Byte();
        // The no-class marker skips the lookup, so Class stays null and the record is dropped
        // after its values are read past.
        if (!(hash == NoClass))
            entity.Class = FindClass(file.Classes, hash);
        ReadEntityProperties(input, entity, properties);
        if (entity.Class)
            file.Entities.push_back(std::move(entity));
    }
    return !input.Failed;
}

bool ReadContents(SceneInput& input, SceneFile& file) {
    int layerCount = input.Byte();
    for (int i = 0; i < layerCount; i++) {
        // A game that is quitting stops the load; the scene load says so.
        if (Wait::QuitRequested() || !ReadLayer(input, file))
            return false;
    }
    // Classes come first because ReadEntities looks up the entities' classes in them.
    return ReadClasses(input, file.Classes) && ReadEntities(input, file);
}

// ==== changing the scene ==========================================================================

uint32_t ConvertTile(uint32_t word) {
    uint32_t index = word & 0xFFF;
    // The index is checked against the current tile count, so LoadTileset must run before this.
    if (word == STORED_EMPTY_CELL || index >= Scene::TileSpriteInfos.size())
        return Scene::EmptyTile;
    // The low 12 bits are the tile index and bits 12 to 17 move up to the top bits. For example,
    // 0x3005 becomes 5 | 0x80000000 | 0x40000000, which is 0xC0000005.
    return index | (word & 0x1000) << 19 | (word & 0x2000) << 17 | (word & 0xC000) << 14 | (word & 0x30000) << 10;
}

void ConvertTileData(SceneLayer& layer) {
    size_t cells = layer.PaddedCells();
    if (!cells)
        return;
    for (size_t i = 0; i < cells; i++)
        layer.Tiles[i] = ConvertTile(layer.Tiles[i]);
    // The backup gets the converted tiles, not the stored words.
    memcpy(layer.TilesBackup, layer.Tiles, cells * sizeof(uint32_t));
}

VMValue MakeValue(const StoredValue& value) {
    switch (ValueSize(value.Type)) {
    case 1:
    case 2:
    case 4:
        // Integer types are not sign-extended here. A one-byte value of 0xFF gives 255.
        return IntegerVal((int32_t)value.A);
    default:
        break;
    }
    if (value.Type == PROPERTY_STRING)
        return ObjectVal((Obj*)CopyString(value.Text.data(), (uint32_t)value.Text.size()));
    if (value.Type != PROPERTY_POINT)
        return NullVal();
    ObjArray* array = NewArray();
    // Each coordinate is 16.16 fixed point: 0x00020000 gives 2.0.
    array->Values->push_back(DecimalVal((float)value.A / 65536.0f));
    array->Values->push_back(DecimalVal((float)value.B / 65536.0f));
    return ObjectVal((Obj*)array);
}

void SpawnEntity(const StoredEntity& stored) {
    ObjectList* list = Scene::GetStaticObjectList(stored.Class->Name.c_str());
    // A class whose list has no spawn function spawns nothing.
    if (!list->SpawnFunction)
        return;
    ScriptEntity* entity = static_cast<ScriptEntity*>(Scene::SpawnFileEntity(list));
    if (!entity)
        return;
    entity->SlotID = stored.Slot;
    entity->List = list;
    entity->X = entity->InitialX = (float)stored.X / 65536.0f;
    entity->Y = entity->InitialY = (float)stored.Y / 65536.0f;
    // The entity is filed before its properties are set.
    Scene::AddStatic(list, entity);
    entity->Properties->Put("filter", IntegerVal(stored.Filter));
    for (const StoredValue& value : stored.Values)
        entity->Properties->Put(value.Property->Name.c_str(), MakeValue(value));
}

void Commit(SceneFile& file, const char* folder) {
    // Loading the tileset first sets EmptyTile and the tile count that ConvertTile checks against.
    QuernSceneReader::LoadTileset(folder);
    Scene::PriorityPerLayer = Scene::BasePriorityPerLayer;
    Scene::InitPriorityLists();
    for (SceneLayer& layer : file.Layers) {
        ConvertTileData(layer);
        // The layer's arrays now belong to the copy in Scene::Layers. Clearing the file's layers
        // below without disposing them keeps those arrays alive.
        Scene::Layers.push_back(layer);
    }
    file.Layers.clear();
    // A quit request stops spawning partway, but ReadScene still returns true.
    for (size_t i = 0; i < file.Entities.size() && !Wait::QuitRequested(); i++)
        SpawnEntity(file.Entities[i]);
}

bool ReadScene(SceneInput& input, const char* folder) {
    if (input.UInt32() != QuernSceneReader::Magic) {
        LoadingFile::Report(LOG_ERROR, "Not a Quern scene!");
        return false;
    }
    // The patch number takes only the low byte of a 16-bit field.
    int major = input.Byte(), minor = input.Byte(), patch = input.UInt16() & 0xFF;
    Log::Print(LOG_VERBOSE, "Scene version: %d.%d.%d", major, minor, patch);
    if (major != 0) {
        LoadingFile::Report(LOG_ERROR, "Unrecognized scene version %d.%d.%d!", major, minor, patch);
        return false;
    }
    // Skips 9 bytes when the patch is zero and 10 bytes otherwise.
    input.Skip(8 + (patch != 0 ? 1 : 0) + 1);

    SceneFile file;
    // Nothing in the scene has changed yet, so disposing the read layers is all the cleanup
    // needed.
    if (input.Failed || !ReadContents(input, file)) {
        file.DisposeLayers();
        return false;
    }
    Commit(file, folder);
    return true;
}

}  // namespace

// ==== entry points ================================================================================

bool QuernSceneReader::Read(Stream* stream, const char* folder) {
    SceneInput input(stream);
    bool read = ReadScene(input, folder);
    // The stream is closed on success and on failure.
    stream->Close();
    return read;
}

bool QuernSceneReader::Read(const char* path, const char* folder) {
    LoadingFile reading(path);
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", path);
        return false;
    }
    return Read(stream, folder);
}

bool QuernSceneReader::LoadTileset(const char* folder) {
    char name[4096];
    snprintf(name, sizeof name, "%s/Tileset.png", folder);
    // The normalised path is a new allocation, which is freed once the image has been tried.
    char* path = StringUtils::NormalizePath(name);
    bool loaded = LoadTilesetImage(path);
    Memory::Free(path);
    return loaded;
}

bool QuernSceneReader::LoadTilesetImage(const char* path) {
    ISprite* sprite = TileSheet::Open(path);
    if (!sprite)
        return false;

    // The index of the first tile this sheet adds to TileSpriteInfos.
    int start = (int)Scene::TileSpriteInfos.size();
    int index = (int)Scene::Tilesets.size();
    Tileset tileset(sprite, Scene::TileWidth, Scene::TileHeight, 0, start, 0, path);
    int count = tileset.NumCols * tileset.NumRows;
    // The room checked for is the sheet's tiles plus the one blank tile that follows them.
    if (!TileSheet::HasRoomFor((int64_t)count + 1, path)) {
        delete sprite;
        return false;
    }
    TileSheet::AddTiles(tileset, count, index);
    // The blank tile goes right after this sheet's tiles. With no earlier tiles and 256 tiles in
    // the sheet, EmptyTile is 256.
    Scene::EmptyTile = (uint16_t)Scene::TileSpriteInfos.size();
    TileSheet::AddBlank(sprite, index);
    sprite->RefreshGraphicsID();
    // The end index, which counts the blank tile.
    tileset.TileCount = (int)Scene::TileSpriteInfos.size();
    Scene::Tilesets.push_back(tileset);
    return true;
}
