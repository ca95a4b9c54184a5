// Software shapes in the draw colour: lines, rectangles and circles are
// rasterized here, triangles and quads handed to the polygon rasterizer.
// Lines are always one pixel wide; ellipses are not drawn in software.
#include "Prelude.h"

#include <algorithm>
#include <climits>

#include "core/ColorUtils.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/software/MidpointCircle.h"
#include "render/software/PolygonRasterizer.h"
#include "render/software/SoftwareRendererInternal.h"

namespace {

// The inner circle of a ring, kept beside SoftwareRenderer::ContourBuffer.
Contour s_InnerContour[SOFTWARE_MAX_ROWS];

// What every shape needs: the target, the clip region, where coordinates
// land and the pixel writer.
struct Shape {
    SW_Target Target;
    SW_Clip Clip;
    SW_Origin Origin;
    SW_Painter Painter;

    uint32_t* Row(int y) const { return Target.Pixels + (size_t)y * Target.Width; }
};

bool BeginShape(Shape& shape) {
    if (!SW_GetOrigin(shape.Origin))
        return false;
    if (!SW_GetTarget(shape.Target) || !SW_GetClip(shape.Target, shape.Clip))
        return false;
    return SW_BeginPainter(shape.Painter);
}

// Columns first..last-1 of row y: one 32-bit fill for opaque untinted
// shapes without stencil (dot masks do not apply there), else pixel by pixel.
void FillSpan(Shape& shape, int y, int first, int last) {
    if (last <= first)
        return;
    uint32_t* row = shape.Row(y);
    if (shape.Painter.CanFillRows()) {
        Memory::Memset4(row + first, SW_ColRGB, (size_t)(last - first));
        return;
    }
    for (int x = first; x < last; x++)
        shape.Painter.Put(SW_ColRGB, row + x);
}

void Plot(Shape& shape, int x, int y) {
    shape.Painter.Put(SW_ColRGB, shape.Row(y) + x);
}

bool InClip(const SW_Clip& clip, int64_t x, int64_t y) {
    return x >= clip.X1 && x < clip.X2 && y >= clip.Y1 && y < clip.Y2;
}

// ==== lines ==================================================================

// The point reached after `steps` steps of the line walk below, worked out
// in closed form: the walk then starts where the line enters the clip
// region instead of running its whole length from a far-away end.
struct LineWalk {
    int64_t X, Y, Err;
    int64_t Dx, Dy;
    int Sx, Sy;
};

void JumpTo(LineWalk& walk, int64_t steps) {
    if (walk.Dx > walk.Dy) {
        // Every step moves x; err stays in 0..dx-1 and y moves when it wraps.
        int64_t err0 = walk.Dx / 2;
        int64_t moves = (steps * walk.Dy - err0 + walk.Dx - 1) / walk.Dx;
        walk.Err = err0 - steps * walk.Dy + moves * walk.Dx;
        walk.X += walk.Sx * steps;
        walk.Y += walk.Sy * moves;
    }
    else if (walk.Dy > 0) {
        int64_t f0 = walk.Dy / 2;
        int64_t moves = (steps * walk.Dx - f0 + walk.Dy - 1) / walk.Dy;
        walk.Err = -(f0 - steps * walk.Dx + moves * walk.Dy);
        walk.X += walk.Sx * moves;
        walk.Y += walk.Sy * steps;
    }
}

// The steps of the walk whose major coordinate lies inside the clip.
bool ClipSteps(const LineWalk& walk, const SW_Clip& clip, int64_t total, int64_t& first, int64_t& last) {
    bool xMajor = walk.Dx > walk.Dy;
    int64_t start = xMajor ? walk.X : walk.Y;
    int sign = xMajor ? walk.Sx : walk.Sy;
    int64_t low = xMajor ? clip.X1 : clip.Y1, high = (xMajor ? clip.X2 : clip.Y2) - 1;
    first = sign > 0 ? low - start : start - high;
    last = sign > 0 ? high - start : start - low;
    first = first < 0 ? 0 : first;
    last = last > total ? total : last;
    return first <= last;
}

void WalkLine(Shape& shape, int x1, int y1, int x2, int y2) {
    LineWalk walk = {x1,
                     y1,
                     0,
                     x2 > x1 ? (int64_t)x2 - x1 : (int64_t)x1 - x2,
                     y2 > y1 ? (int64_t)y2 - y1 : (int64_t)y1 - y2,
                     x1 < x2 ? 1 : -1,
                     y1 < y2 ? 1 : -1};
    walk.Err = walk.Dx > walk.Dy ? walk.Dx / 2 : -(walk.Dy / 2);
    int64_t total = walk.Dx > walk.Dy ? walk.Dx : walk.Dy;
    int64_t first, last;
    if (!ClipSteps(walk, shape.Clip, total, first, last))
        return;
    JumpTo(walk, first);
    for (int64_t step = first; step <= last; step++) {
        if (InClip(shape.Clip, walk.X, walk.Y))
            Plot(shape, (int)walk.X, (int)walk.Y);
        int64_t e = walk.Err;
        if (-walk.Dx < e) {
            walk.Err -= walk.Dy;
            walk.X += walk.Sx;
        }
        if (e < walk.Dy) {
            walk.Err += walk.Dx;
            walk.Y += walk.Sy;
        }
    }
}

// A side of a clipped rectangle: rows run first up to the second end,
// columns likewise; a side going up or left draws nothing.
void DoLineStroke(Shape& shape, int x1, int y1, int x2, int y2) {
    if (y1 == y2) {
        for (int x = x1; x < x2; x++)
            Plot(shape, x, y1);
    }
    else if (x1 == x2) {
        for (int y = y1; y < y2; y++)
            Plot(shape, x1, y);
    }
    else {
        WalkLine(shape, x1, y1, x2, y2);
    }
}

// ==== rectangles and circles =================================================

struct Bounds {
    int X1, Y1, X2, Y2;
};

// Edges truncated from the area rule's position, cut to the clip region.
bool AreaBounds(const Shape& shape, double left, double top, double right, double bottom, Bounds& b) {
    b = {SW_Trunc(left), SW_Trunc(top), SW_Trunc(right), SW_Trunc(bottom)};
    b.X2 = b.X2 < shape.Clip.X2 ? b.X2 : shape.Clip.X2;
    b.Y2 = b.Y2 < shape.Clip.Y2 ? b.Y2 : shape.Clip.Y2;
    if (b.X2 < 0 || b.Y2 < 0)
        return false;
    b.X1 = b.X1 > shape.Clip.X1 ? b.X1 : shape.Clip.X1;
    b.Y1 = b.Y1 > shape.Clip.Y1 ? b.Y1 : shape.Clip.Y1;
    return b.X1 < b.X2 && b.Y1 < b.Y2;
}

double AreaX(const Shape& shape, float x) {
    return (double)x + shape.Origin.TX - shape.Origin.ViewX;
}

double AreaY(const Shape& shape, float y) {
    return (double)y + shape.Origin.TY - shape.Origin.ViewY;
}

bool CircleBounds(const Shape& shape, double fx, double fy, double radius, Bounds& b) {
    return AreaBounds(shape, fx - radius - 1, fy - radius - 1, fx + radius + 1, fy + radius + 1, b);
}

// The clipped rectangle of a fill or an outline.
bool BeginRectangle(Shape& shape, float x, float y, float width, float height, Bounds& b) {
    if (!BeginShape(shape))
        return false;
    double fx = AreaX(shape, x), fy = AreaY(shape, y);
    return AreaBounds(shape, fx, fy, fx + width, fy + height, b);
}

void InitContour(Contour* contour, int first, int count) {
    for (int y = first; y < first + count; y++) {
        contour[y].MinX = INT_MAX;
        contour[y].MaxX = -1;
    }
}

// A span end is kept inside x1..x2, x2 included: the end is exclusive, so
// a circle cut by the clip on the right reaches its last column.
void UpdateCircleRow(Contour* contour, const Bounds& b, int row, int64_t a, int64_t z) {
    if (row < b.Y1 || row >= b.Y2)
        return;
    Contour& r = contour[row];
    if (z > r.MaxX)
        r.MaxX = z < b.X1 ? b.X1 : z > b.X2 ? b.X2 : (int)z;
    if (a < r.MinX)
        r.MinX = a < b.X1 ? b.X1 : a > b.X2 ? b.X2 : (int)a;
}

// The spans the midpoint walk gives the rows in the bounds: the circle of
// radius R covers rows cy - R .. cy + R - 1, with span ends used
// exclusively. Step (x, y) widens rows cy - y and cy + y - 1 to cx - x .. cx
// + x, and rows cy - x and cy + x - 1 to cx - y .. cx + y; the widest of
// these is what the walk leaves on a row, so each row takes it directly.
void RasterizeCircle(int cx, int cy, const Bounds& b, double radius, Contour* contour) {
    MidpointCircle circle(radius);
    if (circle.Empty())
        return;
    for (int row = b.Y1; row < b.Y2; row++) {
        int64_t reach = -1;
        for (int64_t k : {(int64_t)cy - row, (int64_t)row - cy + 1}) {
            if (k >= 0 && k <= circle.LastY())
                reach = std::max(reach, circle.At(k).X);
            if (k >= circle.LastX() && k <= circle.Radius())
                reach = std::max(reach, circle.LastYAtOrAbove(k));
        }
        if (reach >= 0)
            UpdateCircleRow(contour, b, row, (int64_t)cx - reach, (int64_t)cx + reach);
    }
}

void PlotClipped(Shape& shape, const Bounds& b, int64_t x, int64_t y) {
    if (x >= b.X1 && x < b.X2 && y >= b.Y1 && y < b.Y2)
        Plot(shape, (int)x, (int)y);
}

// Steps first..last of the walk, both included.
struct StepRange {
    int64_t First;
    int64_t Last;
};

// The steps whose points can land in the bounds: every point has cx + y,
// cx - y, cy - y or cy + y - 1 as its column or row, so only the steps
// whose y puts one of those inside the bounds can draw. Sorted, merged.
int VisibleSteps(const MidpointCircle& circle, int64_t cx, int64_t cy, const Bounds& b, StepRange* out) {
    StepRange ranges[4] = {{b.X1 - cx, b.X2 - 1 - cx},
                           {cx - (b.X2 - 1), cx - b.X1},
                           {cy - (b.Y2 - 1), cy - b.Y1},
                           {b.Y1 - cy + 1, b.Y2 - cy}};
    std::sort(ranges, ranges + 4, [](const StepRange& p, const StepRange& q) { return p.First < q.First; });
    int count = 0;
    for (StepRange range : ranges) {
        range.First = std::max(range.First, (int64_t)0);
        range.Last = std::min(range.Last, circle.LastY());
        if (range.First > range.Last)
            continue;
        if (count > 0 && range.First <= out[count - 1].Last + 1)
            out[count - 1].Last = std::max(out[count - 1].Last, range.Last);
        else
            out[count++] = range;
    }
    return count;
}

// Points that two octants share are drawn twice.
void PlotOctants(Shape& shape, const Bounds& b, int64_t cx, int64_t cy, int64_t x, int64_t y) {
    PlotClipped(shape, b, cx + y, cy - x);
    PlotClipped(shape, b, cx - y, cy - x);
    PlotClipped(shape, b, cx + x, cy - y);
    PlotClipped(shape, b, cx - x, cy - y);
    PlotClipped(shape, b, cx + x, cy + y - 1);
    PlotClipped(shape, b, cx - x, cy + y - 1);
    PlotClipped(shape, b, cx + y, cy + x - 1);
    PlotClipped(shape, b, cx - y, cy + x - 1);
}

void StrokeThinCircle(Shape& shape, double fx, double fy, double radius) {
    Bounds b;
    if (!CircleBounds(shape, fx, fy, radius, b))
        return;
    MidpointCircle circle(radius);
    if (circle.Empty())
        return;
    int64_t cx = SW_Trunc(fx), cy = SW_Trunc(fy);
    StepRange ranges[4];
    int count = VisibleSteps(circle, cx, cy, b, ranges);
    for (int i = 0; i < count; i++) {
        MidpointCircle::Step step = circle.At(ranges[i].First);
        for (; step.Y <= ranges[i].Last; MidpointCircle::Advance(step))
            PlotOctants(shape, b, cx, cy, step.X, step.Y);
    }
}

void FillDisc(Shape& shape, double fx, double fy, double radius) {
    Bounds b;
    if (!CircleBounds(shape, fx, fy, radius, b))
        return;
    Contour* contour = SoftwareRenderer::ContourBuffer;
    InitContour(contour, b.Y1, b.Y2 - b.Y1);
    RasterizeCircle(SW_Trunc(fx), SW_Trunc(fy), b, radius, contour);
    for (int y = b.Y1; y < b.Y2; y++) {
        if (contour[y].MaxX < contour[y].MinX)
            continue;
        int first = contour[y].MinX > b.X1 ? contour[y].MinX : b.X1;
        int last = contour[y].MaxX < b.X2 ? contour[y].MaxX : b.X2;
        FillSpan(shape, y, first, last);
    }
}

// The part of an outer row outside the hole. A hole row that is empty, or
// that a clip edge cut, still leaves the rest of the ring to draw.
void FillRingRow(Shape& shape, int y, const Bounds& inner, const Contour& outer) {
    const Contour& hole = s_InnerContour[y];
    if (y <= inner.Y1 || y >= inner.Y2 - 1 || hole.MaxX < hole.MinX) {
        FillSpan(shape, y, outer.MinX, outer.MaxX);
        return;
    }
    FillSpan(shape, y, outer.MinX, hole.MinX < outer.MaxX ? hole.MinX : outer.MaxX);
    FillSpan(shape, y, hole.MaxX > outer.MinX ? hole.MaxX : outer.MinX, outer.MaxX);
}

void FillRing(Shape& shape, double fx, double fy, double outerRadius, double innerRadius) {
    Bounds b;
    if (!CircleBounds(shape, fx, fy, outerRadius, b))
        return;
    const SW_Clip& clip = shape.Clip;
    Bounds inner = {SW_Trunc(fx - innerRadius - 1), SW_Trunc(fy - innerRadius - 1), SW_Trunc(fx + innerRadius + 1),
                    SW_Trunc(fy + innerRadius + 1)};
    inner.X1 = inner.X1 > clip.X1 ? inner.X1 : clip.X1;
    inner.Y1 = inner.Y1 > clip.Y1 ? inner.Y1 : clip.Y1;
    inner.X2 = inner.X2 < clip.X2 ? inner.X2 : clip.X2;
    inner.Y2 = inner.Y2 < clip.Y2 ? inner.Y2 : clip.Y2;
    if (inner.X2 < 0 || inner.Y2 < 0 || inner.X1 >= b.X2 || inner.Y1 >= b.Y2)
        return;
    int cx = SW_Trunc(fx), cy = SW_Trunc(fy);
    InitContour(SoftwareRenderer::ContourBuffer, b.Y1, b.Y2 - b.Y1);
    if (inner.Y2 > inner.Y1)
        InitContour(s_InnerContour, inner.Y1, inner.Y2 - inner.Y1);
    RasterizeCircle(cx, cy, b, outerRadius, SoftwareRenderer::ContourBuffer);
    RasterizeCircle(cx, cy, inner, innerRadius, s_InnerContour);
    for (int y = b.Y1; y < b.Y2; y++) {
        const Contour& outer = SoftwareRenderer::ContourBuffer[y];
        if (outer.MaxX >= outer.MinX)
            FillRingRow(shape, y, inner, outer);
    }
}

// ==== polygons ===============================================================

Vector2 PolygonPoint(const SW_Origin& origin, float x, float y) {
    int64_t px = (int64_t)SW_Trunc(x) + SW_Trunc(origin.TX) - origin.ViewX;
    int64_t py = (int64_t)SW_Trunc(y) + SW_Trunc(origin.TY) - origin.ViewY;
    return {px * 65536, py * 65536};
}

// The view and the pixel-function index; clipping is the rasterizer's.
bool BeginPolygon(SW_Origin& origin, BlendState& state) {
    if (!SW_GetOrigin(origin))
        return false;
    state = SW_CurrentBlendState;
    return SoftwareRenderer::AlterBlendState(state);
}

void FillPolygon(const float* xs, const float* ys, int count) {
    SW_Origin origin;
    BlendState state;
    if (!BeginPolygon(origin, state))
        return;
    Vector2 points[4];
    for (int i = 0; i < count; i++)
        points[i] = PolygonPoint(origin, xs[i], ys[i]);
    PolygonRasterizer::DrawBasic(points, SW_ColRGB, count, state);
}

void FillPolygonBlend(const float* xs, const float* ys, const int* colors, int count) {
    SW_Origin origin;
    BlendState state;
    if (!BeginPolygon(origin, state))
        return;
    Vector2 points[4];
    int32_t shaded[4];
    uint32_t tint = ColorUtils::ToRGB((int)SW_ColR, (int)SW_ColG, (int)SW_ColB);
    for (int i = 0; i < count; i++) {
        points[i] = PolygonPoint(origin, xs[i], ys[i]);
        uint32_t color = ColorUtils::Multiply((uint32_t)colors[i], tint);
        Graphics::ConvertFromARGBtoNative(&color, 1);
        shaded[i] = (int32_t)color;
    }
    PolygonRasterizer::DrawBasicBlend(points, shaded, count, state);
}

}  // namespace

