#include "Prelude.h"

#include "core/math/GEOSLibrary.h"

// QUERN_GEOS_LIBRARY is the SONAME of the library that the build found.
SharedLibrary GEOSLibrary::Library(QUERN_GEOS_LIBRARY, "triangulation");

namespace {

GEOSFunctions s_Functions;

void BindFunctions(SharedLibrary& library) {
#define QUERN_GEOS_BIND(function) library.Bind(s_Functions.function, #function);
    QUERN_GEOS_FUNCTIONS(QUERN_GEOS_BIND)
#undef QUERN_GEOS_BIND
}

}  // namespace

const GEOSFunctions* GEOSLibrary::Get() {
    return Library.Load(BindFunctions) ? &s_Functions : nullptr;
}
