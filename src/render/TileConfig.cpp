/*
 * Fills the horizontal, vertical and double flipped collision records of one tile from its
 * unflipped record. Each table is reversed where the flip runs along it and mirrored with XOR 15
 * where it runs across it. Angles are negated, reflected about 0x80, or turned by 0x80.
 */
#include "Prelude.h"

#include "render/TileConfig.h"

// XOR 15 mirrors a position p to 15 - p, and turns "nothing" (0xFF) into
// 0xF0, which readers also take as nothing. Angles wrap modulo 256.
void TileConfig::WriteFlippedVariants(TileConfig* unflipped, int tileCount) {
    const TileConfig& src = *unflipped;
    // The array must hold 4 x tileCount records counted from the unflipped one.
    TileConfig& flipX = unflipped[tileCount];
    TileConfig& flipY = unflipped[2 * tileCount];
    TileConfig& flipXY = unflipped[3 * tileCount];
    for (int i = 0; i < TILE_CONFIG_SIZE; i++) {
        // m mirrors the index: column 3 reads column 12.
        int m = TILE_CONFIG_SIZE - 1 - i;
        flipX.Floor[i] = src.Floor[m];
        flipX.Roof[i] = src.Roof[m];
        // A horizontal flip swaps the walls and mirrors the column: an RWall of 10 becomes an
        // LWall of 5.
        flipX.LWall[i] = src.RWall[i] ^ 15;
        flipX.RWall[i] = src.LWall[i] ^ 15;

        // A vertical flip makes the roof the floor and mirrors the row: a Roof of 12 becomes a
        // Floor of 3.
        flipY.Floor[i] = src.Roof[i] ^ 15;
        flipY.Roof[i] = src.Floor[i] ^ 15;
        flipY.LWall[i] = src.LWall[m];
        flipY.RWall[i] = src.RWall[m];

        flipXY.Floor[i] = src.Roof[m] ^ 15;
        flipXY.Roof[i] = src.Floor[m] ^ 15;
        flipXY.LWall[i] = src.RWall[m] ^ 15;
        flipXY.RWall[i] = src.LWall[m] ^ 15;
    }
    // Negation mirrors an angle left to right: 0x20 becomes 0xE0.
    flipX.FloorAngle = (uint8_t)-src.FloorAngle;
    flipX.LWallAngle = (uint8_t)-src.RWallAngle;
    flipX.RWallAngle = (uint8_t)-src.LWallAngle;
    flipX.RoofAngle = (uint8_t)-src.RoofAngle;

    // 0x80 minus an angle reflects it top to bottom: a RoofAngle of 0x90 gives a FloorAngle of
    // 0xF0.
    flipY.FloorAngle = (uint8_t)(0x80 - src.RoofAngle);
    flipY.LWallAngle = (uint8_t)(0x80 - src.LWallAngle);
    flipY.RWallAngle = (uint8_t)(0x80 - src.RWallAngle);
    flipY.RoofAngle = (uint8_t)(0x80 - src.FloorAngle);

    // Both flips together turn the shape by half a circle, so 0x80 is added: 0x20 becomes 0xA0.
    flipXY.FloorAngle = (uint8_t)(src.RoofAngle + 0x80);
    flipXY.LWallAngle = (uint8_t)(src.RWallAngle + 0x80);
    flipXY.RWallAngle = (uint8_t)(src.LWallAngle + 0x80);
    flipXY.RoofAngle = (uint8_t)(src.FloorAngle + 0x80);
}
