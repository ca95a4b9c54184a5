// Tile scenes made in memory for the sensing and movement tests: collision
// planes whose tiles take RSDK shapes, and collidable layers of cells.
// Clear undoes all of it and puts the scene's tile settings back.
#ifndef QUERN_TESTS_TILE_WORLD_H
#define QUERN_TESTS_TILE_WORLD_H

#include <cstdint>

class TileWorld {
public:
    // Tile-word bits: top solidity and side solidity on each plane.
    static constexpr uint32_t TopA = 1u << 28;
    static constexpr uint32_t SidesA = 1u << 29;
    static constexpr uint32_t TopB = 1u << 26;
    static constexpr uint32_t SidesB = 1u << 27;
    static constexpr uint32_t AllSolid = TopA | SidesA | TopB | SidesB;
    static constexpr uint32_t FlipX = 1u << 31;
    static constexpr uint32_t FlipY = 1u << 30;

    // Planes for tileCount tiles (every record fresh) and the trig tables.
    static void MakePlanes(int tileCount);
    // Tile t of a plane takes an RSDK shape: column c solid from rows[c]
    // down (up to rows[c] for a ceiling tile), rows[c] < 0 for none; the
    // angles are floor, left wall, right wall and roof.
    static void SetShape(int plane, int tile, const int rows[16], bool ceiling, const uint8_t angles[4]);
    // The shape on both planes.
    static void SetShape(int tile, const int rows[16], bool ceiling, const uint8_t angles[4]);
    // A collidable layer of width x height empty cells; its index.
    static int AddLayer(int width, int height);
    static void Put(int layer, int x, int y, uint32_t word);
    static void Clear();
};

// Common shapes.
extern const int FullRows[16];
extern const int EmptyRows[16];
// Column c solid from row c: a 45-degree slope falling to the right.
extern const int FallingRows[16];
extern const uint8_t FlatAngles[4];

#endif
