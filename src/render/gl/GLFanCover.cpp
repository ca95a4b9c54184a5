// Which points of a filled circle's fan its pixels need.
//
// A filled circle or ellipse is the fan of 360 triangles from its centre to
// the points of its outline at every whole degree. A rasterizer fills the
// pixels whose centres lie inside the polygon those points bound, however
// the polygon is cut into triangles. So a run of outline points may give
// way to the chord between its ends wherever the sliver between the chord
// and the outline holds no pixel centre: the pixels filled stay the same,
// and a small circle needs a few dozen triangles rather than 360, each of
// which a rasterizer sets up and bins (llvmpipe does that on the calling
// thread, which made circles the slowest thing to draw).
//
// The sliver is tested with a margin that covers the rasterizer's snapping
// of vertices to its subpixel grid and our rounding, and the test is made
// only where the view's whole transform is affine and every pixel is
// sampled at its centre: no multisampling, no polygon smoothing (whose
// coverage depends on every edge), and no depth test (whose depths are
// interpolated across each triangle).
//
// The work is done in the unit circle's coordinates, which the transform
// maps to the window: the pixel centres in a thin ring inside the outline
// are found once, filed by their angle, and each run grows while the cap
// its chord cuts off holds none of those near it.
#include "Prelude.h"

#include <algorithm>
#include <cmath>

#include "core/math/Matrix4x4.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/Graphics.h"
#include "render/View.h"

