// Software tile layers, drawn scan line by scan line: a table with one entry
// per target row (SoftwareRenderer::TileScanLineBuffer) says where in the
// layer the row starts and how the position moves per pixel. The table comes
// from the layer's parallax bands and deformation or from a script; two
// walkers fill the rows from it. Both work in 16 x 16 tiles.
#include "Prelude.h"

#include <vector>

#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/Texture.h"
#include "render/TileConfig.h"
#include "render/TileLayer.h"
#include "render/Tileset.h"
#include "render/TileTable.h"
#include "render/View.h"

namespace {

enum {
    // Entries of a collision record's tables.
    COLLISION_TABLE_SIZE = 16,
    DEFORM_INDEX_MASK = SCENE_LAYER_DEFORM_LINES - 1,
    FLAG_COLLIDABLE = 1,
    FLAG_REPEAT_X = 2,
    FLAG_REPEAT_Y = 4,
};

// One axis of the tile grid: layer pixels to tiles and back, by shifts when
// the size is a power of two (16 in most games).
struct TileAxis {
    int Size;
    int Shift;  // -1 when the size is no power of two

    TileAxis() : TileAxis(16) {}
    explicit TileAxis(int size) : Size(size), Shift(-1) {
        for (int shift = 0; shift < 30; shift++)
            if (size == 1 << shift)
                Shift = shift;
    }
    // The tile of a pixel position, rounded down.
    int64_t Tile(int64_t pixel) const {
        if (Shift >= 0)
            return pixel >> Shift;
        int64_t tile = pixel / Size;
        return pixel % Size < 0 ? tile - 1 : tile;
    }
    int Within(int64_t pixel) const { return (int)(pixel - Tile(pixel) * Size); }
};

// Where the texels of one tile index start, or null when its sprite,
// animation, frame or sheet is missing or a whole tile does not fit its
// sheet there.
struct TileSource {
    const uint32_t* Pixels;
    uint32_t Stride;
    bool Paletted;
    uint32_t PaletteID;
};

// Each walker keeps its own table, rebuilt at every call so that tile
// animations and palette changes show at once.
std::vector<TileSource> s_HorizontalSources;
std::vector<TileSource> s_CustomSources;

const Texture* TileSheet(const TileSpriteInfo& info, const AnimFrame** frame) {
    *frame = Graphics::GetTileFrame(info);
    if (!*frame)
        return nullptr;
    int sheet = (*frame)->SheetNumber;
    if (sheet < 0 || (size_t)sheet >= info.Sprite->Spritesheets.size())
        return nullptr;
    return info.Sprite->Spritesheets[(size_t)sheet];
}

TileSource MakeTileSource(const TileSpriteInfo& info) {
    TileSource source = {nullptr, 0, false, 0};
    const AnimFrame* frame = nullptr;
    const Texture* sheet = TileSheet(info, &frame);
    if (!sheet || !sheet->Pixels || frame->X < 0 || frame->Y < 0)
        return source;
    if ((uint64_t)frame->X + (uint64_t)TileTable::TileWidth > sheet->Width ||
        (uint64_t)frame->Y + (uint64_t)TileTable::TileHeight > sheet->Height)
        return source;
    source.Pixels = sheet->Pixels + (size_t)frame->Y * sheet->Width + frame->X;
    source.Stride = sheet->Width;
    source.Paletted = Graphics::UsePalettes && sheet->Paletted;
    if (info.TilesetID >= 0 && (size_t)info.TilesetID < TileTable::Tilesets.size())
        source.PaletteID = (uint32_t)TileTable::Tilesets[(size_t)info.TilesetID].PaletteID;
    return source;
}

void RebuildTileSources(std::vector<TileSource>& sources) {
    sources.resize(TileTable::TileSpriteInfos.size());
    for (size_t i = 0; i < sources.size(); i++)
        sources[i] = MakeTileSource(TileTable::TileSpriteInfos[i]);
}

// The source of a tile word's index; null for empty cells and indices
// without a drawable tile.
const TileSource* SourceOf(const std::vector<TileSource>& sources, uint32_t word) {
    uint32_t index = word & TILE_IDENT_MASK;
    if (index == TileTable::EmptyTile || index >= sources.size() || !sources[index].Pixels)
        return nullptr;
    return &sources[index];
}

// Palette index 0 and colours with alpha 0 are transparent.
inline bool TileTexel(const TileSource& source, int column, int row, uint32_t linePalette, bool paletteLines,
                      uint32_t& color) {
    uint32_t texel = source.Pixels[(size_t)row * source.Stride + column];
    if (source.Paletted) {
        color = SW_PaletteColor(texel, paletteLines ? linePalette : source.PaletteID);
        return (color & 0xFF000000u) != 0;
    }
    color = texel;
    return texel > 0x00FFFFFFu;
}

bool UsableLayer(const TileLayer* layer) {
    return layer && layer->Tiles && layer->Width > 0 && layer->Height > 0 && TileTable::TileWidth > 0 &&
           TileTable::TileHeight > 0;
}

int64_t PositiveModulo(int64_t value, int64_t period) {
    int64_t result = value % period;
    return result < 0 ? result + period : result;
}

// ==== scan-line set-up =======================================================

// The band of a layer line; null when the byte names no band, and the line
// then does not scroll. The band bytes cover 16 lines per tile row: the lines
// of taller tiles past them take band 0.
const ScrollInfo* InfoOfLine(const TileLayer* layer, int64_t line) {
    bool covered = layer->ScrollIndexes && line >= 0 &&
                   line < (int64_t)layer->ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
    int index = covered ? layer->ScrollIndexes[line] : 0;
    if (index >= layer->ScrollInfoCount || !layer->ScrollInfos)
        return nullptr;
    return &layer->ScrollInfos[index];
}

// A 32-bit product of a position and a parallax factor, widened for the sum.
int64_t Parallax(int position, int factor) {
    return (int32_t)((uint32_t)position * (uint32_t)factor);
}

void UpdateScrollInfos(TileLayer* layer, int vx, int64_t layerWidth) {
    for (int i = 0; i < layer->ScrollInfoCount && layer->ScrollInfos; i++) {
        ScrollInfo& info = layer->ScrollInfos[i];
        info.Position = (int32_t)((uint32_t)info.Constant * (uint32_t)TileTable::Frame);
        int32_t sum = (int32_t)((uint32_t)Parallax(vx + layer->OffsetX, info.Relative) + (uint32_t)info.Position);
        info.Offset = sum >> 8;
        if (layer->Flags & FLAG_REPEAT_Y)
            info.Offset = (int)PositiveModulo(info.Offset, layerWidth);
    }
}

// Deform tables have 1024 entries; rows of a part longer than 512 lines
// wrap around the table.
int DeformOffset(const TileLayer* layer, int j, int split, int64_t y0, int64_t ySplit) {
    if (j < split)
        return layer->DeformTableA[(((layer->DeformOffsetA + y0) & 511) + j) & DEFORM_INDEX_MASK];
    return layer->DeformTableB[(((layer->DeformOffsetB + ySplit) & 511) + (j - split)) & DEFORM_INDEX_MASK];
}

int ViewRows(const View* view) {
    int rows = SW_Trunc(view->Height);
    return rows < 0 ? 0 : rows > SOFTWARE_MAX_ROWS ? SOFTWARE_MAX_ROWS : rows;
}

void InitHorizontalScanLines(TileLayer* layer, const View* view, int vx, int vy) {
    int64_t layerWidth = (int64_t)TileTable::TileWidth * layer->Width;
    int64_t layerHeight = (int64_t)TileTable::TileHeight * layer->Height;
    UpdateScrollInfos(layer, vx, layerWidth);
    int64_t y0 =
        (Parallax(vy + layer->OffsetY, layer->RelativeY) + Parallax(layer->ConstantY, TileTable::Frame)) >> 8;
    y0 = PositiveModulo(y0, layerHeight);
    int rows = ViewRows(view);
    int split = layer->DeformSplitLine < 0 ? 0 : layer->DeformSplitLine > rows ? rows : layer->DeformSplitLine;
    int64_t ySplit = (y0 + split) % layerHeight;
    int64_t line = y0;
    for (int j = 0; j < rows; j++) {
        const ScrollInfo* info = InfoOfLine(layer, line);
        int64_t offset = info ? info->Offset : 0;
        if (info && info->Deforms)
            offset += DeformOffset(layer, j, split, y0, ySplit);
        TileScanLine& entry = SoftwareRenderer::TileScanLineBuffer[j];
        entry.SrcX = offset * 65536;
        entry.SrcY = line * 65536;
        entry.DeltaX = 65536;
        entry.DeltaY = 0;
        if (++line == layerHeight)
            line = 0;
    }
}

void InitCustomScanLines(TileLayer* layer, const View* view, int vx, int vy) {
    int64_t layerWidth = (int64_t)TileTable::TileWidth * layer->Width;
    int64_t layerHeight = (int64_t)TileTable::TileHeight * layer->Height;
    int64_t constant = Parallax(layer->ConstantY, TileTable::Frame);
    int64_t x = ((Parallax(vx + layer->OffsetX, layer->RelativeY) + constant) >> 8) % layerWidth;
    int64_t y = ((Parallax(vy + layer->OffsetY, layer->RelativeY) + constant) >> 8) % layerHeight;
    for (int l = 0; l < SOFTWARE_MAX_ROWS && (double)l < view->Height; l++) {
        TileScanLine& entry = SoftwareRenderer::TileScanLineBuffer[l];
        entry.SrcX = x * 65536;
        entry.SrcY = (y + l) * 65536;
        entry.DeltaX = 65536;
        entry.DeltaY = 0;
    }
}

// ==== the horizontal-parallax walker ==========================================

// One row of the walker: the target row, its window of columns, the tile row
// and the writer.
struct TileRow {
    uint32_t* Pixels;
    int ClipLeft;
    int ClipRight;
    int LayerRow;      // tile row of the layer
    int TileY;         // pixel line within the tile, unflipped
    uint32_t Palette;  // of the row, when palette lines are on
};

struct HorizontalWalk {
    TileLayer* Layer;
    TileAxis Columns;
    TileAxis Lines;
    // The walker's tile sources and the empty tile index, held for the walk.
    const TileSource* Sources;
    uint32_t SourceCount;
    uint32_t EmptyTile;
    SW_Target Target;
    SW_Clip Clip;
    SW_Painter Painter;
    bool PaletteLines;
    const TileConfig* OverlayPlane;
    int OverlayFlag;
    uint32_t OverlayColors[4];
};

uint32_t Native(uint32_t color) {
    Graphics::ConvertFromARGBtoNative(&color, 1);
    return color;
}

void PrepareOverlay(HorizontalWalk& walk) {
    walk.OverlayPlane = nullptr;
    walk.OverlayFlag = TileTable::ShowTileCollisionFlag;
    size_t plane = (size_t)(unsigned)(walk.OverlayFlag - 1);
    if (!TileTable::TileCfg.empty() && plane < TileTable::TileCfg.size())
        walk.OverlayPlane = TileTable::TileCfg[plane];
    if ((walk.OverlayFlag != 1 && walk.OverlayFlag != 2) || !(walk.Layer->Flags & FLAG_COLLIDABLE))
        walk.OverlayPlane = nullptr;
    walk.OverlayColors[0] = 0;
    walk.OverlayColors[1] = Native(0xFFFFFF00u);
    walk.OverlayColors[2] = Native(0xFFFF0000u);
    walk.OverlayColors[3] = Native(0xFFFFFFFFu);
}

// Paints the solid part of the run's tile over it, straight into the target.
void DrawOverlay(const HorizontalWalk& walk, const TileRow& row, uint32_t word, int dc, int first, int count) {
    uint32_t index = word & TILE_IDENT_MASK;
    int shift = walk.OverlayFlag == 1 ? TILE_COLLA_SHIFT : TILE_COLLB_SHIFT;
    uint32_t type = (word >> shift) & 3;
    if (!walk.OverlayPlane || type == 0 || index >= (uint32_t)TileTable::TileCount)
        return;
    uint32_t flipX = (word & TILE_FLIPX_MASK) ? 1 : 0, flipY = (word & TILE_FLIPY_MASK) ? 1 : 0;
    const TileConfig& record = walk.OverlayPlane[((flipY << 1) | flipX) * (uint32_t)TileTable::TileCount + index];
    bool ceiling = (walk.OverlayPlane[index].IsCeiling ? 1u : 0u) == flipY;
    // The records describe 16 x 16 pixels; the rest of a larger tile has none.
    if (row.TileY >= COLLISION_TABLE_SIZE)
        return;
    for (int i = 0; i < count; i++) {
        int x = dc + i, p = first + i;
        if (x < row.ClipLeft || x >= row.ClipRight || p >= COLLISION_TABLE_SIZE)
            continue;
        bool solid =
            ceiling ? row.TileY >= record.Floor[p] : (row.TileY <= record.Roof[p] && record.Roof[p] <= 239);
        if (solid)
            row.Pixels[x] = walk.OverlayColors[type];
    }
}

// The source of a tile word, or null for empty cells and undrawable tiles.
inline const TileSource* WalkSource(const HorizontalWalk& walk, uint32_t word) {
    uint32_t index = word & TILE_IDENT_MASK;
    if (index == walk.EmptyTile || index >= walk.SourceCount || !walk.Sources[index].Pixels)
        return nullptr;
    return &walk.Sources[index];
}

// `count` pixels of one tile at target columns dc.., from tile column
// `first` on (mirrored by the tile's flip bit), cut to the row's window.
template <SW_PaintKind K>
QUERN_ALWAYS_INLINE void DrawRun(HorizontalWalk& walk, const TileRow& row, const TileSource& source, uint32_t word,
                                 int dc, int first, int count) {
    int start = dc < row.ClipLeft ? row.ClipLeft - dc : 0;
    int end = dc + count > row.ClipRight ? row.ClipRight - dc : count;
    if (start < end) {
        int last = walk.Columns.Size - 1;
        int texelRow = (word & TILE_FLIPY_MASK) ? walk.Lines.Size - 1 - row.TileY : row.TileY;
        bool mirror = (word & TILE_FLIPX_MASK) != 0;
        const uint32_t* src = source.Pixels + (size_t)texelRow * source.Stride;
        src += mirror ? last - (first + start) : first + start;
        uint32_t* dst = row.Pixels + dc + start;
        uint32_t palette = walk.PaletteLines ? row.Palette : source.PaletteID;
        if (source.Paletted)
            SW_BlitPixels<K, true>(walk.Painter, src, mirror ? -1 : 1, dst, end - start, palette);
        else
            SW_BlitPixels<K, false>(walk.Painter, src, mirror ? -1 : 1, dst, end - start, palette);
    }
    if (walk.OverlayPlane)
        DrawOverlay(walk, row, word, dc, first, count);
}

uint32_t CellAt(const TileLayer* layer, int64_t column, int tileRow) {
    return layer->Tiles[column + ((int64_t)tileRow << layer->WidthShift)];
}

bool InsideColumns(const TileLayer* layer, int64_t column) {
    return column >= 0 && column < layer->Width;
}

// The whole runs between the first and the last, tile by tile.
template <SW_PaintKind K>
int64_t DrawWholeRuns(HorizontalWalk& walk, const TileRow& row, int64_t column, int64_t dc, int runs) {
    TileLayer* layer = walk.Layer;
    bool repeat = layer->Flags & FLAG_REPEAT_X;
    int size = walk.Columns.Size;
    for (int i = 0; i < runs && dc < row.ClipRight; i++, dc += size) {
        column++;
        if (column < 0)
            continue;
        if (column >= layer->Width) {
            if (!repeat)
                break;
            column %= layer->Width;
        }
        uint32_t word = CellAt(layer, column, row.LayerRow);
        const TileSource* source = WalkSource(walk, word);
        if (source)
            DrawRun<K>(walk, row, *source, word, (int)dc, 0, size);
    }
    return dc;
}

template <SW_PaintKind K>
void DrawLastRun(HorizontalWalk& walk, TileRow row, int64_t x, int64_t dc, int runs, int viewWidth) {
    TileLayer* layer = walk.Layer;
    int64_t layerWidth = (int64_t)TileTable::TileWidth * layer->Width;
    bool repeat = layer->Flags & FLAG_REPEAT_X;
    int64_t x2 = (int64_t)runs * TileTable::TileWidth + x;
    if (x2 < 0 || x2 >= layerWidth) {
        if (!repeat)
            return;
        x2 = PositiveModulo(x2, layerWidth);
    }
    int64_t column = walk.Columns.Tile(x2);
    if (!InsideColumns(layer, column))
        return;
    uint32_t word = CellAt(layer, column, row.LayerRow);
    const TileSource* source = WalkSource(walk, word);
    int size = walk.Columns.Size;
    int count = viewWidth - dc < size ? (int)(viewWidth - dc) : size;
    if (source)
        DrawRun<K>(walk, row, *source, word, (int)dc, 0, count);
}

template <SW_PaintKind K>
void DrawHorizontalRow(HorizontalWalk& walk, TileRow row, TileScanLine& entry, int runs, int viewWidth) {
    TileLayer* layer = walk.Layer;
    int64_t layerWidth = (int64_t)TileTable::TileWidth * layer->Width;
    bool repeat = layer->Flags & FLAG_REPEAT_X;
    int64_t x = entry.SrcX >> 16, y = entry.SrcY >> 16;
    entry.SrcY = y;
    bool firstRun = true;
    if (x < 0 || x >= layerWidth) {
        if (repeat)
            x = PositiveModulo(x, layerWidth);
        else
            firstRun = false;
    }
    entry.SrcX = x;
    // A table a script filled may point at lines outside the layer.
    int64_t tileRow = walk.Lines.Tile(y);
    if (tileRow < 0 || tileRow >= layer->Height)
        return;
    row.LayerRow = (int)tileRow;
    row.TileY = walk.Lines.Within(y);
    int64_t column = walk.Columns.Tile(x);
    int tx = walk.Columns.Within(x), size = walk.Columns.Size;
    if (firstRun && InsideColumns(layer, column)) {
        uint32_t word = CellAt(layer, column, row.LayerRow);
        const TileSource* source = WalkSource(walk, word);
        if (source)
            DrawRun<K>(walk, row, *source, word, 0, tx, size - tx);
    }
    int64_t dc = DrawWholeRuns<K>(walk, row, column, size - tx, runs - 1);
    if (dc < viewWidth && dc < row.ClipRight)
        DrawLastRun<K>(walk, row, x, dc, runs, viewWidth);
}

template <SW_PaintKind K>
void DrawHorizontalRows(HorizontalWalk& walk, const View* view) {
    // Runs enough to cover the stride, which need not be a multiple of the
    // tile width.
    int runs = (int)(((int64_t)view->Stride + TileTable::TileWidth - 1) / TileTable::TileWidth);
    int viewWidth = SW_Trunc(view->Width);
    for (int y = walk.Clip.Y1; y < walk.Clip.Y2; y++) {
        TileRow row;
        row.Pixels = walk.Target.Pixels + (size_t)y * walk.Target.Width;
        row.ClipLeft = walk.Clip.X1;
        row.ClipRight = walk.Clip.X2;
        row.Palette = Graphics::PaletteIndexLines[y];
        DrawHorizontalRow<K>(walk, row, SoftwareRenderer::TileScanLineBuffer[y], runs, viewWidth);
    }
}

// ==== the custom scan-line walker ============================================

struct CustomRow {
    SW_Painter Painter;
    uint32_t* Pixels;
    uint32_t Palette;
};

// The row's blend selection with its own opacity; false when the row is
// invisible.
bool PrepareCustomRow(const TileScanLine& entry, SW_Painter& painter) {
    BlendState state = SW_CurrentBlendState;
    if (Graphics::TextureBlend) {
        int opacity = state.Opacity + entry.Opacity - 255;
        state.Opacity = opacity < 0 ? 0 : opacity;
        if (!SoftwareRenderer::AlterBlendState(state))
            return false;
    }
    else {
        SW_BlitIndex(state);
    }
    SW_PreparePainter(painter, state);
    // The custom walker writes through the base function alone: no dot
    // masks, no stencil.
    painter.Function = SW_CurrentPixelFunction;
    return true;
}

void DrawCustomRow(TileLayer* layer, const SW_Clip& clip, const TileScanLine& entry, CustomRow& row,
                   bool paletteLines) {
    TileAxis columns(TileTable::TileWidth), lines(TileTable::TileHeight);
    int64_t sx = entry.SrcX + (int64_t)clip.X1 * entry.DeltaX;
    int64_t sy = entry.SrcY + (int64_t)clip.X1 * entry.DeltaY;
    uint32_t columnWrap = (uint32_t)entry.ColumnWrap, rowWrap = (uint32_t)entry.RowWrap;
    for (int x = clip.X1; x < clip.X2; x++, sx += entry.DeltaX, sy += entry.DeltaY) {
        int64_t px = sx >> 16, py = sy >> 16;
        uint32_t column = (uint32_t)columns.Tile(px) & (uint32_t)layer->WidthMask;
        uint32_t line = (uint32_t)lines.Tile(py) & (uint32_t)layer->HeightMask;
        if (columnWrap)
            column %= columnWrap;
        if (rowWrap)
            line %= rowWrap;
        uint32_t word = layer->Tiles[column + (line << layer->WidthShift)];
        const TileSource* source = SourceOf(s_CustomSources, word);
        if (!source)
            continue;
        int texelColumn = columns.Within(px), texelRow = lines.Within(py);
        if (word & TILE_FLIPX_MASK)
            texelColumn = columns.Size - 1 - texelColumn;
        if (word & TILE_FLIPY_MASK)
            texelRow = lines.Size - 1 - texelRow;
        uint32_t color;
        if (TileTexel(*source, texelColumn, texelRow, row.Palette, paletteLines, color))
            row.Painter.Put(color, row.Pixels + x);
    }
}

}  // namespace

