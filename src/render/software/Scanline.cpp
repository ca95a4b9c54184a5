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

// One end of an edge: integer position and the walker's attributes.
struct EdgePoint {
    int X;
    int Y;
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
    point.X = IntegerPart(x);
    point.Y = IntegerPart(y);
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

// Steps per row; the x step is taken in 64 bits, as 65536 times a span of
// columns does not fit in 32.
struct Steps {
    int64_t X;
    int64_t Ints[INT_COUNT];
    double Floats[FLOAT_COUNT];
};

Steps MakeSteps(const EdgePoint& top, const EdgePoint& bottom) {
    Steps steps;
    int64_t dy = bottom.Y - top.Y;
    steps.X = ((int64_t)(bottom.X - top.X) * 65536) / dy;
    for (int i = 0; i < INT_COUNT; i++)
        steps.Ints[i] = (bottom.Ints[i] - top.Ints[i]) / dy;
    for (int i = 0; i < FLOAT_COUNT; i++)
        steps.Floats[i] = bottom.Floats[i] == top.Floats[i] ? 0.0 : (bottom.Floats[i] - top.Floats[i]) / (double)dy;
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
    if (region.Top > bottom.Y + 1 || top.Y >= region.Bottom)
        return;

    Steps steps = MakeSteps(top, bottom);
    int64_t x = (int64_t)top.X * 65536;
    int64_t ints[INT_COUNT];
    double floats[FLOAT_COUNT];
    int64_t skip = top.Y < 0 ? -(int64_t)top.Y : 0;
    x += skip * steps.X;
    for (int i = 0; i < INT_COUNT; i++)
        ints[i] = top.Ints[i] + skip * steps.Ints[i];
    for (int i = 0; i < FLOAT_COUNT; i++)
        floats[i] = top.Floats[i] + (double)skip * steps.Floats[i];

    int end = bottom.Y + 1 < region.Bottom ? bottom.Y + 1 : region.Bottom;
    for (int y = top.Y + (int)skip; y < end; y++) {
        RecordRow(SoftwareRenderer::ContourBuffer[y], (int)(x / 65536), region, walker, ints, floats);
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
