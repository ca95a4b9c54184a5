/*
 * Exercises Geometry::Triangulate and Geometry::Intersect, whose returned vectors of Polygon2D
 * each test owns through a unique_ptr. Triangulations are checked by triangle count, by summed
 * shoelace areas and by each triangle's BoundingBox. Failing input is checked for a null or empty
 * result and for the text LogFixture captures from the log. The GEOS loader is made to fail by
 * renaming GEOSLibrary::Library and is restored after. The last test compares each of the four
 * operation codes under each of the four fill rules with a winding count computed here, sampled on
 * a grid of points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "core/math/GEOSLibrary.h"
#include "support/EngineProcess.h"
#include "support/LogFixture.h"

namespace {

using Polygons = std::vector<Polygon2D>;

Polygon2D Poly(std::vector<FVector2> points) {
    Polygon2D polygon;
    polygon.Points = std::move(points);
    return polygon;
}

// Corners run counter-clockwise when y points up: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
Polygon2D Rect(float x0, float y0, float x1, float y1) {
    return Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Reversing the points flips the orientation, giving clockwise outlines and holes.
Polygon2D Reversed(Polygon2D polygon) {
    std::reverse(polygon.Points.begin(), polygon.Points.end());
    return polygon;
}

// Shoelace formula in double. It is positive for counter-clockwise outlines: Rect(0, 0, 4, 4)
// gives 32 / 2 = 16, and its reverse gives -16.
double SignedArea(const Polygon2D& polygon) {
    double sum = 0;
    size_t n = polygon.Points.size();
    for (size_t i = 0; i < n; i++) {
        const FVector2& a = polygon.Points[i];
        const FVector2& b = polygon.Points[(i + 1) % n];
        sum += (double)a.X * b.Y - (double)b.X * a.Y;
    }
    return sum / 2;
}

class GeometryTest : public LogFixture {};

// ---- triangulation --------------------------------------------------------------

TEST_F(GeometryTest, TriangulationCoversTheOutlineMinusItsHoles) {
    struct Case {
        const char* Name;
        Polygon2D Outline;
        Polygons Holes;
        size_t Triangles;
        double Area;
    };
    // Triangle counts follow vertices + 2 * holes - 2. The square with one hole has 8 vertices,
    // giving 8. Two holes on a 4-corner outline give 12 + 4 - 2 = 14. The L has 6 vertices, giving
    // 4. Areas are the outline minus its holes, for example 40 - 4 - 4 = 32.
    const Case cases[] = {
        {"square", Rect(0, 0, 4, 4), {}, 2, 16},
        {"clockwise square", Reversed(Rect(0, 0, 4, 4)), {}, 2, 16},
        {"square with a square hole", Rect(0, 0, 4, 4), {Rect(1, 1, 3, 3)}, 8, 12},
        {"two holes", Rect(0, 0, 10, 4), {Rect(1, 1, 3, 3), Reversed(Rect(6, 1, 8, 3))}, 14, 32},
        {"concave L", Poly({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}), {}, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Polygon2D outline = c.Outline;
        std::unique_ptr<Polygons> triangles(Geometry::Triangulate(outline, c.Holes));
        ASSERT_NE(triangles, nullptr);
        ASSERT_EQ(triangles->size(), c.Triangles);
        double area = 0;
        for (const Polygon2D& triangle : *triangles) {
            ASSERT_EQ(triangle.Points.size(), 3u);
            // No triangle may be degenerate.
            EXPECT_GT(std::fabs(SignedArea(triangle)), 0.0);
            area += std::fabs(SignedArea(triangle));
            float minX = std::min({triangle.Points[0].X, triangle.Points[1].X, triangle.Points[2].X});
            float maxY = std::max({triangle.Points[0].Y, triangle.Points[1].Y, triangle.Points[2].Y});
            // BoundingBox holds min X, min Y, max X, max Y, as the box {1, 1, 2, 2} and the [2]
            // check further down also show.
            EXPECT_EQ(triangle.BoundingBox[0], minX);
            EXPECT_EQ(triangle.BoundingBox[3], maxY);
        }
        EXPECT_DOUBLE_EQ(area, c.Area);
    }
    // None of these valid inputs may log an error.
    EXPECT_EQ(LogFileText().find("ERROR"), std::string::npos);
}

TEST_F(GeometryTest, OutlinesOfFewerThanThreePointsGiveNull) {
    Polygon2D outline = Rect(0, 0, 1, 1);
    // Trims the square to two points, then tests two and one point. The loop stops before an empty
    // outline. The hole is valid, so the null comes from the outline alone.
    while (outline.Points.size() > 2)
        outline.Points.pop_back();
    for (; !outline.Points.empty(); outline.Points.pop_back())
        EXPECT_EQ(Geometry::Triangulate(outline, {Rect(0, 0, 1, 1)}), nullptr) << outline.Points.size();
}

TEST_F(GeometryTest, InputTheTriangulatorRejectsIsLoggedAndGivesAnEmptyArray) {
    Polygon2D outline = Rect(0, 0, 4, 4);
    // The second hole has only two points, which the triangulator refuses.
    Polygons holes = {Rect(1, 1, 2, 2), Poly({{2.5f, 2.5f}, {3, 3}})};
    std::unique_ptr<Polygons> triangles(Geometry::Triangulate(outline, holes));
    // Unlike a too-short outline, this failure gives a non-null empty vector.
    ASSERT_NE(triangles, nullptr);
    EXPECT_TRUE(triangles->empty());
    std::string log = LogFileText();
    // The library's own text follows the prefix.
    EXPECT_NE(log.find("    ERROR: Geometry::Triangulate error: "), std::string::npos) << log;
    EXPECT_NE(log.find("points"), std::string::npos) << log;
}

// Without GEOS (looked for under a name no file has) every triangulation
// fails as when GEOS cannot start, and the loader's reason is logged once.
TEST_F(GeometryTest, WithoutTheLibraryTriangulationGivesAnEmptyArrayAndOneLoadError) {
    // Kept so the real library can be restored at the end.
    const char* installed = GEOSLibrary::Library.GetName();
    GEOSLibrary::Library.SetName("libquern-absent-geometry.so");
    Polygon2D outline = Rect(0, 0, 4, 4);
    // Two calls check that the load failure is reported once while each call logs its own start
    // failure.
    for (int i = 0; i < 2; i++) {
        std::unique_ptr<Polygons> triangles(Geometry::Triangulate(outline, {}));
        ASSERT_NE(triangles, nullptr);
        EXPECT_TRUE(triangles->empty());
    }
    std::string log = LogFileText();
    EXPECT_EQ(CountText(log,
                        "    ERROR: Couldn't load libquern-absent-geometry.so for triangulation: "
                        "libquern-absent-geometry.so: cannot open shared object file"),
              1)
        << log;
    EXPECT_EQ(CountText(log, "Couldn't load"), 1) << log;
    EXPECT_EQ(CountText(log, "    ERROR: Geometry::Triangulate error: cannot start GEOS\n"), 2) << log;

    // Found again, the library serves the next call.
    GEOSLibrary::Library.SetName(installed);
    std::unique_ptr<Polygons> triangles(Geometry::Triangulate(outline, {}));
    EXPECT_EQ(triangles->size(), 2u);
}

// ---- boolean operations -----------------------------------------------------------

bool SameCorners(const Polygon2D& polygon, std::vector<FVector2> corners) {
    // Order-independent: counts must match and each expected corner must appear somewhere in the
    // polygon.
    if (polygon.Points.size() != corners.size())
        return false;
    for (const FVector2& corner : corners) {
        auto at = std::find_if(polygon.Points.begin(), polygon.Points.end(), [&](const FVector2& p) {
            return p.X == corner.X && p.Y == corner.Y;
        });
        if (at == polygon.Points.end())
            return false;
    }
    return true;
}

TEST_F(GeometryTest, OverlappingSquaresIntersectInTheirCommonSquare) {
    // The squares [0,2] and [1,3] share the unit square from (1, 1) to (2, 2).
    std::unique_ptr<Polygons> result(
        Geometry::Intersect(GeoBooleanOp_Intersection, GeoFillRule_NonZero, {Rect(0, 0, 2, 2)}, {Rect(1, 1, 3, 3)}));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_TRUE(SameCorners((*result)[0], {{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
    const float box[4] = {1, 1, 2, 2};
    EXPECT_TRUE(std::equal(box, box + 4, (*result)[0].BoundingBox));
}

TEST_F(GeometryTest, UnionWithoutClipsMergesTheSubjects) {
    // Two 2 by 2 squares overlapping in a 1 by 1 square merge into one outline of 8 corners and
    // area 4 + 4 - 1 = 7.
    std::unique_ptr<Polygons> result(Geometry::Intersect(GeoBooleanOp_Union, GeoFillRule_NonZero,
                                                         {Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, {}));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ((*result)[0].Points.size(), 8u);
    EXPECT_DOUBLE_EQ(std::fabs(SignedArea((*result)[0])), 7.0);
}

TEST_F(GeometryTest, UnknownClipTypesGiveAnEmptyArray) {
    // Codes beyond 0 to 3, the four that the winding test loops over.
    for (unsigned clipType : {4u, 7u, 0xFFFFFFFFu}) {
        std::unique_ptr<Polygons> result(
            Geometry::Intersect(clipType, GeoFillRule_NonZero, {Rect(0, 0, 2, 2)}, {Rect(1, 1, 3, 3)}));
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->empty()) << clipType;
    }
}

// 0.3 * 128 = 38.4 lands on 38 / 128 = 0.296875, so the left edge moves from 0.3 to 0.296875. The
// other corners are already on the grid.
TEST_F(GeometryTest, ResultsLandOnTheGridOfOneHundredTwentyEighths) {
    std::unique_ptr<Polygons> result(Geometry::Intersect(GeoBooleanOp_Intersection, GeoFillRule_EvenOdd,
                                                         {Rect(0.3f, 0, 2, 2)}, {Rect(0, 0, 3, 3)}));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_TRUE(SameCorners((*result)[0], {{38 / 128.0f, 0}, {2, 0}, {2, 2}, {38 / 128.0f, 2}}));
    EXPECT_EQ((*result)[0].BoundingBox[0], 0.296875f);
}

TEST_F(GeometryTest, CoordinatesOutOfRangeGiveAnEmptyArrayAndAnError) {
    const float big = 2.0e16f;  // just past 2^54
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each bad value is tried once in the subjects and once in the clips, and both must give an
    // empty result.
    for (float bad : {big, -big, nan, inf}) {
        std::unique_ptr<Polygons> asSubject(
            Geometry::Intersect(GeoBooleanOp_Union, GeoFillRule_NonZero, {Rect(0, 0, bad, 2)}, {}));
        EXPECT_TRUE(asSubject->empty()) << bad;
        std::unique_ptr<Polygons> asClip(Geometry::Intersect(GeoBooleanOp_Union, GeoFillRule_NonZero,
                                                             {Rect(0, 0, 1, 1)}, {Rect(0, bad, 1, 2)}));
        EXPECT_TRUE(asClip->empty()) << bad;
    }
    EXPECT_NE(LogFileText().find("Geometry::Intersect error: Values exceed permitted range"), std::string::npos);

    // The limit itself is still in range.
    const float limit = 18014398509481984.0f;
    std::unique_ptr<Polygons> edge(
        Geometry::Intersect(GeoBooleanOp_Union, GeoFillRule_NonZero, {Rect(-limit, -limit, limit, limit)}, {}));
    ASSERT_EQ(edge->size(), 1u);
    EXPECT_EQ((*edge)[0].BoundingBox[2], limit);
}

// ---- fill rules against an independent winding count ------------------------------

// Winding number of the closed outline around (x, y), counter-clockwise
// positive (y up).
int WindingNumber(const Polygon2D& polygon, double x, double y) {
    int winding = 0;
    size_t n = polygon.Points.size();
    for (size_t i = 0; i < n; i++) {
        double ax = polygon.Points[i].X, ay = polygon.Points[i].Y;
        double bx = polygon.Points[(i + 1) % n].X, by = polygon.Points[(i + 1) % n].Y;
        // side is the cross product, positive when (x, y) lies left of the edge from a to b.
        double side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
        // The half-open test ay <= y < by counts a vertex lying exactly at height y once. An
        // upward edge with the point on its left adds one, and a downward edge with the point on
        // its right takes one away.
        if (ay <= y && by > y && side > 0)
            winding++;
        else if (ay > y && by <= y && side < 0)
            winding--;
    }
    return winding;
}

// Sums over every polygon, so all subjects, or all clips, act as one filled set.
int WindingNumber(const Polygons& polygons, double x, double y) {
    int winding = 0;
    for (const Polygon2D& polygon : polygons)
        winding += WindingNumber(polygon, x, y);
    return winding;
}

bool Filled(unsigned fillRule, int winding) {
    switch (fillRule) {
    // In C++ -1 % 2 is -1, so odd negative windings also count as filled.
    case GeoFillRule_EvenOdd: return winding % 2 != 0;
    case GeoFillRule_NonZero: return winding != 0;
    case GeoFillRule_Positive: return winding > 0;
    // The fourth rule fills only negative windings.
    default: return winding < 0;
    }
}

bool Combined(unsigned clipType, bool subject, bool clip) {
    switch (clipType) {
    case GeoBooleanOp_Intersection: return subject && clip;
    case GeoBooleanOp_Union: return subject || clip;
    case GeoBooleanOp_Difference: return subject && !clip;
    // The fourth operation is exclusive or.
    default: return subject != clip;
    }
}

double DistanceToSegment(double x, double y, FVector2 a, FVector2 b) {
    double dx = b.X - a.X, dy = b.Y - a.Y;
    // t is the projection of the point onto the segment's line, clamped below so the nearest point
    // stays on the segment.
    double t = ((x - a.X) * dx + (y - a.Y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy));
}

bool NearAnEdge(const Polygons& polygons, double x, double y) {
    for (const Polygon2D& polygon : polygons) {
        size_t n = polygon.Points.size();
        for (size_t i = 0; i < n; i++) {
            // 0.03 is wider than the 1/128 grid step of 0.0078 that results are snapped to.
            // Samples this close to an input edge could be moved across by snapping, so they are
            // skipped.
            if (DistanceToSegment(x, y, polygon.Points[i], polygon.Points[(i + 1) % n]) < 0.03)
                return true;
        }
    }
    return false;
}

TEST_F(GeometryTest, EveryFillRuleAndOperationAgreesWithTheWindingCount) {
    // Five-pointed star: its centre winds twice. The squares overlap with
    // both orientations, and one is wound twice over.
    Polygon2D star = Poly({{5, 0}, {7.5f, 9}, {0, 3.5f}, {10, 3.5f}, {2.5f, 9}});
    // The square traced twice winds 2 inside: filled under NonZero and Positive but not EvenOdd.
    Polygon2D doubleSquare = Poly({{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}, {6, 1}, {6, 6}, {1, 6}});
    // The bow tie crosses itself. Its left lobe winds +1 and its right lobe -1, so Positive and
    // Negative fill different halves.
    Polygon2D bowTie = Poly({{0, 6}, {8, 10}, {8, 6}, {0, 10}});
    struct Case {
        const char* Name;
        Polygons Subjects, Clips;
    };
    const Case cases[] = {
        {"star over squares", {star}, {Rect(0, 0, 4, 4), Reversed(Rect(3, 3, 9, 8))}},
        {"overlapping squares", {Rect(0, 0, 6, 6), Rect(2, 2, 9, 9), Reversed(Rect(4, 1, 7, 5))}, {star}},
        {"twice-wound square and bow tie", {doubleSquare, bowTie}, {Rect(3, 0, 5, 10), Rect(4, 4, 10, 7)}},
    };
    for (const Case& c : cases) {
        Polygons inputs = c.Subjects;
        inputs.insert(inputs.end(), c.Clips.begin(), c.Clips.end());
        // Four operations times four fill rules give 16 checks per case.
        for (unsigned clipType = 0; clipType < 4; clipType++) {
            for (unsigned fillRule = 0; fillRule < 4; fillRule++) {
                SCOPED_TRACE(std::string(c.Name) + ", operation " + std::to_string(clipType) + ", fill rule " +
                             std::to_string(fillRule));
                std::unique_ptr<Polygons> result(Geometry::Intersect(clipType, fillRule, c.Subjects, c.Clips));
                int checked = 0, mismatches = 0;
                // About 55 rows by 50 columns, 2750 samples before near-edge ones are skipped. The
                // odd starts and steps keep most samples off the inputs' integer and half-integer
                // edges.
                for (double y = -0.45; y < 11; y += 0.21) {
                    for (double x = -0.37; x < 11; x += 0.23) {
                        if (NearAnEdge(inputs, x, y))
                            continue;
                        bool expected = Combined(clipType, Filled(fillRule, WindingNumber(c.Subjects, x, y)),
                                                 Filled(fillRule, WindingNumber(c.Clips, x, y)));
                        // Result polygons never overlap; holes wind the other way.
                        bool inside = WindingNumber(*result, x, y) != 0;
                        mismatches += expected != inside;
                        checked++;
                    }
                }
                // Guards against a case where skipping near-edge samples leaves too few points to
                // test.
                EXPECT_GT(checked, 1500);
                EXPECT_EQ(mismatches, 0);
            }
        }
    }
}

}  // namespace
