/*
 * Reads script polygons (arrays of [x, y] pairs) into Polygon2D values, runs Geometry's
 * triangulation, boolean operations or a point or segment test on them, and turns any polygon
 * results back into script arrays. GetPolygonPoints and GetPolygonList do the reading and report
 * bad input on the calling thread. ReturnPolygons does the writing under the script lock and frees
 * the heap vector that the Geometry calls return. Triangulate first merges its holes and cuts them
 * to the outline before it calls Geometry::Triangulate.
 */
#include "Prelude.h"

#include "stdlib/GeometryNatives.h"

#include <vector>

#include "core/math/Geometry.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

// ==== reading polygons =============================================================================

// A coordinate of a point, or false after the X or Y message.
bool GetCoordinate(ObjArray* point, int axis, int vertex, const char* description, uint32_t threadID,
                   float* out) {
    // An axis past the end of the pair reads as null, which fails both type tests below and is
    // reported, so a one-element point fails on Y.
    VMValue value = (size_t)axis < point->Values->size() ? (*point->Values)[axis] : NullVal();
    // Decimals are tried before integers, and an integer is widened to float, so [1, 2.5] gives X
    // 1.0 and Y 2.5.
    if (IsDecimalLike(value)) {
        *out = AsDecimalLike(value);
        return true;
    }
    if (IsIntegerLike(value)) {
        *out = (float)AsIntegerLike(value);
        return true;
    }
    LOCAL::Report(threadID, "Expected %c value (index %d) at vertex index %d of %s to be of type %s instead of %s.",
                  axis == 0 ? 'X' : 'Y', axis, vertex, description, "Decimal", GetValueTypeString(value));
    return false;
}

// The points of a script polygon; empty after a report of a bad point.
Polygon2D GetPolygonPoints(ObjArray* array, const char* description, uint32_t threadID) {
    Polygon2D polygon;
    polygon.Points.reserve(array->Values->size());
    for (size_t i = 0; i < array->Values->size(); i++) {
        VMValue element = (*array->Values)[i];
        if (!IsObjectType(element, OBJ_ARRAY)) {
            LOCAL::Report(threadID, "Expected value at index %d of %s to be of type %s instead of %s.", (int)i,
                          description, "Array", GetValueTypeString(element));
            // A bad point empties the whole polygon instead of skipping that point, and only the
            // first bad point is reported.
            polygon.Points.clear();
            break;
        }
        FVector2 point;
        ObjArray* pair = AsArray(element);
        if (!GetCoordinate(pair, 0, (int)i, description, threadID, &point.X) ||
            !GetCoordinate(pair, 1, (int)i, description, threadID, &point.Y)) {
            polygon.Points.clear();
            break;
        }
        polygon.Points.push_back(point);
    }
    // The bounding box is filled only for three or more points; IsPointInsidePolygon reads it only
    // after its own n < 3 check.
    if (polygon.Points.size() >= 3)
        polygon.CalculateBoundingBox();
    return polygon;
}

// Every polygon of a list; false after the list message for an element that is no array.
bool GetPolygonList(ObjArray* array, const char* listName, const char* description, uint32_t threadID,
                    std::vector<Polygon2D>* polygons) {
    for (size_t i = 0; i < array->Values->size(); i++) {
        VMValue element = (*array->Values)[i];
        if (!IsObjectType(element, OBJ_ARRAY)) {
            LOCAL::Report(threadID, "Expected value at index %d of %s array to be of type %s instead of %s.", (int)i,
                          listName, "Array", GetValueTypeString(element));
            return false;
        }
        // A polygon emptied by a bad point is still appended, so the list keeps one entry per
        // element; only an element that is not an array stops the read.
        polygons->push_back(GetPolygonPoints(AsArray(element), description, threadID));
    }
    return true;
}

// ==== making results ===============================================================================

ObjArray* NewPointArray(const FVector2& point) {
    ObjArray* pair = NewArray();
    pair->Values->push_back(DecimalVal(point.X));
    pair->Values->push_back(DecimalVal(point.Y));
    return pair;
}

