// Sutherland-Hodgman clipping of 3D polygons against planes, one plane
// after another, in 16.16 fixed point; every vertex attribute is
// interpolated at the cuts.
#ifndef QUERN_RENDER_CLIPPER_H
#define QUERN_RENDER_CLIPPER_H

#include "Prelude.h"

#include "core/math/Vector.h"
#include "render/VertexBuffer.h"

enum {
    MAX_CLIP_POINTS = 16,
    MAX_CLIP_PLANES = 6,
};

// A clip plane: a point on it and the normal towards the side that stays.
struct Frustum {
    Vector4 Point;
    Vector4 Normal;
};

// The output of one clipping pass; callers set NumPoints to 0 and
// MaxPoints to 16 before clipping.
struct PolygonClipBuffer {
    VertexAttribute Points[MAX_CLIP_POINTS];
    int NumPoints;
    int MaxPoints;
};

class Clipper {
public:
    // Clips the polygon against planes[0..planeCount-1] into out and returns
    // the vertex count; 0 when nothing remains or a pass ran out of room.
    static int FrustumClip(PolygonClipBuffer* out, Frustum* planes, int planeCount, VertexAttribute* vertices,
                           int count);
    // One pass against one plane, appended to out.
    static int ClipPolygon(Frustum plane, PolygonClipBuffer* out, VertexAttribute* vertices, int count);
    // Appends what the edge from a to b leaves; false when out is full or
    // the cut is degenerate.
    static bool ClipEdge(Frustum plane, VertexAttribute* a, VertexAttribute* b, PolygonClipBuffer* out);
    // The vertex at the 16.16 fraction t from `from` to `to`, its other
    // attributes at the same fraction from a to b.
    static void AddPoint(VertexAttribute* out, VertexAttribute* a, VertexAttribute* b, Vector4 from, Vector4 to,
                         int64_t t);
};

#endif
