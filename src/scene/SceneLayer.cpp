/*
 * Builds and tears down one tile layer of a scene. The sizing constructor derives padded sides,
 * masks and shifts, and allocates zeroed tile, backup and scroll-index arrays. Scene-file readers
 * ask CanMake whether a layer fits the limits, then fill it through SetTiles, ReadScrollInfos and
 * ClampScrollIndexes. Dispose frees the blocks and nulls the pointers.
 */
#include "Prelude.h"

#include "scene/SceneLayer.h"

#include <string.h>

#include "core/hash/HashMap.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "scene/SceneInput.h"
#include "script/ScriptManager.h"

namespace {

// The base-2 logarithm of a power of two; 0 below 2.
int ShiftOf(int paddedSize) {
    // Finds the highest power of two not above the size: 128 gives 7, and 1 gives 0.
    int shift = 0;
    while ((1 << (shift + 1)) <= paddedSize)
        shift++;
    return shift;
}

}  // namespace

SceneLayer::SceneLayer() {}

SceneLayer::SceneLayer(int width, int height) {
    Width = width;
    Height = height;
    // Each side is rounded up to a power of two, so a cell is found by shift and mask: a width of
    // 100 gives PaddedWidth 128, WidthMask 127 and WidthShift 7, and row y starts at cell y << 7.
    PaddedWidth = Math::CeilPOT(Width);
    PaddedHeight = Math::CeilPOT(Height);
    WidthMask = PaddedWidth - 1;
    HeightMask = PaddedHeight - 1;
    WidthShift = ShiftOf(PaddedWidth);
    HeightShift = ShiftOf(PaddedHeight);
    // In bytes, not cells: 128 by 64 padded cells give 32768. RestoreLayerTiles copies this many
    // bytes back from TilesBackup.
    TileDataSize = PaddedWidth * PaddedHeight * (int)sizeof(uint32_t);
    ScrollIndexCount = PaddedWidth > PaddedHeight ? PaddedWidth : PaddedHeight;
    memset(DeformTableA, 0, sizeof DeformTableA);
    memset(DeformTableB, 0, sizeof DeformTableB);

    size_t cells = (size_t)PaddedWidth * (size_t)PaddedHeight;
    Tiles = (uint32_t*)Memory::TrackedCalloc("SceneLayer::Tiles", cells, sizeof(uint32_t));
    TilesBackup = (uint32_t*)Memory::TrackedCalloc("SceneLayer::TilesBackup", cells, sizeof(uint32_t));
    // Each scroll index on the longer padded side gets SCENE_LAYER_LINES_PER_TILE one-byte
    // entries.
    ScrollIndexes = (uint8_t*)Memory::Calloc((size_t)ScrollIndexCount, SCENE_LAYER_LINES_PER_TILE);
}

void SceneLayer::RunCustomFunction(LayerFunction function, int viewIndex) {
    // Scanline calls pass CustomScanlineFunction; any other function kind passes
    // CustomRenderFunction.
    VMValue value = function == LayerFunction_Scanline ? CustomScanlineFunction : CustomRenderFunction;
    ScriptManager::RunLayerFunction(value, viewIndex);
}

void SceneLayer::SetName(const char* name) {
    memset(Name, 0, sizeof Name);
    // This only warns: a 49-character name still fits, with its terminator, in the 50 bytes.
    if (strlen(name) >= sizeof Name)
        LoadingFile::Report(LOG_WARN, "Layer name '%s' is longer than max size of %u, truncating", name,
                            (unsigned)sizeof Name);
    StringUtils::Copy(Name, name, sizeof Name);
}

bool SceneLayer::ReadScrollInfos(SceneInput& input, int count, int atLeast) {
    // The 6 bytes per band are checked up front, so a count larger than the file holds is refused
    // before anything is allocated.
    if (!input.Has(6 * (size_t)count))
        return false;
    ScrollInfoCount = count > atLeast ? count : atLeast;
    // At least one entry is allocated, so ScrollInfos[0] exists even when count and atLeast are
    // both zero.
    ScrollInfos = (ScrollInfo*)Memory::Calloc(ScrollInfoCount ? (size_t)ScrollInfoCount : 1, sizeof(ScrollInfo));
    if (!ScrollInfos) {
        Log::Print(LOG_ERROR, "Out of memory!");
        return false;
    }
    // Set before the loop so that with count 0 the first band still follows the camera at 256; a
    // stored first band overwrites it.
    ScrollInfos[0].Relative = 256;
    for (int i = 0; i < count; i++) {
        ScrollInfo& info = ScrollInfos[i];
        info.Relative = (int16_t)input.UInt16();
        info.Constant = (int16_t)input.UInt16();
        info.Deforms = input.Byte();
        // Skips the unused sixth byte of each record.
        input.Byte();
    }
    return true;
}