// ==== entry points ===========================================================

void SoftwareRenderer::StrokeLine(float x1, float y1, float x2, float y2) {
    Shape shape;
    if (!BeginShape(shape))
        return;
    int ox = SW_Trunc(shape.Origin.TX) - shape.Origin.ViewX;
    int oy = SW_Trunc(shape.Origin.TY) - shape.Origin.ViewY;
    WalkLine(shape, SW_Trunc((double)x1 + ox), SW_Trunc((double)y1 + oy), SW_Trunc((double)x2 + ox),
             SW_Trunc((double)y2 + oy));
}

void SoftwareRenderer::FillRectangle(float x, float y, float width, float height) {
    Shape shape;
    Bounds b;
    if (!BeginRectangle(shape, x, y, width, height, b))
        return;
    for (int row = b.Y1; row < b.Y2; row++)
        FillSpan(shape, row, b.X1, b.X2);
}

void SoftwareRenderer::StrokeRectangle(float x, float y, float width, float height) {
    Shape shape;
    Bounds b;
    if (!BeginRectangle(shape, x, y, width, height, b))
        return;
    DoLineStroke(shape, b.X1, b.Y1, b.X2, b.Y1);
    DoLineStroke(shape, b.X1, b.Y2 - 1, b.X2, b.Y2 - 1);
    DoLineStroke(shape, b.X1, b.Y1 + 1, b.X1, b.Y2 - 1);
    DoLineStroke(shape, b.X2 - 1, b.Y1 + 1, b.X2 - 1, b.Y2 - 1);
}

