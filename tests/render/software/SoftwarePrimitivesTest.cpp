#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "core/math/Random.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"

namespace {

typedef std::set<std::pair<int, int>> Points;

class SoftwarePrimitivesTest : public SoftwareTarget {
protected:
    void SetUp() override {
        SoftwareTarget::SetUp();
        SetDrawColor(0xFFFFFF);
    }
    Points Lit() const {
        Points points;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++)
                if (Pixel(x, y) != 0)
                    points.insert({x, y});
        return points;
    }
    std::vector<uint32_t> Snapshot() const { return {Target->Pixels, Target->Pixels + Width * Height}; }
};

// The line walk written out plainly, every point tested against the clip.
Points ReferenceLine(int x1, int y1, int x2, int y2, int cx1, int cy1, int cx2, int cy2) {
    Points points;
    int dx = abs(x2 - x1), dy = abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx > dy ? dx / 2 : -(dy / 2);
    for (;;) {
        if (x1 >= cx1 && x1 < cx2 && y1 >= cy1 && y1 < cy2)
            points.insert({x1, y1});
        if (x1 == x2 && y1 == y2)
            break;
        int e = err;
        if (-dx < e) {
            err -= dy;
            x1 += sx;
        }
        if (e < dy) {
            err += dx;
            y1 += sy;
        }
    }
    return points;
}

TEST_F(SoftwarePrimitivesTest, LinesIncludeBothEnds) {
    SoftwareRenderer::StrokeLine(5, 5, 5, 5);
    EXPECT_EQ(Lit(), (Points{{5, 5}}));
    FillTarget(0);
    SoftwareRenderer::StrokeLine(0, 0, 3, 1);
    EXPECT_EQ(Lit().size(), 4u);
}

// Lines far outside the clip start where they enter it: the same points as
// the whole walk, without walking it.
TEST_F(SoftwarePrimitivesTest, LinesMatchTheWholeWalkWhereverTheyStartAndEnd) {
    Random::SetSeed(23);
    for (int i = 0; i < 400; i++) {
        int x1 = (int)Random::Range(-300, 400), y1 = (int)Random::Range(-300, 400);
        int x2 = (int)Random::Range(-300, 400), y2 = (int)Random::Range(-300, 400);
        bool clipped = i % 2;
        if (clipped)
            Graphics::SetClip(7, 5, 40, 30);
        else
            Graphics::ClearClip();
        FillTarget(0);
        SoftwareRenderer::StrokeLine((float)x1, (float)y1, (float)x2, (float)y2);
        Points expected = clipped ? ReferenceLine(x1, y1, x2, y2, 7, 5, 47, 35)
                                  : ReferenceLine(x1, y1, x2, y2, 0, 0, Width, Height);
        ASSERT_EQ(Lit(), expected) << x1 << "," << y1 << " to " << x2 << "," << y2 << (clipped ? " clipped" : "");
    }
}

TEST_F(SoftwarePrimitivesTest, LinesFromFarAwayDrawOnlyWhatIsInside) {
    SoftwareRenderer::StrokeLine(-1e9f, 10, 1e9f, 10);
    SoftwareRenderer::StrokeLine(20, -3e9f, 20, 3e9f);
    EXPECT_EQ(Lit().size(), (size_t)(Width + Height - 1));
    EXPECT_EQ(Pixel(0, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 47), 0xFFFFFFFFu);
}

