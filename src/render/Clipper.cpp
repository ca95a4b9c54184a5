/*
 * Clips a polygon against a list of planes, one pass per plane, alternating between two local
 * buffers so that each pass reads the previous pass's output. Each pass walks the edges in order
 * and ClipEdge keeps the parts on the normal's side, calling AddPoint to build the vertex at each
 * cut; a full buffer or a degenerate cut makes the whole clip return 0.
 */
#include "Prelude.h"

#include "render/Clipper.h"

#include <cstring>

namespace {

// a + (b - a) x t / 65536 over the real numbers, truncated toward zero.
int64_t Lerp(int64_t a, int64_t b, int64_t t) {
    // Example: a = 0, b = 100, t = 32768 (one half) gives (0 + 3,276,800) / 65536 = 50.
    return (a * 65536 + (b - a) * t) / 65536;
}

bool Append(PolygonClipBuffer* out, const VertexAttribute& vertex) {
    if (out->NumPoints >= out->MaxPoints)
        return false;
    out->Points[out->NumPoints++] = vertex;
    return true;
}

}  // namespace

int Clipper::FrustumClip(PolygonClipBuffer* out, Frustum* planes, int planeCount, VertexAttribute* vertices,
                         int count) {
    // Never more than the fixed arrays hold, whatever MaxPoints says.
    int capacity = out->MaxPoints < MAX_CLIP_POINTS ? out->MaxPoints : MAX_CLIP_POINTS;
    if (planeCount <= 0) {
        // More vertices than the buffer holds cannot come back unchanged.
        if (count < 0 || count > capacity)
            return 0;
        memcpy(out->Points, vertices, sizeof(VertexAttribute) * (size_t)count);
        out->NumPoints = count;
        return count;
    }

    PolygonClipBuffer passes[2];
    VertexAttribute* polygon = vertices;
    for (int p = 0; p < planeCount; p++) {
        // Fewer than three vertices is no longer a polygon, so later planes are skipped.
        if (count < 3) {
            count = 0;
            break;
        }
        // Pass p writes to buffer p & 1 while reading the other one, or the input for the first
        // plane.
        PolygonClipBuffer* pass = &passes[p & 1];
        pass->NumPoints = 0;
        pass->MaxPoints = capacity;
        if (ClipPolygon(planes[p], pass, polygon, count) == 0) {
            count = 0;
            break;
        }
        count = pass->NumPoints;
        polygon = pass->Points;
    }

    if (count > 0)
        memmove(out->Points, polygon, sizeof(VertexAttribute) * (size_t)count);
    out->NumPoints = count;
    return count;
}

int Clipper::ClipPolygon(Frustum plane, PolygonClipBuffer* out, VertexAttribute* vertices, int count) {
    if (count < 3)
        return 0;
    for (int i = 0; i < count; i++) {
        // The closing edge, from the last vertex back to the first, comes last.
        if (!ClipEdge(plane, &vertices[i], &vertices[(i + 1) % count], out))
            return 0;
    }
    return out->NumPoints;
}

bool Clipper::ClipEdge(Frustum plane, VertexAttribute* a, VertexAttribute* b, PolygonClipBuffer* out) {
    Vector4 normal = Vector::Normalize(plane.Normal);
    int64_t da = Vector::DistanceToPlane(a->Position, plane.Point, normal);
    int64_t db = Vector::DistanceToPlane(b->Position, plane.Point, normal);

    // Distances at or above zero are on the kept side. When both ends are kept only b is appended,
    // since a was appended as the end of the previous edge.
    if (da >= 0 && db >= 0)
        return Append(out, *b);
    if (da < 0 && db < 0)
        return true;
    // Leaving: only the cut, measured from the kept end a towards b.
    if (da >= 0) {
        int64_t t = Vector::IntersectWithPlane(plane.Point, normal, a->Position, b->Position);
        if (t <= 0 || out->NumPoints >= out->MaxPoints)
            return false;
        AddPoint(&out->Points[out->NumPoints++], a, b, a->Position, b->Position, t);
        return true;
    }
    // Entering: the cut, then the end point.
    if (out->MaxPoints - out->NumPoints < 2)
        return false;
    // Here t runs from the kept end b towards a, so cuts are always measured from the inside
    // vertex.
    int64_t t = Vector::IntersectWithPlane(plane.Point, normal, b->Position, a->Position);
    if (t <= 0)
        return false;
    AddPoint(&out->Points[out->NumPoints++], b, a, b->Position, a->Position, t);
    out->Points[out->NumPoints++] = *b;
    return true;
}

void Clipper::AddPoint(VertexAttribute* out, VertexAttribute* a, VertexAttribute* b, Vector4 from, Vector4 to,
                       int64_t t) {
    out->Position = Vector::Add(from, Vector::Multiply(Vector::Subtract(to, from), t));
    out->Normal = {Lerp(a->Normal.X, b->Normal.X, t), Lerp(a->Normal.Y, b->Normal.Y, t),
                   Lerp(a->Normal.Z, b->Normal.Z, t), Lerp(a->Normal.W, b->Normal.W, t)};
    out->UV = {Lerp(a->UV.X, b->UV.X, t), Lerp(a->UV.Y, b->UV.Y, t)};
    // The colour words interpolate as whole integers, not per channel.
    out->Color = (uint32_t)Lerp(a->Color, b->Color, t);
}
