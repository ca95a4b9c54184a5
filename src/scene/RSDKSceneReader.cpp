/*
 * Reads an RSDK scene file into a SceneFile in two phases. ReadSceneFile parses the header, every
 * layer and every object definition without touching the scene. Only when all of that has read
 * does Commit set the scene's tile constants, move the layers into Scene::Layers, spawn the
 * objects (reading their values again from the stream), and load the tileset and palettes. The
 * name lists must be loaded first. After that check, Read closes the stream and disposes any
 * layers left in the SceneFile on every path. A file without the scene magic still commits, with
 * no layers and no objects.
 */
#include "Prelude.h"

#include "scene/RSDKSceneReader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_endian.h>

#include "core/Clock.h"
#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/Wait.h"
#include "scene/Scene.h"
#include "scene/SceneInput.h"

namespace {

// The scene file's own magic: "SCN" and a zero byte, read big-endian.
const uint32_t SceneMagic = 0x53434E00;

// Masks of a stored 16-bit tile value (index, two flips, two solidity pairs) and of a layer's
// draw-order byte. LAYER_REPEATS sets two flag bits at once.
enum : uint32_t {
    RSDK_TILE_INDEX = 0x03FF,
    RSDK_FLIP_X = 0x0400,
    RSDK_FLIP_Y = 0x0800,
    RSDK_SOLID_A = 0x3000,
    RSDK_SOLID_B = 0xC000,
    DRAW_ORDER_GROUP = 0x0F,
    DRAW_ORDER_HIDDEN = 0x10,
    LAYER_COLLIDES = 1,
    LAYER_REPEATS = 2 | 4,
};

// Everything a file holds, read and checked before the scene changes. The
// layers' tiles are already engine words; the objects' values stay in the
// file until their entities are spawned.
struct SceneFile {
    // Set only when the magic matched; Commit spawns objects only then.
    bool HasScene = false;
    std::vector<SceneLayer> Layers;
    // Running total of padded cells over the layers read so far, which SceneLayer::CanMake checks
    // each new layer against.
    size_t Cells = 0;
    std::vector<RSDKSceneReader::ObjectDefinition> Objects;