namespace {

enum {
    POINTS = 360,
    // The widest run one chord replaces, so that every triangle of the fan
    // keeps its centre well inside.
    MAX_RUN_DEGREES = 90,
    // Pixel centres near one outline; an outline with more keeps all its
    // points.
    MAX_RING_CENTRES = 4096,
};

const double DegreesToRadians = 0.017453292519943295;
const double RadiansToDegrees = 57.29577951308232;

// How deep in pixels the slivers of the longest runs may reach: one much
// deeper would hold a pixel centre anyway.
const double RingDepthPixels = 0.3;

// Beyond this radius in pixels, runs are short and the ring is long.
const double MaxRadiusPixels = 512.0;

double s_Margin = 1.0 / 64.0;
// The unit vectors at every half degree from 0 to 360: the normal of the
// chord from point a to point b is number a + b.
double s_Normals[2 * POINTS + 1][2];

// The circle mapped to window coordinates: the point at angle t of the unit
// circle lands at Origin + Axes * (cos t, sin t), and Inverse undoes Axes.
struct WindowEllipse {
    double Origin[2];
    double Axes[4];  // columns: the images of the two radii
    double Inverse[4];
    // The margin in units of the unit circle: the most a window distance
    // of s_Margin can be there.
    double Margin;
    // The window's shortest and longest radius of the ellipse.
    double Smallest, Largest;
};

// A pixel centre near the outline, in unit-circle coordinates, and the
// degree its angle lies in.
struct RingCentre {
    double U, V;
    int Degree;
};

// The centres of the ring in the order of their degrees.
struct Ring {
    int Count;
    RingCentre Centres[MAX_RING_CENTRES];
};

Ring s_Ring;
// The centres one run is tested against.
RingCentre s_Near[MAX_RING_CENTRES];

inline double Min(double a, double b) {
    return a < b ? a : b;
}

inline double Max(double a, double b) {
    return a > b ? a : b;
}

bool IsAffine(const float* m) {
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// The window position of the model point (x, y) through the model-view
// matrix m, the projection p and the viewport: all affine.
void ToWindow(const float* m, const float* p, double x, double y, double out[2]) {
    double eye[3];
    for (int r = 0; r < 3; r++)
        eye[r] = m[r] * x + m[4 + r] * y + m[12 + r];
    const int* viewport = GL_Viewport;
    for (int r = 0; r < 2; r++) {
        double clip = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r];
        out[r] = (clip + 1.0) * 0.5 * viewport[2 + r] + viewport[r];
    }
}

// Whether every pixel is sampled at its centre alone, the same for any
// triangulation of the polygon.
bool SamplesPixelCentres() {
    return !Graphics::SmoothFill && !Graphics::MultisamplingEnabled &&
           !(GLRenderer::UseDepthTesting && Graphics::UseDepthTesting);
}

// False when the transform is not affine, or the ellipse is flat or too
// large.
bool MapToWindow(float cx, float cy, float rx, float ry, WindowEllipse* out) {
    View* view = GL_ProjectionView();
    const float* m = Graphics::ModelViewMatrix->Values;
    if (!view || !IsAffine(m) || !IsAffine(view->ProjectionMatrix->Values) || GL_Viewport[2] <= 0 ||
        GL_Viewport[3] <= 0)
        return false;
    const float* p = view->ProjectionMatrix->Values;
    double x[2], y[2];
    ToWindow(m, p, cx, cy, out->Origin);
    ToWindow(m, p, (double)cx + rx, cy, x);
    ToWindow(m, p, cx, (double)cy + ry, y);
    double* a = out->Axes;
    a[0] = x[0] - out->Origin[0];
    a[1] = x[1] - out->Origin[1];
    a[2] = y[0] - out->Origin[0];
    a[3] = y[1] - out->Origin[1];
    double det = a[0] * a[3] - a[2] * a[1];
    // The singular values of Axes: the ellipse's radii in the window.
    double sum = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
    out->Largest = std::sqrt(0.5 * (sum + std::sqrt(Max(sum * sum - 4.0 * det * det, 0.0))));
    if (!(std::fabs(det) > 1e-6) || !(out->Largest <= MaxRadiusPixels))
        return false;
    out->Smallest = std::fabs(det) / out->Largest;
    out->Inverse[0] = a[3] / det;
    out->Inverse[1] = -a[1] / det;
    out->Inverse[2] = -a[2] / det;
    out->Inverse[3] = a[0] / det;
    // Our own rounding of the points in model space, a few units in the
    // last place, counts too.
    double rounding = (std::fabs(cx) + std::fabs(cy) + std::fabs(rx) + std::fabs(ry)) * std::ldexp(1.0, -20);
    out->Margin = s_Margin / out->Smallest + rounding / Min(std::fabs(rx), std::fabs(ry));
    return true;
}

// ==== the ring ===============================================================

// The stretch of x, about the origin, where a x^2 + 2 b x + c is not above
// 0; false when there is none.
bool Stretch(double a, double b, double c, double* low, double* high) {
    double d = b * b - a * c;
    if (d < 0.0)
        return false;
    double root = std::sqrt(d);
    *low = (-b - root) / a;
    *high = (-b + root) / a;
    return true;
}

// Adds the pixel centres of the row y between x = from and to whose
// squared distance from the origin, in unit-circle coordinates, lies
// between inner and outer.
void AddCentres(const WindowEllipse& e, double y, double from, double to, double inner, double outer, int* count) {
    // A stretch wholly right of the viewport may start past the int range.
    if (!(from <= to))
        return;
    double dy = y - e.Origin[1];
    for (int x = (int)std::ceil(from - 0.5); x + 0.5 <= to; x++) {
        double dx = x + 0.5 - e.Origin[0];
        double u = e.Inverse[0] * dx + e.Inverse[2] * dy, v = e.Inverse[1] * dx + e.Inverse[3] * dy;
        double r = u * u + v * v;
        if (r < inner || r > outer)
            continue;
        if (*count == MAX_RING_CENTRES)
            return;
        double degrees = std::atan2(v, u) * RadiansToDegrees;
        int degree = (int)(degrees < 0.0 ? degrees + POINTS : degrees);
        s_Ring.Centres[*count] = {u, v, degree < POINTS ? degree : POINTS - 1};
        (*count)++;
    }
}

// Finds the pixel centres of the viewport whose distance from the origin,
// in unit-circle coordinates, lies between the radii, row by row, and files
// them by degree; false when there are too many.
bool FindRing(const WindowEllipse& e, double inner, double outer) {
    const double* n = e.Inverse;
    // |Inverse (x, y)|^2 = a x^2 + 2 b x y + c y^2 about the origin.
    double a = n[0] * n[0] + n[1] * n[1], b = n[0] * n[2] + n[1] * n[3], c = n[2] * n[2] + n[3] * n[3];
    double reach = outer * std::sqrt(e.Axes[1] * e.Axes[1] + e.Axes[3] * e.Axes[3]);
    // The viewport's rows the ring reaches; none when it lies wholly above or
    // below, which a centre anywhere a float reaches may put past the int
    // range.
    double top = std::ceil(Max(e.Origin[1] - reach, GL_Viewport[1]) - 0.5);
    double bottom = std::floor(Min(e.Origin[1] + reach, GL_Viewport[1] + GL_Viewport[3]) - 0.5);
    int first = 0, last = -1;
    if (top <= bottom) {
        first = (int)top;
        last = (int)bottom;
    }
    double left = GL_Viewport[0], right = GL_Viewport[0] + GL_Viewport[2];
    double innerSquared = inner * inner, outerSquared = outer * outer;
    // The stretches are widened a little; each centre is tested exactly.
    const double slack = 1e-6;
    int count = 0;
    for (int row = first; row <= last; row++) {
        double y = row + 0.5, dy = y - e.Origin[1];
        double low, high, holeLow, holeHigh;
        if (!Stretch(a, b * dy, c * dy * dy - outerSquared, &low, &high))
            continue;
        double from = Max(e.Origin[0] + low - slack, left), to = Min(e.Origin[0] + high + slack, right);
        if (innerSquared > 0.0 && Stretch(a, b * dy, c * dy * dy - innerSquared, &holeLow, &holeHigh)) {
            AddCentres(e, y, from, Min(e.Origin[0] + holeLow + slack, to), innerSquared, outerSquared, &count);
            AddCentres(e, y, Max(e.Origin[0] + holeHigh - slack, from), to, innerSquared, outerSquared, &count);
        }
        else {
            AddCentres(e, y, from, to, innerSquared, outerSquared, &count);
        }
        if (count == MAX_RING_CENTRES)
            return false;
    }
    std::sort(s_Ring.Centres, s_Ring.Centres + count,
              [](const RingCentre& x, const RingCentre& y) { return x.Degree < y.Degree; });
    s_Ring.Count = count;
    return true;
}

// ==== runs ===================================================================

// The cap that the line of the chord from point a to point b, moved in by
// the margin, cuts off the unit circle grown by the margin: it holds the
// sliver between the chord and the outline between its ends, widened by
// the margin.
struct Cap {
    double Normal[2];
    double Near;
    double FarSquared;

