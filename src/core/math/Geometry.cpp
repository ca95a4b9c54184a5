/*
 * Implements polygon triangulation and boolean operations by converting polygons into each
 * library's own form and converting the results back. Triangulate opens a GEOSSession and builds a
 * GEOS polygon from the outline and holes with MakeRing and MakePolygon. It runs the constrained
 * Delaunay triangulation and copies each triangle's first three coordinates back through
 * AppendTriangles. Intersect scales points onto Clipper's integer grid with ToPath, runs one
 * Clipper execution in Clip and scales the solution back in AppendPaths. Each returned polygon has
 * its bounding box computed.
 */
#include "Prelude.h"

#include "core/math/Geometry.h"

#include <clipper.hpp>
#include <cmath>
#include <cstdio>
#include <exception>

#include "core/Log.h"
#include "core/math/GEOSLibrary.h"

// Takes the extremes over all points, seeded from the first so no sentinel values are needed; fmin
// and fmax ignore a NaN operand, so a NaN coordinate stays out of the box while any point has a
// number in that slot.
void Polygon2D::CalculateBoundingBox() {
    if (Points.size() < 3) {
        // Fewer than three points enclose no area, so the box is reset instead of keeping stale
        // values.
        BoundingBox[0] = BoundingBox[1] = BoundingBox[2] = BoundingBox[3] = 0.0f;
        return;
    }
    BoundingBox[0] = BoundingBox[2] = Points[0].X;
    BoundingBox[1] = BoundingBox[3] = Points[0].Y;
    for (const FVector2& point : Points) {
        BoundingBox[0] = std::fmin(BoundingBox[0], point.X);
        BoundingBox[1] = std::fmin(BoundingBox[1], point.Y);
        BoundingBox[2] = std::fmax(BoundingBox[2], point.X);
        BoundingBox[3] = std::fmax(BoundingBox[3], point.Y);
    }
}

// ---- triangulation ------------------------------------------------------------

namespace {

// One GEOS context per call: GEOS reports failures through the context's
// handler and a null result, so the handler keeps the last message. Without
// the library there is no context, as when GEOS cannot start one.
struct GEOSSession {
    // Null when the GEOS library could not be bound; Handle then stays null as well.
    const GEOSFunctions* Api;
    GEOSContextHandle_t Handle = nullptr;
    // Kept when GEOS fails without calling the handler, so such a failure still logs this text.
    char Error[512] = "unknown error";

    // The handler receives this object as user data. Copying is deleted below, so the destructor
    // finishes each handle once and the handler's pointer stays tied to one session.
    GEOSSession() : Api(GEOSLibrary::Library.Get()) {
        if (Api)
            Handle = Api->GEOS_init_r();
        if (Handle)
            Api->GEOSContext_setErrorMessageHandler_r(Handle, OnError, this);
    }
    ~GEOSSession() {
        if (Handle)
            Api->GEOS_finish_r(Handle);
    }
    GEOSSession(const GEOSSession&) = delete;
    GEOSSession& operator=(const GEOSSession&) = delete;

