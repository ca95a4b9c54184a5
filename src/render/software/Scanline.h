// The edge walkers of the software polygon rasterizer. Each walks one edge of
// a convex polygon from its upper to its lower end and records, on every
// render-target row it crosses, where it enters the row and the attributes
// there, keeping the leftmost and rightmost crossing per row in
// SoftwareRenderer::ContourBuffer. The walkers differ in the attributes they
// carry and in how they record a crossing outside the clip region.
//
// Coordinates are 16.16 fixed point: x and y in target pixels, z the depth
// (only its integer part is used; a depth of 0 counts as 1). An edge covers
// the rows whose top line it crosses, its bottom end's row excluded, and
// opens or closes a row's span at the column its crossing lies in, so that
// polygons sharing an edge fill each pixel along it once. Colours are
// 0x??RRGGBB; texture coordinates 16.16 with 65536 for the whole texture.
#ifndef QUERN_RENDER_SOFTWARE_SCANLINE_H
#define QUERN_RENDER_SOFTWARE_SCANLINE_H

#include "Prelude.h"

#include "core/math/Vector.h"

class Scanline {
public:
    // Empties rows first..end-1 (MinX above MaxX) for the next polygon.
    static void Prepare(int first, int end);
    // Span bounds only.
    static void Process(int x1, int y1, int x2, int y2);
    // Bounds and colour.
    static void Process(int color1, int color2, int x1, int y1, int x2, int y2);
    // Bounds and 1/Z.
    static void ProcessDepth(int x1, int y1, int z1, int x2, int y2, int z2);
    // Colour and 1/Z; crossings outside the clip are recorded at its edge.
    static void ProcessDepth(int color1, int color2, int x1, int y1, int z1, int x2, int y2, int z2);
    // Linear texture coordinates and 1/Z; crossings outside the clip are
    // recorded where they are, for the rasterizer to clip.
    static void ProcessUVAffine(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessUVAffine(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2,
                                int y2, int z2);
    // Texture coordinates (and colours) divided by depth, for
    // perspective-correct mapping, and 1/Z.
    static void ProcessUV(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessUV(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2,
                          int z2);
};

#endif