// ==== entry points ===========================================================

void SoftwareRenderer::DrawSceneLayer(TileLayer* layer, View* view, int viewIndex, bool useCustomFunctions) {
    if (!layer || !view)
        return;
    // Layer functions run as on the hardware path, bound methods with their
    // receivers.
    if (layer->HasCustomRenderFunction && useCustomFunctions) {
        layer->RunCustomFunction(LayerFunction_Render, viewIndex);
        return;
    }
    if (layer->HasCustomScanlineFunction && layer->DrawBehavior == DrawBehavior_CustomTileScanLines)
        layer->RunCustomFunction(LayerFunction_Scanline, viewIndex);
    else
        DrawSceneLayer_InitTileScanLines(layer, view);
    switch (layer->DrawBehavior) {
    case DrawBehavior_HorizontalParallax:
    case 3:
        DrawSceneLayer_HorizontalParallax(layer, view);
        break;
    case DrawBehavior_CustomTileScanLines:
        DrawSceneLayer_CustomTileScanLines(layer, view);
        break;
    default:
        break;
    }
}

void SoftwareRenderer::DrawSceneLayer_InitTileScanLines(TileLayer* layer, View* view) {
    if (!UsableLayer(layer) || !view)
        return;
    int vx = SW_Trunc(view->X), vy = SW_Trunc(view->Y);
    if (layer->DrawBehavior == DrawBehavior_HorizontalParallax || layer->DrawBehavior == 3)
        InitHorizontalScanLines(layer, view, vx, vy);
    else if (layer->DrawBehavior == DrawBehavior_CustomTileScanLines)
        InitCustomScanLines(layer, view, vx, vy);
}