    // snprintf cuts a message longer than 511 characters and always terminates Error.
    static void OnError(const char* message, void* self) {
        GEOSSession* session = (GEOSSession*)self;
        snprintf(session->Error, sizeof session->Error, "%s", message);
    }
};

// A closed ring of the polygon's points; GEOS owns the coordinates from here.
GEOSGeometry* MakeRing(GEOSSession& geos, const Polygon2D& polygon) {
    size_t count = polygon.Points.size();
    // One extra slot closes the ring by repeating the first point, so a triangle of 3 points
    // becomes a sequence of 4; an empty polygon asks for an empty sequence.
    GEOSCoordSequence* sequence = geos.Api->GEOSCoordSeq_create_r(geos.Handle, count ? count + 1 : 0, 2);
    if (!sequence)
        return nullptr;
    for (size_t i = 0; i < count; i++)
        geos.Api->GEOSCoordSeq_setXY_r(geos.Handle, sequence, i, polygon.Points[i].X, polygon.Points[i].Y);
    if (count)
        geos.Api->GEOSCoordSeq_setXY_r(geos.Handle, sequence, count, polygon.Points[0].X, polygon.Points[0].Y);
    // A ring GEOS rejects comes back as null, which the callers treat as failure.
    return geos.Api->GEOSGeom_createLinearRing_r(geos.Handle, sequence);
}

// Destroys geometries not yet handed to a polygon and empties the list, so none is freed twice.
void DestroyAll(GEOSSession& geos, std::vector<GEOSGeometry*>& geometries) {
    for (GEOSGeometry* geometry : geometries)
        geos.Api->GEOSGeom_destroy_r(geos.Handle, geometry);
    geometries.clear();
}

GEOSGeometry* MakePolygon(GEOSSession& geos, const Polygon2D& outline, const std::vector<Polygon2D>& holes) {
    GEOSGeometry* shell = MakeRing(geos, outline);
    if (!shell)
        return nullptr;
    std::vector<GEOSGeometry*> rings;
    for (const Polygon2D& hole : holes) {
        GEOSGeometry* ring = MakeRing(geos, hole);
        // A failed hole frees the holes already built and the shell, since nothing else owns them
        // yet.
        if (!ring) {
            DestroyAll(geos, rings);
            geos.Api->GEOSGeom_destroy_r(geos.Handle, shell);
            return nullptr;
        }
        rings.push_back(ring);
    }
    // The polygon takes the shell and the holes, but not the array.
    return geos.Api->GEOSGeom_createPolygon_r(geos.Handle, shell, rings.data(), (unsigned)rings.size());
}

bool AppendTriangle(GEOSSession& geos, const GEOSGeometry* triangle, std::vector<Polygon2D>& out) {
    // The ring and its coordinates stay owned by the triangle, so nothing here is freed.
    const GEOSGeometry* ring = geos.Api->GEOSGetExteriorRing_r(geos.Handle, triangle);
    const GEOSCoordSequence* sequence = ring ? geos.Api->GEOSGeom_getCoordSeq_r(geos.Handle, ring) : nullptr;
    if (!sequence)
        return false;
    Polygon2D polygon;
    // Only three coordinates are read; the fourth of a closed triangle ring repeats the first and
    // is dropped.
    for (unsigned i = 0; i < 3; i++) {
        double x, y;
        // getXY returns 0 on failure, and the partly filled polygon is discarded.
        if (!geos.Api->GEOSCoordSeq_getXY_r(geos.Handle, sequence, i, &x, &y))
            return false;
        polygon.Points.push_back({(float)x, (float)y});
    }
    polygon.CalculateBoundingBox();
    out.push_back(std::move(polygon));
    return true;
}

bool AppendTriangles(GEOSSession& geos, const GEOSGeometry* triangles, std::vector<Polygon2D>& out) {
    // GEOS gives -1 on error; the loop then does not run and the count check below reports
    // failure. An empty collection gives 0 and succeeds.
    int count = geos.Api->GEOSGetNumGeometries_r(geos.Handle, triangles);
    for (int i = 0; i < count; i++) {
        const GEOSGeometry* triangle = geos.Api->GEOSGetGeometryN_r(geos.Handle, triangles, i);
        if (!triangle || !AppendTriangle(geos, triangle, out))
            return false;
    }
    return count >= 0;
}

}  // namespace

std::vector<Polygon2D>* Geometry::Triangulate(Polygon2D& outline, std::vector<Polygon2D> holes) {
    // Fewer than three points cannot enclose an area; this is the one case that returns null.
    if (outline.Points.size() < 3)
        return nullptr;

    // Allocated before GEOS starts, so every later path returns an array, possibly empty.
    std::vector<Polygon2D>* triangles = new std::vector<Polygon2D>();
    GEOSSession geos;
    if (!geos.Handle) {
        Log::Print(LOG_ERROR, "Geometry::Triangulate error: %s", "cannot start GEOS");
        return triangles;
    }
    // A null from MakePolygon skips the triangulation, and the shared error log below still runs.
    GEOSGeometry* polygon = MakePolygon(geos, outline, holes);
    GEOSGeometry* result =
        polygon ? geos.Api->GEOSConstrainedDelaunayTriangulation_r(geos.Handle, polygon) : nullptr;
    if (!result || !AppendTriangles(geos, result, *triangles))
        Log::Print(LOG_ERROR, "Geometry::Triangulate error: %s", geos.Error);
    // Both geometries are owned by this call and must be destroyed before geos goes out of scope
    // and finishes the handle they were made with; the copied triangles do not refer to them.
    if (result)
        geos.Api->GEOSGeom_destroy_r(geos.Handle, result);
    if (polygon)
        geos.Api->GEOSGeom_destroy_r(geos.Handle, polygon);
    return triangles;
}

// ---- boolean operations -------------------------------------------------------