void SoftwareRenderer::FillCircle(float x, float y, float radius) {
    Shape shape;
    if (BeginShape(shape))
        FillDisc(shape, AreaX(shape, x), AreaY(shape, y), radius);
}

void SoftwareRenderer::StrokeCircle(float x, float y, float radius, float thickness) {
    if (thickness > 1.0f) {
        StrokeThickCircle(x, y, radius, thickness);
        return;
    }
    Shape shape;
    if (BeginShape(shape))
        StrokeThinCircle(shape, AreaX(shape, x), AreaY(shape, y), radius);
}

void SoftwareRenderer::StrokeThickCircle(float x, float y, float radius, float thickness) {
    float outer = radius + thickness / 2.0f, inner = outer - thickness;
    if (inner <= 0.0f) {
        FillCircle(x, y, radius);
        return;
    }
    Shape shape;
    if (BeginShape(shape))
        FillRing(shape, AreaX(shape, x), AreaY(shape, y), outer, inner);
}

void SoftwareRenderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float xs[] = {x1, x2, x3}, ys[] = {y1, y2, y3};
    FillPolygon(xs, ys, 3);
}

void SoftwareRenderer::FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    FillPolygon(xs, ys, 4);
}

void SoftwareRenderer::FillTriangleBlend(float x1, float y1, float x2, float y2, float x3, float y3, int color1,
                                         int color2, int color3) {
    const float xs[] = {x1, x2, x3}, ys[] = {y1, y2, y3};
    const int colors[] = {color1, color2, color3};
    FillPolygonBlend(xs, ys, colors, 3);
}

void SoftwareRenderer::FillQuadBlend(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                     int color1, int color2, int color3, int color4) {
    const float xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    const int colors[] = {color1, color2, color3, color4};
    FillPolygonBlend(xs, ys, colors, 4);
}
