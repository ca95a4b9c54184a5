// The collision shape of one tile in one flip variant. Table entries are
// pixel positions 0 to 15 inside the tile; any entry above 0xEF (0xFF, or
// 0xF0 in a flipped variant) means that column or row has nothing solid.
#ifndef QUERN_RENDER_TILE_CONFIG_H
#define QUERN_RENDER_TILE_CONFIG_H

#include "Prelude.h"

enum {
    TILE_CONFIG_SIZE = 16,
    TILE_CONFIG_EMPTY = 0xFF,
    // What a fresh plane holds in every table entry.
    TILE_CONFIG_CLEAR = 16,
};

struct TileConfig {
    uint8_t Floor[TILE_CONFIG_SIZE];  // per column: topmost solid row
    uint8_t LWall[TILE_CONFIG_SIZE];  // per row: leftmost solid column
    uint8_t RWall[TILE_CONFIG_SIZE];  // per row: rightmost solid column
    uint8_t Roof[TILE_CONFIG_SIZE];   // per column: bottommost solid row
    uint8_t FloorAngle;
    uint8_t LWallAngle;
    uint8_t RWallAngle;
    uint8_t RoofAngle;
    // Meaningful in the unflipped record only.
    uint8_t BehaviorFlag;
    uint8_t IsCeiling;

    // Derives the three flipped variants of an unflipped record, which lie
    // tileCount, 2 x tileCount and 3 x tileCount records after it. Only
    // tables and angles are written; the flag bytes stay as they are.
    static void WriteFlippedVariants(TileConfig* unflipped, int tileCount);
};

#endif