namespace {

// Clipper works on integers: coordinates are kept in 1/128 units, so results
// land on that grid.
const double ClipperScale = 128.0;

// Rounds each scaled coordinate to the nearest grid step: x = 1.3 becomes llround(166.4) = 166,
// which AppendPaths turns back into 1.296875. The bound keeps every scaled value within 2^54 * 2^7
// = 2^61, inside Clipper's 64-bit integers.
bool ToPath(const Polygon2D& polygon, ClipperLib::Path& path) {
    path.reserve(polygon.Points.size());
    for (const FVector2& point : polygon.Points) {
        // The negated test also turns NaN away.
        if (!(std::fabs(point.X) <= Geometry::MaxCoordinate && std::fabs(point.Y) <= Geometry::MaxCoordinate))
            return false;
        path.emplace_back((ClipperLib::cInt)std::llround(point.X * ClipperScale),
                          (ClipperLib::cInt)std::llround(point.Y * ClipperScale));
    }
    return true;
}

// Stops at the first bad polygon and leaves later paths empty; the caller then discards them all.
bool ToPaths(const std::vector<Polygon2D>& polygons, ClipperLib::Paths& paths) {
    paths.resize(polygons.size());
    for (size_t i = 0; i < polygons.size(); i++) {
        if (!ToPath(polygons[i], paths[i]))
            return false;
    }
    return true;
}

// Unknown rule values fall back to even-odd, the same result as GeoFillRule_EvenOdd.
ClipperLib::PolyFillType ToFillType(unsigned fillRule) {
    switch (fillRule) {
    case GeoFillRule_NonZero:
        return ClipperLib::pftNonZero;
    case GeoFillRule_Positive:
        return ClipperLib::pftPositive;
    case GeoFillRule_Negative:
        return ClipperLib::pftNegative;
    default:
        return ClipperLib::pftEvenOdd;
    }
}

// Dividing by 128 is exact in double, so the only rounding is the narrowing to float.
void AppendPaths(const ClipperLib::Paths& paths, std::vector<Polygon2D>& out) {
    for (const ClipperLib::Path& path : paths) {
        Polygon2D polygon;
        polygon.Points.reserve(path.size());
        for (const ClipperLib::IntPoint& point : path)
            polygon.Points.push_back({(float)(point.X / ClipperScale), (float)(point.Y / ClipperScale)});
        polygon.CalculateBoundingBox();
        out.push_back(std::move(polygon));
    }
}

bool Clip(unsigned clipType, unsigned fillRule, const ClipperLib::Paths& subjects, const ClipperLib::Paths& clips,
          ClipperLib::Paths& solution) {
    // Indexed by clipType in the order of the GeoBooleanOp values; Intersect has already rejected
    // anything above 3.
    const ClipperLib::ClipType types[] = {ClipperLib::ctIntersection, ClipperLib::ctUnion, ClipperLib::ctDifference,
                                          ClipperLib::ctXor};
    // The one fill rule applies to both the subjects and the clips.
    ClipperLib::PolyFillType fill = ToFillType(fillRule);
    // Clipper reports its own failures by throwing; none may leave this file.
    try {
        ClipperLib::Clipper clipper;
        // true marks the paths as closed, so each is read as a polygon rather than a line.
        clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
        clipper.AddPaths(clips, ClipperLib::ptClip, true);
        // On false, Intersect appends nothing, the same outcome as a caught exception.
        return clipper.Execute(types[clipType], solution, fill, fill);
    }
    catch (const std::exception& error) {
        Log::Print(LOG_ERROR, "Geometry::Intersect error: %s", error.what());
        return false;
    }
}

}  // namespace

std::vector<Polygon2D>* Geometry::Intersect(unsigned clipType, unsigned fillRule, std::vector<Polygon2D> subjects,
                                            std::vector<Polygon2D> clips) {
    std::vector<Polygon2D>* result = new std::vector<Polygon2D>();
    // Checked before Clip uses clipType to index its table.
    if (clipType > GeoBooleanOp_ExclusiveOr)
        return result;

    ClipperLib::Paths subjectPaths, clipPaths;
    // A rejected coordinate in either set cancels the whole operation.
    if (!ToPaths(subjects, subjectPaths) || !ToPaths(clips, clipPaths)) {
        Log::Print(LOG_ERROR, "Geometry::Intersect error: %s", "Values exceed permitted range");
        return result;
    }
    ClipperLib::Paths solution;
    if (Clip(clipType, fillRule, subjectPaths, clipPaths, solution))
        AppendPaths(solution, *result);
    return result;
}
