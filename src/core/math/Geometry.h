// 2D polygon operations: triangulation of an outline with holes, and the
// boolean operations between two sets of polygons. The work is done by GEOS
// (constrained Delaunay triangulation) and Clipper (clipping); their headers
// stay inside Geometry.cpp.
#ifndef QUERN_CORE_MATH_GEOMETRY_H
#define QUERN_CORE_MATH_GEOMETRY_H

#include "Prelude.h"

#include <vector>

struct FVector2 {
    float X, Y;
};

struct Polygon2D {
    // The outline in order; the edge from the last point back to the first
    // is implied.
    std::vector<FVector2> Points;
    // Minimum x, minimum y, maximum x, maximum y.
    float BoundingBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Fills the box from the points; a polygon of fewer than three points
    // gets four zeros.
    void CalculateBoundingBox();
};

enum {
    GeoBooleanOp_Intersection = 0,
    GeoBooleanOp_Union = 1,
    GeoBooleanOp_Difference = 2,
    GeoBooleanOp_ExclusiveOr = 3,
};

enum {
    GeoFillRule_EvenOdd = 0,
    GeoFillRule_NonZero = 1,
    GeoFillRule_Positive = 2,
    GeoFillRule_Negative = 3,
};

class Geometry {
public:
    // Largest coordinate magnitude Intersect accepts.
    static constexpr double MaxCoordinate = 18014398509481984.0;  // 2^54

    // Triangles covering the outline minus the holes, each of exactly three
    // points; null when the outline has fewer than three points. Input the
    // triangulator rejects is logged and gives the triangles made so far
    // (none). The caller deletes the array.
    static std::vector<Polygon2D>* Triangulate(Polygon2D& outline, std::vector<Polygon2D> holes);
    // The polygons of subjects <clipType> clips, each set filled by fillRule
    // (GeoBooleanOp_* and GeoFillRule_*). Coordinates come back on the 1/128
    // grid. An unknown clipType, or a coordinate that is not finite or beyond
    // MaxCoordinate, gives an empty array; never null. The caller deletes it.
    static std::vector<Polygon2D>* Intersect(unsigned clipType, unsigned fillRule, std::vector<Polygon2D> subjects,
                                             std::vector<Polygon2D> clips);
};

#endif
