// Tile layers on the hardware renderers: each visible tile row (or column)
// is cut into bands of lines that share a scroll setting, and every visible
// tile of a band is drawn as the band's slice of its sprite frame through
// DrawSpritePart. A debug overlay paints the tiles' collision masks.
//
// Bands come from the layer's scroll-index bytes, one per pixel line (per
// pixel column for vertical parallax), naming the ScrollInfos entry of the
// line. Positions are split into tiles of TileTable::TileWidth x
// TileTable::TileHeight pixels.
#include "Prelude.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/TileConfig.h"
#include "render/TileLayer.h"
#include "render/TileTable.h"
#include "render/View.h"

namespace {

enum {
    // Rows and columns walked per layer draw at most, whatever the view's
    // size: the drawing ends instead of running for ever.
    TILE_WALK_LIMIT = 4096,
    // Entries of a collision table.
    COLLISION_TABLE_SIZE = 16,
    // Table entries from here up mean no collision.
    COLLISION_NONE = 0xF0,
    FLAG_REPEAT_X = 2,
    FLAG_REPEAT_Y = 4,
};

int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

int64_t FloorMod(int64_t value, int64_t divisor) {
    return value - FloorDiv(value, divisor) * divisor;
}

// A scroll in pixels: ((camera + offset) x relative + constant x frame) /
// 256, in 64 bits so that long-running constant scrolls do not overflow.
int64_t ScrollOf(float camera, int offset, int relative, int constant) {
    int64_t position = (int64_t)Math::ToInt32(camera) + offset;
    int64_t scaled = position * relative + (int64_t)constant * TileTable::Frame;
    return scaled >> 8;
}

// A tile cell, brought into the layer by repetition; false when it lies
// outside a layer that does not repeat that way.
bool WrapCell(int64_t cell, int size, bool repeats, int* out) {
    if (repeats)
        cell = FloorMod(cell, size);
    else if (cell < 0 || cell >= size)
        return false;
    *out = (int)cell;
    return true;
}

// The tile's entry, when it names an existing sprite frame: map data that
// names none is skipped quietly rather than reported every frame.
const TileSpriteInfo* DrawableTile(uint32_t word) {
    uint32_t index = word & TILE_IDENT_MASK;
    if (index == TileTable::EmptyTile || index >= TileTable::TileSpriteInfos.size())
        return nullptr;
    const TileSpriteInfo& info = TileTable::TileSpriteInfos[index];
    return Graphics::GetTileFrame(info) ? &info : nullptr;
}

uint8_t ScrollIndexAt(const TileLayer* layer, int64_t line) {
    size_t size = (size_t)layer->ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
    if (!layer->ScrollIndexes || line < 0 || (uint64_t)line >= size)
        return 0;
    return layer->ScrollIndexes[line];
}

int WalkLimit(float viewSize, int tileSize, int extra) {
    float count = viewSize / tileSize + extra;
    if (!(count > 0.0f))
        return 0;
    return count < TILE_WALK_LIMIT ? (int)count : TILE_WALK_LIMIT;
}

// ==== the collision overlay ==================================================

// The plane the overlay shows (TileTable::ShowTileCollisionFlag 1 for plane A,
// 2 for plane B), or null.
const TileConfig* OverlayPlane(const TileLayer* layer) {
    if (!TileTable::ShowTileCollisionFlag || layer->ScrollInfoCount > 1)
        return nullptr;
    size_t plane = (size_t)(TileTable::ShowTileCollisionFlag - 1);
    return plane < TileTable::TileCfg.size() ? TileTable::TileCfg[plane] : nullptr;
}

// Where one drawn tile lies on screen, and how.
struct PlacedTile {
    uint32_t Word;
    float Left;
    float Top;
};

void SetOverlayColor(int type) {
    static const float colors[4][3] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    Graphics::SetBlendColor(colors[type][0], colors[type][1], colors[type][2], 1.0f);
}

// Paints the solid rows of each column of the tile's unflipped collision
// record as the flips show them. A tile without collision on the plane
// paints nothing. The blend colour is left at the overlay's colour.
void DrawCollisionOverlay(const TileConfig* plane, const PlacedTile& tile) {
    uint32_t index = tile.Word & TILE_IDENT_MASK;
    int shift = TileTable::ShowTileCollisionFlag == 1 ? TILE_COLLA_SHIFT : TILE_COLLB_SHIFT;
    int type = (int)(tile.Word >> shift & 3);
    if (!type || index >= (uint32_t)TileTable::TileCount)
        return;
    SetOverlayColor(type);
    const TileConfig& config = plane[index];
    bool flipX = tile.Word & TILE_FLIPX_MASK, flipY = tile.Word & TILE_FLIPY_MASK;
    int columns = std::min(TileTable::TileWidth, (int)COLLISION_TABLE_SIZE);
    int rows = std::min(TileTable::TileHeight, (int)COLLISION_TABLE_SIZE);
    for (int j = 0; j < columns; j++) {
        int column = flipX ? columns - 1 - j : j;
        int top = config.Floor[column], bottom = config.Roof[column];
        if (top >= COLLISION_NONE || bottom >= COLLISION_NONE || top > bottom || top >= rows)
            continue;
        bottom = std::min(bottom, rows - 1);
        int first = flipY ? rows - 1 - bottom : top;
        Graphics::FillRectangle(tile.Left + j, tile.Top + first, 1.0f, (float)(bottom - top + 1));
    }
}

// ==== the band walk ==========================================================

// One layer draw: the view, the tile size and the layer-wide settings the
// bands share.
struct LayerWalk {
    TileLayer* Layer;
    View* Camera;
    int TileWidth;
    int TileHeight;
    const TileConfig* Plane;
};

// A position on screen as the renderers take it; one past the int range
// lies far outside every view.
int ScreenPosition(int64_t position) {
    return position < INT_MIN ? INT_MIN : position > INT_MAX ? INT_MAX : (int)position;
}

void DrawTileSlice(const LayerWalk& walk, uint32_t word, int sx, int sy, int sw, int sh, int64_t x, int64_t y) {
    const TileSpriteInfo* info = DrawableTile(word);
    if (!info)
        return;
    bool flipX = word & TILE_FLIPX_MASK, flipY = word & TILE_FLIPY_MASK;
    Graphics::DrawSpritePart(info->Sprite, info->AnimationIndex, info->FrameIndex, sx, sy, sw, sh,
                             ScreenPosition(x), ScreenPosition(y), flipX, flipY, 1.0f, 1.0f, 0.0f, 0);
    if (walk.Plane)
        DrawCollisionOverlay(walk.Plane, {word, (float)(x - walk.TileWidth / 2), (float)(y - walk.TileHeight / 2)});
}

uint32_t TileAt(const TileLayer* layer, int column, int row) {
    return layer->Tiles[column + (row << layer->WidthShift)];
}

// One direction of the layer: the camera and offset along it, the tile
// size, the layer's and the view's extent, and whether the layer repeats.
struct LayerAxis {
    float Camera;
    int Offset;
    int TileSize;
    int Cells;
    float ViewSize;
    bool Repeats;
};

LayerAxis AxisX(const LayerWalk& walk) {
    const TileLayer* layer = walk.Layer;
    bool repeats = layer->Flags & FLAG_REPEAT_X;
    return {walk.Camera->X, layer->OffsetX, walk.TileWidth, layer->Width, walk.Camera->Width, repeats};
}

LayerAxis AxisY(const LayerWalk& walk) {
    const TileLayer* layer = walk.Layer;
    bool repeats = layer->Flags & FLAG_REPEAT_Y;
    return {walk.Camera->Y, layer->OffsetY, walk.TileHeight, layer->Height, walk.Camera->Height, repeats};
}

// Calls visit(cell, start) for every cell along the axis that the view
// shows (and one more at each end) scrolled by (relative, constant), start
// being the cell's first pixel on screen.
template <typename Visit>
void WalkAxis(const LayerAxis& axis, int relative, int constant, Visit visit) {
    int64_t scroll = ScrollOf(axis.Camera, axis.Offset, relative, constant);
    int64_t first = FloorDiv(scroll, axis.TileSize) - 1;
    int64_t start = -FloorMod(scroll, axis.TileSize) - axis.TileSize;
    int count = WalkLimit(axis.ViewSize, axis.TileSize, 3);
    for (int i = 0; i < count; i++, start += axis.TileSize) {
        int cell;
        if (WrapCell(first + i, axis.Cells, axis.Repeats, &cell))
            visit(cell, start);
    }
}

// The lines of a tile row (or columns of a tile column) that a band walk
// visits, the tile's first line being at `start` on screen: those the view
// shows and as many again on either side, up to the whole tile. A tile no
// larger than the view is walked whole; a larger one costs the view's
// lines, not its own, while a frame offset or a translation of up to the
// view's size still finds its lines drawn.
struct LineWindow {
    int First;
    int End;
};

// The lines a view shows, whole; a size past any target's counts as 2^24.
int64_t ViewLines(float viewSize) {
    const float most = 16777216.0f;
    if (!(viewSize > 0.0f))
        return 0;
    return viewSize < most ? (int64_t)std::ceil(viewSize) : (int64_t)most;
}

LineWindow VisibleLines(int64_t start, int tileSize, float viewSize) {
    int64_t view = ViewLines(viewSize);
    int64_t margin = std::min((int64_t)tileSize, view);
    int64_t first = std::max((int64_t)0, -start - margin), end = std::min((int64_t)tileSize, view - start + margin);
    return {(int)std::min(first, (int64_t)tileSize), (int)std::max(end, (int64_t)0)};
}

// Splits the window's lines of the tile row or column whose first layer
// line is `start` into runs of lines with one scroll index and draws each
// run whose index names a scroll info.
template <typename DrawBand>
void DrawBands(const TileLayer* layer, int64_t start, LineWindow lines, DrawBand drawBand) {
    for (int line = lines.First; line < lines.End;) {
        uint8_t index = ScrollIndexAt(layer, start + line);
        int end = line + 1;
        while (end < lines.End && ScrollIndexAt(layer, start + end) == index)
            end++;
        if (index < layer->ScrollInfoCount)
            drawBand(layer->ScrollInfos[index], line, end - line);
        line = end;
    }
}

// Horizontal parallax: the layer scrolls vertically as a whole; each band
// of lines [line, line + height) of a tile row scrolls horizontally by its
// scroll info. A vertically flipped tile takes its lines from the other end.
void WalkRows(const LayerWalk& walk) {
    const TileLayer* layer = walk.Layer;
    int tileWidth = walk.TileWidth, tileHeight = walk.TileHeight;
    WalkAxis(AxisY(walk), layer->RelativeY, layer->ConstantY, [&](int row, int64_t top) {
        LineWindow lines = VisibleLines(top, tileHeight, walk.Camera->Height);
        DrawBands(layer, (int64_t)row * tileHeight, lines, [&](const ScrollInfo& info, int line, int height) {
            WalkAxis(AxisX(walk), info.Relative, info.Constant, [&](int column, int64_t left) {
                uint32_t word = TileAt(layer, column, row);
                int sy = word & TILE_FLIPY_MASK ? tileHeight - height - line : line;
                DrawTileSlice(walk, word, 0, sy, tileWidth, height, left + tileWidth / 2, top + tileHeight / 2);
            });
        });
    });
}

// Vertical parallax: the same with the axes exchanged.
void WalkColumns(const LayerWalk& walk) {
    const TileLayer* layer = walk.Layer;
    int tileWidth = walk.TileWidth, tileHeight = walk.TileHeight;
    WalkAxis(AxisX(walk), layer->RelativeY, layer->ConstantY, [&](int column, int64_t left) {
        LineWindow lines = VisibleLines(left, tileWidth, walk.Camera->Width);
        DrawBands(layer, (int64_t)column * tileWidth, lines, [&](const ScrollInfo& info, int line, int width) {
            WalkAxis(AxisY(walk), info.Relative, info.Constant, [&](int row, int64_t top) {
                uint32_t word = TileAt(layer, column, row);
                int sx = word & TILE_FLIPX_MASK ? tileWidth - width - line : line;
                DrawTileSlice(walk, word, sx, 0, width, tileHeight, left + tileWidth / 2, top + tileHeight / 2);
            });
        });
    });
}

}  // namespace