    void DisposeLayers() {
        for (SceneLayer& layer : Layers)
            layer.Dispose();
        Layers.clear();
    }
};

// ==== layers ======================================================================================

uint32_t ConvertTile(uint32_t value) {
    // Each field moves to its place in the engine word: flip X to bit 31, flip Y to bit 30,
    // solidity A to bits 28-29, solidity B to bits 26-27. For 0x1C05 (index 5, both flips,
    // solidity A 1) this gives 0x80000000|0x40000000|0x10000000|5 = 0xD0000005. The empty tile
    // 0x3FF has no flags and stays 0x3FF.
    return (value & RSDK_TILE_INDEX) | (value & RSDK_FLIP_X) << 21 | (value & RSDK_FLIP_Y) << 19 |
           (value & RSDK_SOLID_A) << 16 | (value & RSDK_SOLID_B) << 12;
}

void SetLayerFields(SceneLayer& layer, const std::string& name, uint8_t type, uint8_t drawOrder) {
    layer.SetName(name.c_str());
    layer.DrawBehavior = type;
    layer.Flags = 0;
    // Any name beginning "FG" collides, and every layer except one named exactly "Move" gets both
    // repeat bits.
    if (strncmp(layer.Name, "FG", 2) == 0)
        layer.Flags |= LAYER_COLLIDES;
    if (strcmp(layer.Name, "Move") != 0)
        layer.Flags |= LAYER_REPEATS;
    // A drawOrder of 0x13 gives group 3 and a hidden layer; bits above 0x10 are ignored.
    layer.DrawGroup = drawOrder & DRAW_ORDER_GROUP;
    layer.Visible = !(drawOrder & DRAW_ORDER_HIDDEN);
}

void ReadScrollIndexes(SceneInput& input, SceneLayer& layer) {
    // The buffer holds one index per line of the padded height, so that is the most the block may
    // fill.
    size_t limit = (size_t)layer.PaddedHeight * SCENE_LAYER_LINES_PER_TILE;
    uint32_t stored = input.Block(layer.ScrollIndexes, limit);
    if (stored > limit)
        LoadingFile::Report(LOG_ERROR, "Read more parallax indexes (%u) than buffer (%d) allows!", stored,
                            (int)limit);
    // Clamping is skipped when the layer has no scroll infos.
    if (layer.ScrollInfoCount > 0)
        layer.ClampScrollIndexes();
}

// Cells the block leaves out hold the empty tile, as does the padding.
void ReadTiles(SceneInput& input, SceneLayer& layer) {
    size_t count = (size_t)layer.Width * (size_t)layer.Height;
    std::vector<uint16_t> values(count, RSDK_EMPTY_TILE);
    uint32_t stored = input.Block(values.data(), count * sizeof(uint16_t));
    if (stored > count * sizeof(uint16_t))
        LoadingFile::Report(LOG_ERROR, "Read more tile data (%u) than buffer (%d) allows!", stored,
                            (int)(count * sizeof(uint16_t)));
    // On a failed read the layer keeps the tiles it was made with rather than taking a partial
    // grid.
    if (input.Failed)
        return;
    std::vector<uint32_t> rows(count);
    for (size_t i = 0; i < count; i++)
        rows[i] = ConvertTile(SDL_SwapLE16(values[i]));
    layer.SetTiles(rows.data(), RSDK_EMPTY_TILE);
}

bool ReadLayers(SceneInput& input, SceneFile& file) {
    double start = Clock::GetTicks();
    // The layer count is one byte, so a file holds 0 to 255 layers.
    int count = input.Byte();
    for (int i = 0; i < count; i++) {
        // A game that is quitting stops the load; the scene load says so.
        if (Wait::QuitRequested() || !RSDKSceneReader::ReadLayer(input, file.Layers, &file.Cells))
            return false;
        // ReadLayer pushed exactly one layer when it returned true.
        const SceneLayer& layer = file.Layers.back();
        Log::Print(LOG_VERBOSE, "Layer %d (%s): Width (%d) Height (%d) DrawGroup (%d)", i, layer.Name, layer.Width,
                   layer.Height, layer.DrawGroup);
    }
    Log::Print(LOG_VERBOSE, "Scene Layer load took %.3f milliseconds.", Clock::GetTicks() - start);
    return true;
}

// ==== the whole file ==============================================================================

bool ReadObjects(SceneInput& input, SceneFile& file) {
    int count = input.Byte();
    Log::Print(LOG_VERBOSE, "Object Definition Count: %d", count);
    // Definitions are default-made first and then read in file order. A failure leaves the rest
    // unread and fails the whole load.
    file.Objects.resize((size_t)count);
    for (RSDKSceneReader::ObjectDefinition& definition : file.Objects) {
        if (!RSDKSceneReader::ReadObjectDefinition(input, &definition))
            return false;
    }
    return true;
}

// A file of another magic holds no layers and no objects; its folder's
// tileset and palettes still load.
bool ReadSceneFile(SceneInput& input, SceneFile& file) {
    if (input.UInt32BE() != SceneMagic)
        return !input.Failed;
    file.HasScene = true;
    // Header fields the reader skips: sixteen fixed bytes, a length-prefixed run and one more
    // byte.
    input.Skip(16);
    input.Skip(input.Byte());
    input.Skip(1);
    // Failed is checked once more, so a short read that no step reported still fails the load.
    return ReadLayers(input, file) && ReadObjects(input, file) && !input.Failed;
}

void LoadPalettes(const char* folder) {
    const char* game = "Game/GameConfig.bin";
    if (ResourceManager::ResourceExists(game))
        RSDKSceneReader::GameConfig_GetColors(game);
    else
        Log::Print(LOG_WARN, "No GameConfig at '%s'!", game);

    // snprintf cuts an over-long folder at the buffer size rather than writing past it.
    char stage[4096];
    snprintf(stage, sizeof stage, "%sStageConfig.bin", folder);
    if (ResourceManager::ResourceExists(stage))
        RSDKSceneReader::StageConfig_GetColors(stage);
    else
        Log::Print(LOG_WARN, "No StageConfig at '%s'!", stage);
}

// The stage palettes come last, so that they overwrite the game's row by
// row.
bool Commit(SceneInput& input, SceneFile& file, const char* folder) {
    // The priority lists are made only after PriorityPerLayer is set to the 16 RSDK draw groups.
    Scene::TileCount = RSDK_TILE_COUNT;
    Scene::EmptyTile = RSDK_EMPTY_TILE;
    Scene::PriorityPerLayer = RSDK_DRAW_GROUPS;
    Scene::InitPriorityLists();
    for (SceneLayer& layer : file.Layers)
        Scene::Layers.push_back(layer);
    // Emptying file.Layers keeps the DisposeLayers in Read from reaching the layers the scene now
    // holds.
    file.Layers.clear();
    if (file.HasScene && !RSDKSceneReader::SpawnObjects(input, file.Objects))
        return false;
    // A quit requested during spawning stops the load before the tileset and palettes are read.
    if (Wait::QuitRequested())
        return false;
    RSDKSceneReader::LoadTileset(folder);
    LoadPalettes(folder);
    return true;
}

bool LoadNameLists() {
    // Initialized is set even when the object list is missing. The lists are therefore tried once,
    // and later reads keep failing until Initialized is cleared.
    if (!RSDKSceneReader::Initialized) {
        RSDKSceneReader::LoadObjectList();
        RSDKSceneReader::LoadPropertyList();
        RSDKSceneReader::Initialized = true;
    }
    return RSDKSceneReader::ObjectNames != nullptr;
}

}  // namespace

