#include "Prelude.h"

#include "core/math/GEOSLibrary.h"

// QUERN_GEOS_LIBRARY is the SONAME of the library that the build found.
BoundLibrary<GEOSFunctions> GEOSLibrary::Library(QUERN_GEOS_LIBRARY, "triangulation");