void SoftwareRenderer::DrawSceneLayer_HorizontalParallax(TileLayer* layer, View* view) {
    if (!UsableLayer(layer) || !view)
        return;
    HorizontalWalk walk;
    walk.Layer = layer;
    walk.Columns = TileAxis(TileTable::TileWidth);
    walk.Lines = TileAxis(TileTable::TileHeight);
    RebuildTileSources(s_HorizontalSources);
    walk.Sources = s_HorizontalSources.data();
    walk.SourceCount = (uint32_t)s_HorizontalSources.size();
    walk.EmptyTile = TileTable::EmptyTile;
    if (!SW_GetTarget(walk.Target) || !SW_GetClip(walk.Target, walk.Clip))
        return;
    if (!SW_BeginBlitPainter(walk.Painter, SW_CurrentBlendState))
        return;
    PrepareOverlay(walk);
    walk.PaletteLines = Graphics::UsePaletteIndexLines && layer->UsePaletteIndexLines;
    SW_WithPaintKind(walk.Painter, [&](auto kind) { DrawHorizontalRows<decltype(kind)::value>(walk, view); });
}

void SoftwareRenderer::DrawSceneLayer_CustomTileScanLines(TileLayer* layer, View*) {
    SW_Target target;
    SW_Clip clip;
    if (!UsableLayer(layer))
        return;
    RebuildTileSources(s_CustomSources);
    if (!SW_GetTarget(target) || !SW_GetClip(target, clip))
        return;
    bool paletteLines = Graphics::UsePaletteIndexLines && layer->UsePaletteIndexLines;
    for (int y = clip.Y1; y < clip.Y2; y++) {
        const TileScanLine& entry = TileScanLineBuffer[y];
        CustomRow row;
        if (!PrepareCustomRow(entry, row.Painter))
            continue;
        row.Pixels = target.Pixels + (size_t)y * target.Width;
        row.Palette = Graphics::PaletteIndexLines[y];
        DrawCustomRow(layer, clip, entry, row, paletteLines);
    }
}

void SoftwareRenderer::DrawSceneLayer_VerticalParallax(TileLayer*, View*) {}

void SoftwareRenderer::DrawTile(int, int, int, bool, bool) {}
