#include "Prelude.h"

#include "render/software/Scanline.h"

#include <climits>

#include "render/software/SoftwareRendererInternal.h"

namespace {

// Which words of a row a walker writes, and how it records a crossing at or
// beyond the clip region's left or right edge.
enum StoreKind {
    STORE_NONE,
    STORE_COLOR,
    STORE_DEPTH,
    STORE_COLOR_DEPTH,
    STORE_AFFINE,
    STORE_COLOR_AFFINE,
    STORE_UV,
    STORE_COLOR_UV,
};

enum OutsideRule {
    OUTSIDE_BOUNDS_ONLY,  // only the bound moves to the edge
    OUTSIDE_KEEP_X,       // the bound moves, the crossing and values are kept
    OUTSIDE_AT_EDGE,      // crossing and bound at the edge, values kept
    OUTSIDE_UNCLAMPED,    // recorded where it is
};

enum {
    INT_R,
    INT_G,
    INT_B,
    INT_U,  // affine, 16.16
    INT_V,
    INT_COUNT,
};

enum {
    FLOAT_INVZ,
    FLOAT_U,  // divided by depth
    FLOAT_V,
    FLOAT_R,  // 8.16 divided by depth
    FLOAT_G,
    FLOAT_B,
    FLOAT_COUNT,
};

// One end of an edge: its 16.16 position and the walker's attributes.
struct EdgePoint {
    int32_t X;
    int32_t Y;
    int64_t Ints[INT_COUNT];
    double Floats[FLOAT_COUNT];
};

struct Walker {
    StoreKind Store;
    OutsideRule Outside;
};

struct Region {
    int Left;
    int Top;
    int Right;
    int Bottom;
};

int IntegerPart(int fixed) {
    return fixed / 65536;
}

// A depth of 0 would divide by zero; it counts as the nearest depth, 1.
int DepthOf(int z) {
    int depth = IntegerPart(z);
    return depth == 0 ? 1 : depth;
}

EdgePoint MakePoint(int x, int y) {
    EdgePoint point = {};
    point.X = x;
    point.Y = y;
    return point;
}

void SetColor(EdgePoint& point, int color) {
    uint32_t c = (uint32_t)color;
    point.Ints[INT_R] = c & 0xFF0000;
    point.Ints[INT_G] = (c << 8) & 0xFF0000;
    point.Ints[INT_B] = (c << 16) & 0xFF0000;
}

void SetDepth(EdgePoint& point, int z) {
    point.Floats[FLOAT_INVZ] = 1.0 / DepthOf(z);
}

void SetAffineUV(EdgePoint& point, Vector2 uv) {
    point.Ints[INT_U] = (int32_t)uv.X;
    point.Ints[INT_V] = (int32_t)uv.Y;
}

void SetPerspectiveUV(EdgePoint& point, Vector2 uv, int z) {
    double inverse = 1.0 / DepthOf(z);
    point.Floats[FLOAT_U] = (double)uv.X * inverse;
    point.Floats[FLOAT_V] = (double)uv.Y * inverse;
}

void SetPerspectiveColor(EdgePoint& point, int color, int z) {
    uint32_t c = (uint32_t)color;
    int depth = DepthOf(z);
    point.Floats[FLOAT_R] = (double)((int)(((c >> 16) & 0xFF) << 16) / depth);
    point.Floats[FLOAT_G] = (double)((int)(((c >> 8) & 0xFF) << 16) / depth);
    point.Floats[FLOAT_B] = (double)((int)((c & 0xFF) << 16) / depth);
}

// The clip region of the current target; false when empty.
bool GetRegion(Region& region) {
    SW_Target target;
    SW_Clip clip;
    if (!SW_GetTarget(target) || !SW_GetClip(target, clip))
        return false;
    region = {clip.X1, clip.Y1, clip.X2, clip.Y2};
    return true;
}

// ==== recording ==============================================================

void StoreLeft(Contour& row, StoreKind store, const int64_t* ints, const double* floats) {
    if (store == STORE_COLOR || store == STORE_COLOR_DEPTH || store == STORE_COLOR_AFFINE) {
        row.LeftR = (int32_t)ints[INT_R];
        row.LeftG = (int32_t)ints[INT_G];
        row.LeftB = (int32_t)ints[INT_B];
    }
    if (store == STORE_COLOR_UV) {
        row.LeftR = (int32_t)floats[FLOAT_R];
        row.LeftG = (int32_t)floats[FLOAT_G];
        row.LeftB = (int32_t)floats[FLOAT_B];
    }
    if (store == STORE_AFFINE || store == STORE_COLOR_AFFINE) {
        row.LeftU = (float)ints[INT_U];
        row.LeftV = (float)ints[INT_V];
    }
    if (store == STORE_UV || store == STORE_COLOR_UV) {
        row.LeftU = (float)floats[FLOAT_U];
        row.LeftV = (float)floats[FLOAT_V];
    }
    if (store != STORE_NONE && store != STORE_COLOR)
        row.LeftInvZ = (float)floats[FLOAT_INVZ];
}

void StoreRight(Contour& row, StoreKind store, const int64_t* ints, const double* floats) {
    if (store == STORE_COLOR || store == STORE_COLOR_DEPTH || store == STORE_COLOR_AFFINE) {
        row.RightR = (int32_t)ints[INT_R];
        row.RightG = (int32_t)ints[INT_G];
        row.RightB = (int32_t)ints[INT_B];
    }
    if (store == STORE_COLOR_UV) {
        row.RightR = (int32_t)floats[FLOAT_R];
        row.RightG = (int32_t)floats[FLOAT_G];
        row.RightB = (int32_t)floats[FLOAT_B];
    }
    if (store == STORE_AFFINE || store == STORE_COLOR_AFFINE) {
        row.RightU = (float)ints[INT_U];
        row.RightV = (float)ints[INT_V];
    }
    if (store == STORE_UV || store == STORE_COLOR_UV) {
        row.RightU = (float)floats[FLOAT_U];
        row.RightV = (float)floats[FLOAT_V];
    }
    if (store != STORE_NONE && store != STORE_COLOR)
        row.RightInvZ = (float)floats[FLOAT_INVZ];
}

void RecordOutside(Contour& row, int x, bool leftSide, const Region& region, const Walker& walker,
                   const int64_t* ints, const double* floats) {
    int edge = leftSide ? region.Left : region.Right;
    int bound = walker.Outside == OUTSIDE_UNCLAMPED ? x : edge;
    int crossing = walker.Outside == OUTSIDE_KEEP_X || walker.Outside == OUTSIDE_UNCLAMPED ? x : edge;
    if (leftSide) {
        row.MinX = bound;
        if (walker.Outside == OUTSIDE_BOUNDS_ONLY)
            return;
        row.LeftX = crossing;
        StoreLeft(row, walker.Store, ints, floats);
    }
    else {
        row.MaxX = bound;
        if (walker.Outside == OUTSIDE_BOUNDS_ONLY)
            return;
        row.RightX = crossing;
        StoreRight(row, walker.Store, ints, floats);
    }
}

void RecordRow(Contour& row, int x, const Region& region, const Walker& walker, const int64_t* ints,
               const double* floats) {
    if (x <= region.Left || x >= region.Right) {
        RecordOutside(row, x, x <= region.Left, region, walker, ints, floats);
        return;
    }
    if (x < row.MinX) {
        row.LeftX = row.MinX = x;
        StoreLeft(row, walker.Store, ints, floats);
    }
    if (x > row.MaxX) {
        row.RightX = row.MaxX = x;
        StoreRight(row, walker.Store, ints, floats);
    }
}

// ==== the walk ===============================================================

// An edge covers the rows whose top line y lies in [top, bottom): its first
// row is the top rounded up, and the row of its bottom end belongs to the
// next edge. Crossings are taken where the edge really is on that line,
// not from end points cut to whole pixels, and a crossing x opens or closes
// the span at column floor(x). Two polygons that share an edge therefore
// walk it alike and split every row of it between them: each pixel on
// either side is filled once, and none between them is left out.
int FirstRowAtOrBelow(int32_t y) {
    return (int)(((int64_t)y + 0xFFFF) >> 16);
}

// A value d / 65536 rows down an edge whose whole-row step is step and whose
// whole change over height (16.16 rows) is change: whole rows by the step, the
// fraction from the change itself, so that 64 bits never overflow.
int64_t IntAt(int64_t top, int64_t step, int64_t change, int64_t height, int64_t d) {
    return top + (d >> 16) * step + ((d & 0xFFFF) * change) / height;
}

// Steps per row; the x step is taken in 64 bits, as 65536 times a span of
// columns does not fit in 32.
struct Steps {
    int64_t X;
    int64_t Ints[INT_COUNT];
    double Floats[FLOAT_COUNT];
};

Steps MakeSteps(const EdgePoint& top, const EdgePoint& bottom, int64_t height) {
    Steps steps;
    steps.X = (((int64_t)bottom.X - top.X) * 65536) / height;
    for (int i = 0; i < INT_COUNT; i++)
        steps.Ints[i] = ((bottom.Ints[i] - top.Ints[i]) * 65536) / height;
    double rows = (double)height / 65536.0;
    for (int i = 0; i < FLOAT_COUNT; i++)
        steps.Floats[i] = bottom.Floats[i] == top.Floats[i] ? 0.0 : (bottom.Floats[i] - top.Floats[i]) / rows;
    return steps;
}

void Walk(EdgePoint a, EdgePoint b, const Walker& walker) {
    if (a.Y == b.Y)
        return;
    const EdgePoint& top = a.Y < b.Y ? a : b;
    const EdgePoint& bottom = a.Y < b.Y ? b : a;
    Region region;
    if (!GetRegion(region))
        return;
    int first = FirstRowAtOrBelow(top.Y), end = FirstRowAtOrBelow(bottom.Y);
    first = first > region.Top ? first : region.Top;
    end = end < region.Bottom ? end : region.Bottom;
    if (first >= end)
        return;

    int64_t height = (int64_t)bottom.Y - top.Y;
    Steps steps = MakeSteps(top, bottom, height);
    // From the top end down to the first row walked, in 16.16 rows.
    int64_t d = (int64_t)first * 65536 - top.Y;
    int64_t x = IntAt(top.X, steps.X, (int64_t)bottom.X - top.X, height, d);
    int64_t ints[INT_COUNT];
    double floats[FLOAT_COUNT];
    for (int i = 0; i < INT_COUNT; i++)
        ints[i] = IntAt(top.Ints[i], steps.Ints[i], bottom.Ints[i] - top.Ints[i], height, d);
    for (int i = 0; i < FLOAT_COUNT; i++)
        floats[i] = top.Floats[i] + (double)d / 65536.0 * steps.Floats[i];

    for (int y = first; y < end; y++) {
        // x stays between the end points' own columns.
        RecordRow(SoftwareRenderer::ContourBuffer[y], (int)(x >> 16), region, walker, ints, floats);
        x += steps.X;
        for (int i = 0; i < INT_COUNT; i++)
            ints[i] += steps.Ints[i];
        for (int i = 0; i < FLOAT_COUNT; i++)
            floats[i] += steps.Floats[i];
    }
}

}  // namespace

