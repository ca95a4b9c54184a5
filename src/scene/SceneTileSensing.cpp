#include "Prelude.h"

#include "scene/Scene.h"

#include "render/TileConfig.h"

namespace {

enum {
    SENSE_TILE_SIZE = 16,
    SENSE_TILE_SHIFT = 4,
    // Table entries above this mean nothing solid.
    SENSE_LAST_POSITION = 0xEF,
    LAYER_COLLIDABLE = 1,
};

// Solidity bits of a tile word: the top side, and the left, right and
// bottom sides, on plane A (index 0) and plane B (index 1).
const uint32_t TopSolidBits[2] = {1u << 28, 1u << 26};
const uint32_t SideSolidBits[2] = {1u << 29, 1u << 27};

// ==== one pixel ==================================================================================

uint8_t AngleOfSides(const TileConfig* record, int sides) {
    switch (sides & 15) {
    case 2:
        return record->RWallAngle;
    case 4:
        return record->RoofAngle;
    case 8:
        return record->LWallAngle;
    default:
        return record->FloorAngle;
    }
}

// Bit 0 asks for the top; bit 4 with bit 1 or 3 lets a top-only cell count
// as a side.
bool SidesMeetCell(uint32_t word, int plane, int sides) {
    if ((word & TopSolidBits[plane]) && ((sides & 1) || ((sides & 0x10) && (sides & 0xA))))
        return true;
    return (word & SideSolidBits[plane]) && (sides & 0xE);
}

// ==== line walks =================================================================================

struct LineDirection {
    int StepX;
    int StepY;
    bool Top;  // tests the top-solidity bit, else the side bit
};

const LineDirection LineDirections[4] = {
    {0, 1, true},    // down
    {1, 0, false},   // right
    {0, -1, false},  // up
    {-1, 0, false},  // left
};

// The steps i in [first, last] of a walk from cell start by step that stay
// inside [0, size); false when none does. Cells outside a layer never
// count, so a walk of any length costs at most the layer's extent.
bool ClipWalk(int64_t start, int step, int64_t size, int64_t& first, int64_t& last) {
    if (step == 0)
        return start >= 0 && start < size;
    int64_t low = step > 0 ? -start : start - (size - 1);
    int64_t high = step > 0 ? size - 1 - start : start;
    if (low > first)
        first = low;
    if (high < last)
        last = high;
    return first <= last;
}

// The surface a line probe meets in one cell: its position along the walk
// and its distance from the start.
struct LineHit {
    int64_t Surface;
    int64_t Distance;
    uint8_t Angle;
};

bool SurfaceInCell(const TileConfig* record, int direction, int64_t column, int64_t row, int64_t px, int64_t py,
                   LineHit& hit) {
    uint8_t value;
    switch (direction) {
    case SensorDirection_Down:
        value = record->Floor[px & 15];
        hit = {row * SENSE_TILE_SIZE + value, row * SENSE_TILE_SIZE + value - py, record->FloorAngle};
        break;
    case SensorDirection_Right:
        value = record->LWall[py & 15];
        hit = {column * SENSE_TILE_SIZE + value, column * SENSE_TILE_SIZE + value - px, record->LWallAngle};
        break;
    case SensorDirection_Up:
        value = record->Roof[px & 15];
        hit = {row * SENSE_TILE_SIZE + value, py - (row * SENSE_TILE_SIZE + value), record->RoofAngle};
        break;
    default:
        value = record->RWall[py & 15];
        hit = {column * SENSE_TILE_SIZE + value, px - (column * SENSE_TILE_SIZE + value), record->RWallAngle};
        break;
    }
    return value <= SENSE_LAST_POSITION;
}

struct LineWalk {
    int64_t X;
    int64_t Y;
    int Direction;
    int64_t Length;
    int64_t Cells;
    int Plane;
    bool CompareAngle;
    Sensor* Probe;
    int64_t Best;
};

// Records the hit when it lies within the length, nearer than any before,
// and (when asked) within 32 of the probe's angle; true when recorded.
bool TakeHit(LineWalk& walk, const SceneLayer& layer, const LineHit& hit, int64_t px, int64_t py) {
    if (hit.Distance < 0 || hit.Distance > walk.Length || hit.Distance >= walk.Best)
        return false;
    int angleDiff = (int)hit.Angle - walk.Probe->Angle;
    if (walk.CompareAngle && (angleDiff < -32 || angleDiff > 32))
        return false;
    walk.Best = hit.Distance;
    Sensor* probe = walk.Probe;
    probe->Angle = hit.Angle;
    probe->Collided = 1;
    bool vertical = walk.Direction == SensorDirection_Down || walk.Direction == SensorDirection_Up;
    probe->X = (int32_t)((vertical ? px : hit.Surface) - layer.OffsetX);
    probe->Y = (int32_t)((vertical ? hit.Surface : py) - layer.OffsetY);
    return true;
}

void WalkLayer(LineWalk& walk, const SceneLayer& layer) {
    const LineDirection& step = LineDirections[walk.Direction];
    int64_t px = walk.X + layer.OffsetX, py = walk.Y + layer.OffsetY;
    int64_t column = px >> SENSE_TILE_SHIFT, row = py >> SENSE_TILE_SHIFT;
    int64_t first = 0, last = walk.Cells - 1;
    if (!ClipWalk(column, step.StepX, layer.Width, first, last) ||
        !ClipWalk(row, step.StepY, layer.Height, first, last))
        return;
    uint32_t solid = step.Top ? TopSolidBits[walk.Plane] : SideSolidBits[walk.Plane];
    for (int64_t i = first; i <= last; i++) {
        int64_t c = column + i * step.StepX, r = row + i * step.StepY;
        uint32_t word = layer.Tiles[c + (r << layer.WidthShift)];
        const TileConfig* record = Scene::GetTileConfig(word, walk.Plane);
        LineHit hit;
        if (!record || !(word & solid) || !SurfaceInCell(record, walk.Direction, c, r, px, py, hit))
            continue;
        if (TakeHit(walk, layer, hit, px, py) && walk.Direction == SensorDirection_Down)
            return;
    }
}

}  // namespace

