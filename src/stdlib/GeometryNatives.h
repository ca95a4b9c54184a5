// The Geometry class: point-in-polygon and segment-against-polygon tests,
// boolean operations between sets of polygons and triangulation with
// holes, over script polygons (arrays of [x, y] points).
//
// A polygon holding a bad point is reported and then taken as a polygon
// without points; a point with fewer than two elements is reported the
// same way, its missing coordinate counting as null.
#ifndef QUERN_STDLIB_GEOMETRY_NATIVES_H
#define QUERN_STDLIB_GEOMETRY_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (polygon, holes optional): an array of triangles, each of three points; null without a result.
VMValue Geometry_Triangulate(int argCount, VMValue* args, uint32_t threadID);
// (subjects, clips, optional operation, optional fill rule): the result polygons, or null.
VMValue Geometry_Intersect(int argCount, VMValue* args, uint32_t threadID);
// (polygon, x, y): 1 inside by the even-odd rule; minimum edges count as inside.
VMValue Geometry_IsPointInsidePolygon(int argCount, VMValue* args, uint32_t threadID);
// (polygon, x1, y1, x2, y2): 1 when the segment meets an edge; the closing edge is not tested.
VMValue Geometry_IsLineIntersectingPolygon(int argCount, VMValue* args, uint32_t threadID);

NativeList GeometryNativeList();

#endif