    Cap(const WindowEllipse& e, const float (*circle)[2], int a, int b) {
        Normal[0] = s_Normals[a + b][0];
        Normal[1] = s_Normals[a + b][1];
        Near = Min(circle[a][0] * Normal[0] + circle[a][1] * Normal[1],
                   circle[b][0] * Normal[0] + circle[b][1] * Normal[1]) -
               e.Margin;
        FarSquared = (1.0 + e.Margin) * (1.0 + e.Margin);
    }
    bool Holds(const RingCentre& q) const {
        return q.U * Normal[0] + q.V * Normal[1] >= Near && q.U * q.U + q.V * q.V <= FarSquared;
    }
};

// The first centre of the ring filed at the degree or after it.
int FirstAtOrAfter(int degree) {
    int low = 0, high = s_Ring.Count;
    while (low < high) {
        int middle = (low + high) / 2;
        if (s_Ring.Centres[middle].Degree < degree)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Copies the centres filed from degree from up to before degree to, taken
// round the circle, into s_Near; returns how many.
int GatherNear(int from, int to) {
    int count = 0;
    auto copy = [&count](int begin, int end) {
        for (int i = begin; i < end; i++)
            s_Near[count++] = s_Ring.Centres[i];
    };
    if (from < 0) {
        copy(FirstAtOrAfter(from + POINTS), s_Ring.Count);
        from = 0;
    }
    if (to > POINTS) {
        copy(0, FirstAtOrAfter(to - POINTS));
        to = POINTS;
    }
    copy(FirstAtOrAfter(from), FirstAtOrAfter(to));
    return count;
}

// The farthest point a chord from point a may reach, up to limit, with no
// pixel centre in its cap; the centres looked at are those filed within
// spread degrees of a and limit, which the caps never pass. Searched from a
// guess (the run before, as runs around one circle are alike), by steps
// doubling away from it, then by halving the gap between the last clear
// chord and the first blocked one.
int LongestRun(const WindowEllipse& e, const float (*circle)[2], int a, int limit, int spread, int guess) {
    int near = GatherNear(a - spread, limit + spread + 1);
    auto clear = [&](int b) {
        Cap cap(e, circle, a, b);
        for (int i = 0; i < near; i++) {
            if (cap.Holds(s_Near[i]))
                return false;
        }
        return true;
    };
    int good = a + 1, bad = limit + 1;
    int b = a + (guess > 2 ? guess : 2);
    b = b < limit ? b : limit;
    if (b > good && clear(b)) {
        good = b;
        for (int step = 1; good < limit; step *= 2) {
            b = good + step < limit ? good + step : limit;
            if (!clear(b)) {
                bad = b;
                break;
            }
            good = b;
        }
    }
    else if (b > good) {
        bad = b;
        for (int step = 1; bad - step > good; step *= 2) {
            b = bad - step;
            if (clear(b)) {
                good = b;
                break;
            }
            bad = b;
        }
    }
    while (bad - good > 1) {
        b = (good + bad) / 2;
        if (clear(b))
            good = b;
        else
            bad = b;
    }
    return good;
}

int KeepAll(uint16_t* kept) {
    for (int i = 0; i <= POINTS; i++)
        kept[i] = (uint16_t)i;
    return POINTS + 1;
}

}  // namespace

void GL_InitFanCover() {
    for (int i = 0; i <= 2 * POINTS; i++) {
        s_Normals[i][0] = std::cos(i * 0.5 * DegreesToRadians);
        s_Normals[i][1] = std::sin(i * 0.5 * DegreesToRadians);
    }
    GLint bits = 4;
    glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    if (bits < 4)
        bits = 4;
    // Half a step of the subpixel grid, and room for the rounding of window
    // coordinates up to a few thousand pixels in single precision.
    s_Margin = std::ldexp(1.0, -(bits + 1)) + 1.0 / 256.0;
}

int GL_FanCover(float cx, float cy, float rx, float ry, const float (*circle)[2], uint16_t* kept) {
    WindowEllipse e;
    if (!SamplesPixelCentres() || !MapToWindow(cx, cy, rx, ry, &e))
        return KeepAll(kept);
    // The longest run whose sliver stays within the ring's depth.
    double depth = Min(RingDepthPixels / e.Smallest, 1.0 - std::cos(0.5 * MAX_RUN_DEGREES * DegreesToRadians));
    int longest = (int)(2.0 * std::acos(1.0 - depth) * RadiansToDegrees);
    if (longest < 2)
        return KeepAll(kept);
    // A little inside the caps' lines, which the table's rounding moves.
    double inner = std::cos(0.5 * longest * DegreesToRadians) - e.Margin - 1e-6, outer = 1.0 + e.Margin;
    if (!FindRing(e, inner, outer))
        return KeepAll(kept);
    // How far past the ends of a chord its cap reaches round the circle:
    // most for the shortest chord.
    double past = std::acos(Min((std::cos(DegreesToRadians) - e.Margin) / outer, 1.0)) * RadiansToDegrees - 1.0;
    int spread = (int)std::ceil(past) + 1;
    int count = 0, run = 2;
    kept[count++] = 0;
    for (int a = 0; a < POINTS;) {
        int limit = a + longest < POINTS ? a + longest : POINTS;
        int b = LongestRun(e, circle, a, limit, spread, run);
        run = b - a;
        a = b;
        kept[count++] = (uint16_t)a;
    }
    return count;
}

double GL_WindowRadius(float cx, float cy, float rx, float ry) {
    WindowEllipse e;
    return MapToWindow(cx, cy, rx, ry, &e) ? e.Largest : 0.0;
}
