// The GEOS functions that the geometry calls, bound on the first
// triangulation. Includes GEOS's C header: only the geometry (and its test)
// includes this file.
#ifndef QUERN_CORE_MATH_GEOS_LIBRARY_H
#define QUERN_CORE_MATH_GEOS_LIBRARY_H

#include "Prelude.h"

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include "core/SharedLibrary.h"

#define QUERN_GEOS_FUNCTIONS(X) \
    X(GEOS_init_r) \
    X(GEOS_finish_r) \
    X(GEOSContext_setErrorMessageHandler_r) \
    X(GEOSCoordSeq_create_r) \
    X(GEOSCoordSeq_setXY_r) \
    X(GEOSCoordSeq_getXY_r) \
    X(GEOSGeom_createLinearRing_r) \
    X(GEOSGeom_createPolygon_r) \
    X(GEOSGeom_destroy_r) \
    X(GEOSGeom_getCoordSeq_r) \
    X(GEOSGetExteriorRing_r) \
    X(GEOSGetNumGeometries_r) \
    X(GEOSGetGeometryN_r) \
    X(GEOSConstrainedDelaunayTriangulation_r)

struct GEOSFunctions {
    QUERN_GEOS_FUNCTIONS(QUERN_LIBRARY_POINTER)

    void Bind(SharedLibrary& library) { QUERN_GEOS_FUNCTIONS(QUERN_LIBRARY_BIND) }
};

class GEOSLibrary {
public:
    static BoundLibrary<GEOSFunctions> Library;
};

#endif
