/*
 * Checks Clipper::FrustumClip against a reference clip written here. Each case builds vertices in
 * 16.16 fixed point, runs both clips over the same planes and compares every attribute of every
 * output vertex as text, so a mismatch prints both polygons. Further tests pin down the output
 * vertex order, the exact values at a cut, and the inputs that must clip to nothing: a cut at an
 * edge's start, fewer than three vertices, and more points than the output buffer holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "render/Clipper.h"

namespace {

// One unit in 16.16 fixed point: At scales every coordinate by it, so 1.5 becomes 98304.
const int64_t One = 65536;

VertexAttribute At(double x, double y, double z, uint32_t color) {
    VertexAttribute v = {};
    // W is One, and each cast truncates the coordinate's fraction toward zero.
    v.Position = {(int64_t)(x * One), (int64_t)(y * One), (int64_t)(z * One), One};
    // Attributes unrelated to the position, so a wrong fraction shows.
    v.Normal = {(int64_t)(x * 3 * One) + 7, -(int64_t)(z * One) - 3, (int64_t)(y * One) / 3, 11};
    v.UV = {(int64_t)((x + z) * One / 5), -(int64_t)(y * One / 7) + 1};
    v.Color = color;
    return v;
}

// An independent reference: the real-number interpolation of every
// attribute, truncated toward zero, and the classic inside/outside walk.
int64_t Mix(int64_t a, int64_t b, int64_t t) {
    // t is a 16.16 fraction, so t = 32768 from 0x100 toward 0 gives 0x80; the whole sum is
    // truncated, so 5 moving by -0.5 gives 4.
    return (int64_t)std::trunc((long double)a + (long double)t / 65536.0L * (long double)(b - a));
}

VertexAttribute Cut(const VertexAttribute& a, const VertexAttribute& b, int64_t t) {
    VertexAttribute v;
    auto pos = [t](int64_t from, int64_t to) {
        // Positions truncate only the offset and add it to the start, so 5 moving by -0.5 stays 5,
        // unlike Mix.
        return from + (int64_t)std::trunc((long double)(to - from) * (long double)t / 65536.0L);
    };
    v.Position = {pos(a.Position.X, b.Position.X), pos(a.Position.Y, b.Position.Y), pos(a.Position.Z, b.Position.Z),
                  pos(a.Position.W, b.Position.W)};
    v.Normal = {Mix(a.Normal.X, b.Normal.X, t), Mix(a.Normal.Y, b.Normal.Y, t), Mix(a.Normal.Z, b.Normal.Z, t),
                Mix(a.Normal.W, b.Normal.W, t)};
    v.UV = {Mix(a.UV.X, b.UV.X, t), Mix(a.UV.Y, b.UV.Y, t)};
    v.Color = (uint32_t)Mix(a.Color, b.Color, t);
    return v;
}

// Each pass's output feeds the next plane; with no planes the polygon comes back unchanged,
// whatever its size.
std::vector<VertexAttribute> Reference(std::vector<Frustum> planes, std::vector<VertexAttribute> polygon) {
    for (const Frustum& plane : planes) {
        // Fewer than three vertices before a plane leaves nothing to clip.
        if (polygon.size() < 3)
            return {};
        Vector4 n = Vector::Normalize(plane.Normal);
        std::vector<VertexAttribute> next;
        for (size_t i = 0; i < polygon.size(); i++) {
            const VertexAttribute& a = polygon[i];
            const VertexAttribute& b = polygon[(i + 1) % polygon.size()];
            bool aIn = Vector::DistanceToPlane(a.Position, plane.Point, n) >= 0;
            bool bIn = Vector::DistanceToPlane(b.Position, plane.Point, n) >= 0;
            if (aIn != bIn) {
                const VertexAttribute& inside = aIn ? a : b;
                const VertexAttribute& outside = aIn ? b : a;
                // t is the fraction from the inside vertex toward the outside one, whichever way
                // the edge runs.
                int64_t t = Vector::IntersectWithPlane(plane.Point, n, inside.Position, outside.Position);
                // A cut at or before the inside vertex, as when that vertex lies on the plane,
                // empties the whole result.
                if (t <= 0)
                    return {};
                next.push_back(Cut(inside, outside, t));
            }
            // Only the edge's end point is appended, so each kept vertex enters once, after the
            // cut of the edge leading into it.
            if (bIn)
                next.push_back(b);
        }
        // Overflowing the buffer's capacity gives an empty polygon, not a truncated one.
        if (next.size() > MAX_CLIP_POINTS)
            return {};
        polygon = next;
    }
    return polygon;
}

// The count the clipper returns must agree with the NumPoints it leaves in the buffer.
std::vector<VertexAttribute> Clip(std::vector<Frustum> planes, std::vector<VertexAttribute> polygon) {
    PolygonClipBuffer out;
    out.NumPoints = 0;
    out.MaxPoints = MAX_CLIP_POINTS;
    int count = Clipper::FrustumClip(&out, planes.data(), (int)planes.size(), polygon.data(), (int)polygon.size());
    EXPECT_EQ(out.NumPoints, count);
    return std::vector<VertexAttribute>(out.Points, out.Points + count);
}

// Printing every field shows which attribute of which vertex differs when a comparison fails.
std::string Describe(const VertexAttribute& v) {
    char text[256];
    snprintf(text, sizeof text, "P(%lld %lld %lld %lld) N(%lld %lld %lld %lld) UV(%lld %lld) C%06X",
             (long long)v.Position.X, (long long)v.Position.Y, (long long)v.Position.Z, (long long)v.Position.W,
             (long long)v.Normal.X, (long long)v.Normal.Y, (long long)v.Normal.Z, (long long)v.Normal.W,
             (long long)v.UV.X, (long long)v.UV.Y, v.Color);
    return text;
}

std::vector<std::string> Describe(const std::vector<VertexAttribute>& polygon) {
    std::vector<std::string> lines;
    for (const VertexAttribute& v : polygon)
        lines.push_back(Describe(v));
    return lines;
}

// Each plane is a point and then an inward normal: Near keeps z >= 1, Far z <= 100, Left x >= -10.
const Frustum Near = {{0, 0, One, 0}, {0, 0, One, 0}};
const Frustum Far = {{0, 0, 100 * One, 0}, {0, 0, -One, 0}};
const Frustum Left = {{-10 * One, 0, 0, 0}, {One, 0, 0, 0}};
// x + y <= 20, with a normal that needs normalising.
const Frustum Diagonal = {{10 * One, 10 * One, 0, 0}, {-3 * One, -3 * One, 0, 0}};

// In "spans near and far" the near pass makes a quad; the far pass cuts its z = 250 corner into
// two points, giving 5.
TEST(ClipperTest, PolygonsMatchTheReferenceClip) {
    struct Case {
        const char* name;
        std::vector<Frustum> planes;
        std::vector<VertexAttribute> polygon;
        size_t expectedCount;
    } cases[] = {
        {"inside", {Near, Far}, {At(0, 0, 5, 0x102030), At(4, 1, 9, 0x405060), At(-2, 3, 50, 0x708090)}, 3},
        {"one behind near", {Near, Far}, {At(0, 0, -3, 0xFF0000), At(4, 1, 9, 0x00FF00), At(-2, 3, 7, 0x0000FF)}, 4},
        {"behind near", {Near, Far}, {At(0, 0, -3, 1), At(4, 1, 0.5, 2), At(-2, 3, -7, 3)}, 0},
        {"beyond far", {Near, Far}, {At(0, 0, 101, 1), At(4, 1, 300, 2), At(-2, 3, 150, 3)}, 0},
        {"left of left", {Near, Left}, {At(-11, 0, 5, 1), At(-40, 1, 9, 2), At(-12, 3, 50, 3)}, 0},
        {"spans near and far",
         {Near, Far},
         {At(1, 1, -20, 0xABCDEF), At(3, -2, 250, 0x000001), At(-5, 4, 60, 0x7F7F7F)},
         5},
        {"three planes",
         {Near, Left, Diagonal},
         {At(-30, -5, -4, 0xFFFFFF), At(25, 2, 30, 0x123456), At(3, 30, 12, 0x000000), At(-12, 8, 3, 0x654321)},
         4},
        {"two vertices on the plane", {Near}, {At(0, 0, 1, 5), At(6, 0, 1, 6), At(3, 4, 9, 7)}, 3},
        {"quad inside", {}, {At(0, 0, 1, 5), At(6, 0, 1, 6), At(6, 4, 9, 7), At(0, 4, 9, 8)}, 4},
    };
    for (const Case& c : cases) {
        // The hand-counted total is checked as well, so the two clips cannot agree on a wrong
        // answer unnoticed.
        std::vector<VertexAttribute> expected = Reference(c.planes, c.polygon);
        std::vector<VertexAttribute> clipped = Clip(c.planes, c.polygon);
        EXPECT_EQ(Describe(clipped), Describe(expected)) << c.name;
        EXPECT_EQ(clipped.size(), c.expectedCount) << c.name;
    }
}

TEST(ClipperTest, UntouchedTrianglesStartWithTheirSecondVertex) {
    std::vector<VertexAttribute> triangle = {At(0, 0, 5, 1), At(4, 1, 9, 2), At(-2, 3, 50, 3)};
    // Each pass appends every edge's end point, so each plane turns the
    // vertex order by one.
    EXPECT_EQ(Describe(Clip({Near}, triangle)), Describe({triangle[1], triangle[2], triangle[0]}));
    EXPECT_EQ(Describe(Clip({Near, Far}, triangle)), Describe({triangle[2], triangle[0], triangle[1]}));
}

TEST(ClipperTest, ACutCornerIsInterpolatedExactly) {
    // From z = -1 to z = 3 the near plane lies halfway; colours interpolate
    // as whole words: 0x000100 + (0x000000 - 0x000100) / 2 = 0x000080.
    VertexAttribute a = At(0, 0, -1, 0x000100), b = At(8, 0, 3, 0x000000), c = At(0, 8, 3, 0x000000);
    std::vector<VertexAttribute> clipped = Clip({Near}, {a, b, c});
    ASSERT_EQ(clipped.size(), 4u);
    // The entering edge a -> b gives its cut and b, the inside edge b -> c
    // gives c, the leaving edge c -> a gives its cut.
    EXPECT_EQ(clipped[0].Position.X, 4 * One);
    EXPECT_EQ(clipped[0].Position.Z, One);
    EXPECT_EQ(clipped[0].Color, 0x80u);
    // a.UV.X is -13107 and b.UV.X is 144179; moving from b by half of their difference gives
    // 65536, their exact mean.
    EXPECT_EQ(clipped[0].UV.X, (a.UV.X + b.UV.X) / 2);
    EXPECT_EQ(Describe(clipped[1]), Describe(b));
    EXPECT_EQ(Describe(clipped[2]), Describe(c));
    EXPECT_EQ(clipped[3].Position.Y, 4 * One);
    EXPECT_EQ(clipped[3].Color, 0x80u);
}

TEST(ClipperTest, DegenerateAndOverfullPolygonsGiveNothing) {
    // A vertex on the plane followed by one outside: the cut lies at 0.
    EXPECT_TRUE(Clip({Near}, {At(0, 0, 1, 1), At(0, 4, -5, 2), At(5, 0, 5, 3)}).empty());
    EXPECT_TRUE(Clip({Near}, {At(0, 0, 5, 1), At(0, 4, 5, 2)}).empty());
    // Seventeen vertices are dropped even with no plane, while the 16-vertex circle below comes
    // through whole.
    EXPECT_TRUE(Clip({}, std::vector<VertexAttribute>(17, At(0, 0, 5, 1))).empty());

    std::vector<VertexAttribute> circle;
    for (int i = 0; i < 16; i++) {
        double angle = i * 2 * Math::Pi / 16;
        circle.push_back(At(8 * cos(angle), 8 * sin(angle), 5 + 4 * cos(angle), (uint32_t)i));
    }
    EXPECT_EQ(Clip({Near, Far}, circle).size(), 16u);
    // z runs 1..9; keeping z <= 8.8 trades the one corner above for two
    // cut points, 17 in all.
    Frustum cap = {{0, 0, (int64_t)(8.8 * One), 0}, {0, 0, -One, 0}};
    EXPECT_TRUE(Clip({cap}, circle).empty());
}

}  // namespace