// The polygons as script polygons, at most limit points each; null for no list.
VMValue ReturnPolygons(std::vector<Polygon2D>* polygons, size_t limit) {
    // Takes ownership of polygons: the vector is deleted on every path past this null check, even
    // when the lock is not held.
    if (!polygons)
        return NullVal();
    VMValue result = NullVal();
    {
        ScriptLock lock;
        if (lock.Held()) {
            ObjArray* list = NewArray();
            for (const Polygon2D& polygon : *polygons) {
                ObjArray* points = NewArray();
                // limit caps the points copied from each polygon: 3 for triangles, SIZE_MAX for no
                // cap.
                for (size_t i = 0; i < polygon.Points.size() && i < limit; i++)
                    points->Values->push_back(ObjectVal(NewPointArray(polygon.Points[i])));
                list->Values->push_back(ObjectVal(points));
            }
            result = ObjectVal(list);
        }
    }
    delete polygons;
    return result;
}

bool CheckRange(uint32_t threadID, const char* format, int value) {
    // The cast makes negatives fail too, since -1 becomes a huge unsigned value, so only 0 to 3
    // pass.
    if ((unsigned)value <= 3)
        return true;
    LOCAL::Report(threadID, format, value, 0, 3);
    return false;
}

// The holes merged with one another and cut to the outline.
std::vector<Polygon2D> MergeHoles(const Polygon2D& outline, std::vector<Polygon2D> holes) {
    // Union of the holes alone, with no clip polygons, so overlapping holes become one polygon;
    // the intersection below then keeps only what lies inside the outline.
    std::vector<Polygon2D>* merged =
        Geometry::Intersect(GeoBooleanOp_Union, GeoFillRule_EvenOdd, std::move(holes), {});
    std::vector<Polygon2D>* inside =
        Geometry::Intersect(GeoBooleanOp_Intersection, GeoFillRule_EvenOdd, *merged, {outline});
    // Both results are heap vectors; the contents are moved out before the two vectors are
    // deleted.
    std::vector<Polygon2D> result = std::move(*inside);
    delete merged;
    delete inside;
    for (Polygon2D& hole : result)
        hole.CalculateBoundingBox();
    return result;
}

}  // namespace

// ==== natives ======================================================================================

VMValue Geometry_Triangulate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* outlineArray = LOCAL::GetArray(args, 0, threadID);
    if (!outlineArray)
        return NullVal();
    ObjArray* holesArray = argCount > 1 ? LOCAL::GetArray(args, 1, threadID) : nullptr;
    Polygon2D outline = GetPolygonPoints(outlineArray, "polygon array", threadID);
    std::vector<Polygon2D> holes;
    if (holesArray) {
        // A non-array hole element ends the call with null; a hole with a bad point only becomes
        // an empty hole.
        if (!GetPolygonList(holesArray, "holes", "holes array", threadID, &holes))
            return NullVal();
        holes = MergeHoles(outline, std::move(holes));
    }
    // Each result polygon is cut to its first three points, so every entry is one triangle.
    return ReturnPolygons(Geometry::Triangulate(outline, std::move(holes)), 3);
}

VMValue Geometry_Intersect(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    ObjArray* subjectArray = LOCAL::GetArray(args, 0, threadID);
    ObjArray* clipArray = LOCAL::GetArray(args, 1, threadID);
    if (!subjectArray || !clipArray)
        return NullVal();
    int operation = GeoBooleanOp_Intersection;
    int fillRule = GeoFillRule_EvenOdd;
    if (argCount > 2) {
        operation = LOCAL::GetInteger(args, 2, threadID);
        // Checked against 0 to 3 before the unsigned cast below, so a negative value never reaches
        // Geometry::Intersect.
        if (!CheckRange(threadID, "Boolean operation %d out of range. (%d - %d)", operation))
            return NullVal();
    }
    if (argCount > 3) {
        fillRule = LOCAL::GetInteger(args, 3, threadID);
        if (!CheckRange(threadID, "Fill rule %d out of range. (%d - %d)", fillRule))
            return NullVal();
    }
    std::vector<Polygon2D> subjects, clips;
    if (!GetPolygonList(subjectArray, "subjects", "subject array", threadID, &subjects) ||
        !GetPolygonList(clipArray, "clips", "clip array", threadID, &clips))
        return NullVal();
    std::vector<Polygon2D>* result =
        Geometry::Intersect((unsigned)operation, (unsigned)fillRule, std::move(subjects), std::move(clips));
    return ReturnPolygons(result, SIZE_MAX);
}