const TileSpriteInfo* Graphics::GetDrawableTile(uint32_t word) {
    return DrawableTile(word);
}

const AnimFrame* Graphics::GetTileFrame(const TileSpriteInfo& info) {
    ISprite* sprite = info.Sprite;
    if (!sprite || info.AnimationIndex < 0 || (size_t)info.AnimationIndex >= sprite->Animations.size())
        return nullptr;
    const Animation& animation = sprite->Animations[(size_t)info.AnimationIndex];
    if (info.FrameIndex < 0 || (size_t)info.FrameIndex >= animation.Frames.size())
        return nullptr;
    return &animation.Frames[(size_t)info.FrameIndex];
}

// ==== entry points ===========================================================

void Graphics::DrawSceneLayer(TileLayer* layer, View* view, int index, bool useCustomFunctions) {
    if (!layer || !view)
        return;
    // Software views draw their layers with the software renderer's own
    // tile walkers, into the view's pixels.
    if (IsSoftwareActive()) {
        SoftwareDrawSceneLayer(layer, view, index, useCustomFunctions);
        return;
    }
    if (useCustomFunctions && layer->HasCustomRenderFunction) {
        layer->RunCustomFunction(LayerFunction_Render, index);
        return;
    }
    DrawSceneLayer_HorizontalParallax(layer, view);
}