TEST_F(SoftwarePrimitivesTest, RectanglesTruncateTheirEdges) {
    SoftwareRenderer::FillRectangle(0.5f, 0.5f, 2, 2);
    EXPECT_EQ(Lit(), (Points{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    FillTarget(0);
    SoftwareRenderer::FillRectangle(10, 10, -3, 4);
    SoftwareRenderer::StrokeRectangle(10, 10, 4, -4);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(SoftwarePrimitivesTest, OutlinesFollowTheClippedRectangle) {
    SoftwareRenderer::StrokeRectangle(2, 2, 5, 4);
    Points outline;
    for (int x = 2; x < 7; x++)
        outline.insert({x, 2}), outline.insert({x, 5});
    for (int y = 3; y < 5; y++)
        outline.insert({2, y}), outline.insert({6, y});
    EXPECT_EQ(Lit(), outline);

    // Cut by the clip, the outline runs along the clip's border.
    FillTarget(0);
    Graphics::SetClip(0, 0, 4, 48);
    SoftwareRenderer::StrokeRectangle(2, 2, 5, 4);
    EXPECT_EQ(Pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(3, 2), 0xFFFFFFFFu);

    // One pixel: drawn twice, which blending shows.
    Graphics::ClearClip();
    FillTarget(0xFF000000);
    SetDrawColor(0xFFFFFF, 128);
    SoftwareRenderer::StrokeRectangle(20, 20, 1, 1);
    EXPECT_EQ(Pixel(20, 20), 0xFFBEBEBEu);
}

TEST_F(SoftwarePrimitivesTest, CirclesCoverTwoRadiiOfRowsAndColumns) {
    SoftwareRenderer::FillCircle(10, 10, 2);
    Points disc = {{9, 8},  {10, 8}, {8, 9},   {9, 9},   {10, 9}, {11, 9},
                   {8, 10}, {9, 10}, {10, 10}, {11, 10}, {9, 11}, {10, 11}};
    EXPECT_EQ(Lit(), disc);
    FillTarget(0);
    SoftwareRenderer::FillCircle(10, 10, 0.9f);
    EXPECT_TRUE(Lit().empty());
}

// A disc cut by the clip must show inside the clip exactly what the whole
// disc shows there, up to the clip's last column.
TEST_F(SoftwarePrimitivesTest, ACircleCutByTheClipKeepsItsLastColumn) {
    for (float radius : {3.0f, 8.0f, 12.5f}) {
        FillTarget(0);
        Graphics::ClearClip();
        SoftwareRenderer::FillCircle(20, 20, radius);
        Points whole = Lit();
        FillTarget(0);
        Graphics::SetClip(15, 14, 7, 10);
        SoftwareRenderer::FillCircle(20, 20, radius);
        Points inside;
        for (const auto& p : whole)
            if (p.first >= 15 && p.first < 22 && p.second >= 14 && p.second < 24)
                inside.insert(p);
        EXPECT_EQ(Lit(), inside) << radius;
    }
}

TEST_F(SoftwarePrimitivesTest, ThinOutlinesDrawSharedOctantPointsTwice) {
    FillTarget(0xFF000000);
    SetDrawColor(0xFFFFFF, 128);
    SoftwareRenderer::StrokeCircle(10, 10, 3, 1.0f);
    Points once = {{11, 7}, {9, 7}, {11, 12}, {9, 12}};
    Points twice = {{10, 7}, {10, 12}, {13, 9}, {13, 10}, {7, 9}, {7, 10}, {12, 8}, {8, 8}, {12, 11}, {8, 11}};
    for (const auto& p : once)
        EXPECT_EQ(Pixel(p.first, p.second), 0xFF7F7F7Fu) << p.first << "," << p.second;
    for (const auto& p : twice)
        EXPECT_EQ(Pixel(p.first, p.second), 0xFFBEBEBEu) << p.first << "," << p.second;
    EXPECT_EQ(CountPixels(0xFF000000), Width * Height - 14);
}

// The midpoint circle walk written out plainly over all its steps, as a
// circle of radius r at (fx, fy) draws it on a w x h target within the clip
// (x1, y1, x2, y2): how many times each outline pixel is drawn, and each
// row's disc span.
struct ReferenceCircle {
    int W;
    std::vector<int> Outline;
    std::vector<std::pair<int64_t, int64_t>> Spans;  // first and last column, exclusive

    ReferenceCircle(double fx, double fy, double r, int w, int h, int x1, int y1, int x2, int y2)
        : W(w), Outline((size_t)(w * h)), Spans((size_t)h, {INT64_MAX, INT64_MIN}) {
        // The circle's bounds, cut to the clip.
        int64_t bx1 = std::max((int64_t)(fx - r - 1), (int64_t)x1),
                by1 = std::max((int64_t)(fy - r - 1), (int64_t)y1);
        int64_t bx2 = std::min((int64_t)(fx + r + 1), (int64_t)x2),
                by2 = std::min((int64_t)(fy + r + 1), (int64_t)y2);
        auto plot = [&](int64_t x, int64_t y) {
            if (x >= bx1 && x < bx2 && y >= by1 && y < by2)
                Outline[(size_t)(y * w + x)]++;
        };
        auto widen = [&](int64_t row, int64_t a, int64_t b) {
            if (row >= by1 && row < by2)
                Spans[(size_t)row] = {std::min(Spans[(size_t)row].first, std::max(a, bx1)),
                                      std::max(Spans[(size_t)row].second, std::min(b, bx2))};
        };
        int64_t cx = (int64_t)fx, cy = (int64_t)fy, x = (int64_t)r, y = 0, d = (int64_t)(3 - 2 * r);
        for (; x >= 0 && y <= x; y++) {
            plot(cx + y, cy - x), plot(cx - y, cy - x), plot(cx + x, cy - y), plot(cx - x, cy - y);
            plot(cx + x, cy + y - 1), plot(cx - x, cy + y - 1), plot(cx + y, cy + x - 1), plot(cx - y, cy + x - 1);
            widen(cy - x, cx - y, cx + y);
            widen(cy - y, cx - x, cx + x);
            widen(cy + x - 1, cx - y, cx + y);
            widen(cy + y - 1, cx - x, cx + x);
            if (d <= 0) {
                d += 4 * y + 6;
            }
            else {
                d += 4 * (y - x) + 10;
                x--;
            }
        }
    }
    bool InDisc(int x, int y) const { return x >= Spans[(size_t)y].first && x < Spans[(size_t)y].second; }
    int Hits(int x, int y) const { return Outline[(size_t)(y * W + x)]; }
};

// Circles anywhere, up to far larger than the target, show exactly the
// pixels of their whole walk inside the clip, outline points that octants
// share drawn twice.
TEST_F(SoftwarePrimitivesTest, CirclesMatchTheWholeWalkWhereverTheyLie) {
    Random::SetSeed(47);
    for (int i = 0; i < 300; i++) {
        // Through a point of the target, or near it, from any side.
        double scale = i % 3 == 0 ? 12.0 : i % 3 == 1 ? 400.0 : i % 60 == 2 ? 1e7 : 300000.0;
        float radius = Random::Range(0.0f, 1.0f) * (float)scale;
        float angle = Random::Range(0.0f, 6.2831853f);
        float fx = Random::Range(-8, Width + 8) - radius * std::cos(angle);
        float fy = Random::Range(-8, Height + 8) - radius * std::sin(angle);
        bool clipped = i % 2;
        int x1 = 0, y1 = 0, x2 = Width, y2 = Height;
        if (clipped) {
            x1 = 9, y1 = 4, x2 = 41, y2 = 30;
            Graphics::SetClip(x1, y1, x2 - x1, y2 - y1);
        }
        else {
            Graphics::ClearClip();
        }
        ReferenceCircle reference(fx, fy, radius, Width, Height, x1, y1, x2, y2);
        FillTarget(0);
        Graphics::FillCircle(fx, fy, radius);
        std::vector<uint32_t> disc = Snapshot();
        FillTarget(0xFF000000);
        SetDrawColor(0xFFFFFF, 128);
        Graphics::StrokeCircle(fx, fy, radius, 1.0f);
        SetDrawColor(0xFFFFFF);
        for (int y = 0; y < Height; y++) {
            for (int x = 0; x < Width; x++) {
                ASSERT_EQ(disc[(size_t)(y * Width + x)], reference.InDisc(x, y) ? 0xFFFFFFFFu : 0u)
                    << x << "," << y << " of the disc at " << fx << "," << fy << " radius " << radius;
                // White at half opacity over black, once per time drawn.
                uint32_t channel = 0;
                for (int n = reference.Hits(x, y); n > 0; n--)
                    channel = ((127 * channel) >> 8) + 127;
                ASSERT_EQ(Pixel(x, y), Pack(channel, channel, channel))
                    << x << "," << y << " of the outline at " << fx << "," << fy << " radius " << radius;
            }
        }
    }
}

// However large a circle, a call costs no more than its clip region: a
// script drawing ten a frame keeps its frame rate.
TEST_F(SoftwarePrimitivesTest, HugeCirclesDrawOnlyWhatTheTargetShows) {
    const float huge[] = {2147483648.0f, 1e30f, INFINITY};
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    for (int round = 0; round < 10 && seconds() < 5.0; round++) {
        for (float radius : huge) {
            FillTarget(0);
            Graphics::FillCircle(32, 24, radius);
            EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * Height) << radius;
            FillTarget(0);
            Graphics::StrokeCircle(32, 24, radius, 1.0f);
            EXPECT_TRUE(Lit().empty()) << radius;
            Graphics::StrokeCircle(32, 24, radius, 3.0f);
        }
    }
    EXPECT_LT(seconds(), 5.0);
}

TEST_F(SoftwarePrimitivesTest, ThickerOutlinesAreRings) {
    SoftwareRenderer::StrokeCircle(20, 20, 6, 1.0f);
    Points thin = Lit();
    FillTarget(0);
    SoftwareRenderer::StrokeCircle(20, 20, 6, 1.01f);
    Points ring = Lit();
    EXPECT_NE(thin, ring);
    EXPECT_EQ(Pixel(20, 20), 0u);
    EXPECT_EQ(Pixel(20, 14), 0xFFFFFFFFu);

    // A hole of no size fills the nominal disc.
    FillTarget(0);
    SoftwareRenderer::StrokeCircle(20, 20, 4, 8.0f);
    Points filled = Lit();
    FillTarget(0);
    SoftwareRenderer::FillCircle(20, 20, 4);
    EXPECT_EQ(filled, Lit());

    // Radius 10, thickness 3: every row of the ring is drawn, the rows the
    // hole's bounds reach but its circle does not included; the hole rows
    // keep a gap at the centre.
    FillTarget(0);
    SoftwareRenderer::StrokeCircle(30, 30, 10, 3.0f);
    for (int y = 19; y < 41; y++) {
        bool any = false;
        for (int x = 0; x < Width; x++)
            any = any || Pixel(x, y) != 0;
        EXPECT_TRUE(any) << y;
    }
    for (int y = 22; y < 38; y++)
        EXPECT_EQ(Pixel(30, y), 0u) << y;
    EXPECT_NE(Pixel(30, 21), 0u);
}

TEST_F(SoftwarePrimitivesTest, TrianglesAndQuadsUseTheDrawColourOrTintItsCorners) {
    SetDrawColor(0x808080);
    SoftwareRenderer::FillTriangle(0.9f, 0.9f, 8.9f, 0.5f, 0.2f, 8.7f);
    EXPECT_EQ(Pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(Pixel(7, 0), 0xFF808080u);
    EXPECT_EQ(Pixel(8, 0), 0u);
    FillTarget(0);
    SoftwareRenderer::FillQuad(0, 0, 8, 0, 8, 8, 0, 8);
    EXPECT_EQ(CountPixels(0xFF808080), 64);
    FillTarget(0);
    SoftwareRenderer::FillQuadBlend(0, 0, 8, 0, 8, 8, 0, 8, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    // 0xFF x (0x80 + 1) >> 8 per channel.
    EXPECT_EQ(CountPixels(0xFF808080), 64);
    FillTarget(0);
    SoftwareRenderer::FillTriangleBlend(0, 0, 8, 0, 0, 8, 0xFF0000, 0xFF0000, 0xFF0000);
    EXPECT_EQ(Pixel(0, 0), 0xFF800000u);
}

TEST_F(SoftwarePrimitivesTest, EllipsesAreNotDrawnInSoftware) {
    Graphics::FillEllipse(10, 10, 8, 6);
    Graphics::StrokeEllipse(10, 10, 8, 6);
    EXPECT_TRUE(Lit().empty());
}

}  // namespace