VMValue Geometry_IsPointInsidePolygon(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    float px = LOCAL::GetDecimal(args, 1, threadID);
    float py = LOCAL::GetDecimal(args, 2, threadID);
    if (!array)
        return NullVal();
    Polygon2D polygon = GetPolygonPoints(array, "polygon array", threadID);
    const std::vector<FVector2>& p = polygon.Points;
    size_t n = p.size();
    if (n < 3)
        return IntegerVal(0);
    const float* box = polygon.BoundingBox;
    // Reads the box as min X, min Y, max X, max Y; a point outside it is rejected at once, and a
    // point on its edge goes on to the crossing test.
    if (px < box[0] || px > box[2] || py < box[1] || py > box[3])
        return IntegerVal(0);
    bool inside = false;
    // Even-odd ray test: i trails j by one and starts at the last vertex, so the closing edge is
    // included. An edge counts when py is below exactly one of its ends, which also keeps its two
    // Y values distinct for the division, and it toggles inside when its X at py lies right of px.
    // For the square (0,0),(2,0),(2,2),(0,2) and point (1,1), only edge (2,0)-(2,2) crosses, at X
    // 2 > 1, so the result is 1.
    for (size_t j = 0, i = n - 1; j < n; i = j++) {
        if ((py < p[j].Y) != (py < p[i].Y) &&
            px < p[j].X + (p[i].X - p[j].X) * (py - p[j].Y) / (p[i].Y - p[j].Y))
            inside = !inside;
    }
    return IntegerVal(inside ? 1 : 0);
}

VMValue Geometry_IsLineIntersectingPolygon(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    float x1 = LOCAL::GetDecimal(args, 1, threadID);
    float y1 = LOCAL::GetDecimal(args, 2, threadID);
    float x2 = LOCAL::GetDecimal(args, 3, threadID);
    float y2 = LOCAL::GetDecimal(args, 4, threadID);
    if (!array)
        return NullVal();
    Polygon2D polygon = GetPolygonPoints(array, "polygon array", threadID);
    const std::vector<FVector2>& p = polygon.Points;
    if (p.size() < 3)
        return IntegerVal(0);
    float dx = x2 - x1, dy = y2 - y1;
    // Only consecutive points form edges: n points give n - 1 edges, without the last-to-first
    // one.
    for (size_t k = 0; k + 1 < p.size(); k++) {
        float ex = p[k + 1].X - p[k].X, ey = p[k + 1].Y - p[k].Y;
        float den = ex * dy - ey * dx;
        if (den == 0.0f)
            continue;
        // t is the position along the edge and u the position along the segment, and both in [0,
        // 1] means they meet, ends included; a zero den (parallel edge) was skipped above. For
        // segment (0,1)-(4,1) and edge (2,0)-(2,2), den = -8, t = -4 / -8 = 0.5 and u = 0.5, so
        // the result is 1.
        float t = (dx * (p[k].Y - y1) + (x1 - p[k].X) * dy) / den;
        if (t < 0.0f || t > 1.0f)
            continue;
        float u = ((p[k].Y - y1) * ex + ey * (x1 - p[k].X)) / den;
        if (u >= 0.0f && u <= 1.0f)
            return IntegerVal(1);
    }
    return IntegerVal(0);
}

NativeList GeometryNativeList() {
    static const NativeEntry natives[] = {
        {"Triangulate", Geometry_Triangulate},
        {"Intersect", Geometry_Intersect},
        {"IsPointInsidePolygon", Geometry_IsPointInsidePolygon},
        {"IsLineIntersectingPolygon", Geometry_IsLineIntersectingPolygon},
    };
    return MakeNativeList(natives);
}