void Scanline::Prepare(int first, int end) {
    if (first < 0)
        first = 0;
    if (end > SOFTWARE_MAX_ROWS)
        end = SOFTWARE_MAX_ROWS;
    for (int y = first; y < end; y++) {
        SoftwareRenderer::ContourBuffer[y].MinX = INT_MAX;
        SoftwareRenderer::ContourBuffer[y].MaxX = INT_MIN;
    }
}

void Scanline::Process(int x1, int y1, int x2, int y2) {
    Walk(MakePoint(x1, y1), MakePoint(x2, y2), {STORE_NONE, OUTSIDE_BOUNDS_ONLY});
}

void Scanline::Process(int color1, int color2, int x1, int y1, int x2, int y2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetColor(a, color1);
    SetColor(b, color2);
    Walk(a, b, {STORE_COLOR, OUTSIDE_KEEP_X});
}

void Scanline::ProcessDepth(int x1, int y1, int z1, int x2, int y2, int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_DEPTH, OUTSIDE_KEEP_X});
}

void Scanline::ProcessDepth(int color1, int color2, int x1, int y1, int z1, int x2, int y2, int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetColor(a, color1);
    SetColor(b, color2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_COLOR_DEPTH, OUTSIDE_AT_EDGE});
}

void Scanline::ProcessUVAffine(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetAffineUV(a, uv1);
    SetAffineUV(b, uv2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_AFFINE, OUTSIDE_UNCLAMPED});
}

void Scanline::ProcessUVAffine(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2,
                               int y2, int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetColor(a, color1);
    SetColor(b, color2);
    SetAffineUV(a, uv1);
    SetAffineUV(b, uv2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_COLOR_AFFINE, OUTSIDE_UNCLAMPED});
}

void Scanline::ProcessUV(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetPerspectiveUV(a, uv1, z1);
    SetPerspectiveUV(b, uv2, z2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_UV, OUTSIDE_KEEP_X});
}

void Scanline::ProcessUV(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2,
                         int z2) {
    EdgePoint a = MakePoint(x1, y1), b = MakePoint(x2, y2);
    SetPerspectiveColor(a, color1, z1);
    SetPerspectiveColor(b, color2, z2);
    SetPerspectiveUV(a, uv1, z1);
    SetPerspectiveUV(b, uv2, z2);
    SetDepth(a, z1);
    SetDepth(b, z2);
    Walk(a, b, {STORE_COLOR_UV, OUTSIDE_KEEP_X});
}