void SceneLayer::ClampScrollIndexes() {
    size_t size = (size_t)ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
    bool outside = false;
    for (size_t i = 0; ScrollIndexes && i < size; i++) {
        // An index equal to ScrollInfoCount is already past the end: with 3 bands, indexes 0 to 2
        // stay and 3 becomes 0.
        if (ScrollIndexes[i] >= ScrollInfoCount) {
            ScrollIndexes[i] = 0;
            outside = true;
        }
    }
    if (outside)
        LoadingFile::Report(LOG_WARN, "Layer '%s' has scroll indexes past its %d scroll infos; they use the first",
                            Name, ScrollInfoCount);
}

bool SceneLayer::PropertyExists(const char* name) const {
    return Properties && Properties->Exists(name);
}

VMValue SceneLayer::PropertyGet(const char* name) const {
    if (!Properties || !Properties->Exists(name))
        return NullVal();
    return Properties->Get(name);
}

void SceneLayer::Dispose() {
    if (Properties)
        Properties->Dispose();
    Memory::Free(ScrollInfos);
    Memory::Free(ScrollRuns);
    Memory::Free(Tiles);
    Memory::Free(TilesBackup);
    Memory::Free(ScrollIndexes);
    Properties = nullptr;
    ScrollInfos = nullptr;
    ScrollRuns = nullptr;
    Tiles = TilesBackup = nullptr;
    ScrollIndexes = nullptr;
}

bool SceneLayer::CanMake(const char* name, int64_t width, int64_t height, size_t layersBefore, size_t cellsBefore) {
    if (layersBefore >= SCENE_MAX_LAYERS) {
        LoadingFile::Report(LOG_ERROR, "Layer \"%s\" is one more than the %d layers a scene may have!", name,
                            (int)SCENE_MAX_LAYERS);
        return false;
    }
    if (width < 0 || height < 0) {
        LoadingFile::Report(LOG_ERROR, "Layer \"%s\" has a negative size!", name);
        return false;
    }
    // A side above SCENE_LAYER_MAX_CELLS is never rounded and keeps SIZE_MAX, so it fails the next
    // check. For example, 5000 by 4000 rounds to 8192 by 4096, which is 2^25 cells and over the
    // 2^24 limit.
    size_t cells = SIZE_MAX;
    if (width <= SCENE_LAYER_MAX_CELLS && height <= SCENE_LAYER_MAX_CELLS)
        cells = (size_t)Math::CeilPOT((int)width) * (size_t)Math::CeilPOT((int)height);
    if (cells > SCENE_LAYER_MAX_CELLS) {
        LoadingFile::Report(LOG_ERROR, "Layer \"%s\" of %lld by %lld tiles is too large!", name, (long long)width,
                            (long long)height);
        return false;
    }
    // The running total of the scene's earlier layers caps all layers together at 2^26 padded
    // cells.
    if (cellsBefore + cells > SCENE_MAX_LAYER_CELLS) {
        LoadingFile::Report(LOG_ERROR, "Layer \"%s\" takes the scene past %d tiles!", name,
                            (int)SCENE_MAX_LAYER_CELLS);
        return false;
    }
    return true;
}

size_t SceneLayer::PaddedCells() const {
    return (size_t)PaddedWidth * (size_t)PaddedHeight;
}

void SceneLayer::SetTiles(const uint32_t* rows, uint32_t fill) {
    size_t cells = PaddedCells();
    if (!cells)
        return;
    // Padding cells, right of each row and below the last row, take fill; the copied rows
    // overwrite the rest.
    for (size_t i = 0; i < cells; i++)
        Tiles[i] = fill;
    // Source rows are Width words apart and destination rows PaddedWidth words apart: with width
    // 100, row 2 is read from word 200 and written at word 256.
    for (int y = 0; y < Height; y++)
        memcpy(Tiles + ((size_t)y << WidthShift), rows + (size_t)y * (size_t)Width,
               (size_t)Width * sizeof(uint32_t));
    // The backup is what a restart copies back into Tiles.
    memcpy(TilesBackup, Tiles, cells * sizeof(uint32_t));
}