TileConfig* Scene::GetTileConfig(uint32_t tileWord, int plane) {
    if (plane < 0 || (size_t)plane >= TileCfg.size())
        return nullptr;
    uint32_t tile = tileWord & TILE_IDENT_MASK;
    if (tile == EmptyTile || TileCount <= 0 || tile >= (uint32_t)TileCount)
        return nullptr;
    uint32_t variant = (tileWord & TILE_FLIPX_MASK ? 1 : 0) + (tileWord & TILE_FLIPY_MASK ? 2 : 0);
    return &TileCfg[(size_t)plane][tile + variant * (uint32_t)TileCount];
}

int Scene::CollisionAt(int x, int y, int plane, int sides, int*) {
    if (plane < 0 || (size_t)plane >= TileCfg.size() || plane > 1 || Layers.empty())
        return -1;
    for (const SceneLayer& layer : Layers) {
        if (!(layer.Flags & LAYER_COLLIDABLE))
            continue;
        int64_t lx = (int64_t)x - layer.OffsetX, ly = (int64_t)y - layer.OffsetY;
        if (lx < 0 || ly < 0 || lx >= (int64_t)layer.Width * SENSE_TILE_SIZE ||
            ly >= (int64_t)layer.Height * SENSE_TILE_SIZE)
            continue;
        uint32_t word = layer.Tiles[(lx >> SENSE_TILE_SHIFT) + ((ly >> SENSE_TILE_SHIFT) << layer.WidthShift)];
        const TileConfig* record = GetTileConfig(word, plane);
        if (!record)
            continue;
        int top = record->Floor[lx & 15], bottom = record->Roof[lx & 15];
        if (top > SENSE_LAST_POSITION || bottom > SENSE_LAST_POSITION || !SidesMeetCell(word, plane, sides))
            continue;
        int64_t base = ly & ~(int64_t)15;
        if (base + top <= ly && ly <= base + bottom)
            return AngleOfSides(record, sides);
    }
    return -1;
}

// Lengths are walked in 64 bits and clipped to each layer, so a probe of
// any length neither overflows nor takes longer than the layer is wide.
int Scene::CollisionInLine(int x, int y, int direction, int length, int plane, bool compareAngle, Sensor* sensor) {
    if (length < 0 || plane < 0 || (size_t)plane >= TileCfg.size() || plane > 1)
        return -1;
    sensor->Collided = 0;
    // Other directions walk the tiles without ever reporting a hit.
    if (Layers.empty() || direction < SensorDirection_Down || direction > SensorDirection_Left)
        return -1;
    LineWalk walk = {x,      y,        direction, length, ((int64_t)length + 15) / 16 + 1, plane, compareAngle,
                     sensor, INT64_MAX};
    for (const SceneLayer& layer : Layers) {
        if (layer.Flags & LAYER_COLLIDABLE)
            WalkLayer(walk, layer);
    }
    return sensor->Collided == 1 ? sensor->Angle : -1;
}
