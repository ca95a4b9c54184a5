// One tile layer of the scene: a grid of tile words padded to powers of two,
// with its parallax bands, deformation tables and drawing settings.
#ifndef QUERN_SCENE_SCENE_LAYER_H
#define QUERN_SCENE_SCENE_LAYER_H

#include "Prelude.h"

#include "render/TileLayer.h"
#include "script/Types.h"

template <typename T>
class HashMap;
class SceneInput;

enum {
    // Padded cells of one layer read from a scene file, and of all the
    // layers of one scene: the tile arrays of outside files stay within
    // 64 MiB per array, 256 MiB per scene.
    SCENE_LAYER_MAX_CELLS = 1 << 24,
    SCENE_MAX_LAYER_CELLS = 1 << 26,
    // Layers of one scene read from a file.
    SCENE_MAX_LAYERS = 1024,
    // The widest and tallest tile a map may have, in pixels: 64 times the
    // largest of Tiled's example maps, and as tall as the most rows a
    // software view holds. Tiles far larger serve no map and only make
    // every sum of tile positions a question of overflow.
    SCENE_MAX_TILE_SIZE = 4096,
};

// Held by value in Scene::Layers; the blocks it points to are freed by
// Dispose, once, when the scene is unloaded. Copies share the blocks.
class SceneLayer : public TileLayer {
public:
    char Name[50] = {};
    bool Visible = true;
    int TileDataSize = 0;
    // The tiles as loaded, laid out as Tiles.
    uint32_t* TilesBackup = nullptr;
    int DrawGroup = 0;
    // Properties from the scene file by name hash; their values are
    // collector roots. Null when the layer has none.
    HashMap<VMValue>* Properties = nullptr;
    bool Blending = false;
    uint8_t BlendMode = 0;
    float Opacity = 1.0f;
    // Script functions (function or bound-method values) the renderers call
    // per scanline and instead of the built-in drawing.
    VMValue CustomScanlineFunction = NullVal();
    VMValue CustomRenderFunction = NullVal();
    // Low byte: band index; high byte: run length in pixels. Nothing fills
    // it yet; the vertical-parallax drawing reads it only when not empty.
    int ScrollRunCount = 0;
    uint16_t* ScrollRuns = nullptr;

    SceneLayer();
    // A layer of width x height tiles with zeroed tiles, backup, scroll
    // indexes and deformation tables.
    SceneLayer(int width, int height);

    // Zeroes Name and copies the name into it; a name too long for it is cut
    // (logged).
    void SetName(const char* name);

    // Reads count stored bands (signed 16-bit relative and constant
    // parallax, a deformation flag byte, an unused byte) into new
    // ScrollInfos of at least atLeast entries, the first following the
    // camera until a stored band replaces it; false when the file ends first
    // or memory runs out (logged).
    bool ReadScrollInfos(SceneInput& input, int count, int atLeast);
    // Points the scroll indexes past the bands at the first band (logged),
    // so that the renderers stay inside ScrollInfos.
    void ClampScrollIndexes();

    bool PropertyExists(const char* name) const;
    // The stored value, or null when there is no such property.
    VMValue PropertyGet(const char* name) const;
    // Frees the property map (not its values, which the collector owns),
    // the scroll bands, runs and indexes, and both tile arrays.
    void Dispose();

    // Whether a scene file may add a layer of width x height tiles to the
    // layers before it, which hold cellsBefore padded cells; logs why not.
    static bool CanMake(const char* name, int64_t width, int64_t height, size_t layersBefore, size_t cellsBefore);
    // PaddedWidth x PaddedHeight.
    size_t PaddedCells() const;
    void RunCustomFunction(LayerFunction function, int viewIndex) override;
    // Copies Width x Height words, row after row, to the start of the rows
    // of Tiles; padding cells become fill. Then backs the tiles up.
    void SetTiles(const uint32_t* rows, uint32_t fill);
};

#endif