// ==== entry points ================================================================================

bool RSDKSceneReader::Read(Stream* stream, const char* folder) {
    if (!LoadNameLists()) {
        stream->Close();
        return false;
    }
    SceneInput input(stream);
    SceneFile file;
    // Commit runs only after the whole file has read. A failure leaves any layers read so far to
    // the dispose below.
    bool read = ReadSceneFile(input, file) && Commit(input, file, folder);
    file.DisposeLayers();
    stream->Close();
    return read;
}

bool RSDKSceneReader::Read(const char* path, const char* folder) {
    LoadingFile reading(path);
    ResourceStream* stream = ResourceStream::New(path);
    // When the stream cannot be opened there is nothing to close.
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", path);
        return false;
    }
    return Read(stream, folder);
}

bool RSDKSceneReader::ReadLayer(SceneInput& input, std::vector<SceneLayer>& layers, size_t* cells) {
    // Fields come in file order: one skipped byte, the name, type, draw order, width, height, two
    // signed offsets and the scroll-info count.
    input.Skip(1);
    std::string name = input.String();
    uint8_t type = input.Byte(), drawOrder = input.Byte();
    int width = input.UInt16(), height = input.UInt16();
    // Stored unsigned and reinterpreted as signed, so 0xFFFF reads as -1.
    int16_t relative = (int16_t)input.UInt16(), constant = (int16_t)input.UInt16();
    int scrollCount = input.UInt16();
    // Both checks come before any allocation. The file must still hold six bytes per scroll info,
    // and CanMake judges the name, the size, the layer count and the running cell total.
    if (!input.Has(6 * (size_t)scrollCount) ||
        !SceneLayer::CanMake(name.c_str(), width, height, layers.size(), *cells))
        return false;

    layers.push_back(SceneLayer(width, height));
    SceneLayer& layer = layers.back();
    *cells += layer.PaddedCells();
    // A layer of zero padded cells allocates nothing, so the memory check applies only when there
    // are cells. A layer that fails here stays in layers, and Read disposes it.
    if (layer.PaddedCells() && (!layer.Tiles || !layer.TilesBackup || !layer.ScrollIndexes)) {
        Log::Print(LOG_ERROR, "Out of memory!");
        return false;
    }
    SetLayerFields(layer, name, type, drawOrder);
    layer.RelativeY = relative;
    layer.ConstantY = constant;
    // Scroll infos, scroll indexes and tiles follow one another in that order in the file.
    if (!layer.ReadScrollInfos(input, scrollCount, 0))
        return false;
    ReadScrollIndexes(input, layer);
    ReadTiles(input, layer);
    return !input.Failed;
}