void Graphics::DrawSceneLayer_HorizontalParallax(TileLayer* layer, View* view) {
    int tileWidth = TileTable::TileWidth, tileHeight = TileTable::TileHeight;
    if (!layer || !view || !layer->Tiles || tileWidth <= 0 || tileHeight <= 0 || layer->Width <= 0 ||
        layer->Height <= 0 || layer->ScrollInfoCount <= 0 || !layer->ScrollInfos)
        return;
    LayerWalk walk = {layer, view, tileWidth, tileHeight, OverlayPlane(layer)};
    if (layer->DrawBehavior == DrawBehavior_VerticalParallax)
        WalkColumns(walk);
    else
        WalkRows(walk);
}

void Graphics::DrawSceneLayer_VerticalParallax(TileLayer*, View*) {}

void Graphics::DrawTile(int tile, int x, int y, bool flipX, bool flipY) {
    // The software renderer's own tile drawing is not built yet.
    if (IsSoftwareActive() || tile < 0)
        return;
    const TileSpriteInfo* info = DrawableTile((uint32_t)tile & TILE_IDENT_MASK);
    if (info)
        DrawSprite(info->Sprite, info->AnimationIndex, info->FrameIndex, x, y, flipX, flipY, 1.0f, 1.0f, 0.0f, 0);
}
