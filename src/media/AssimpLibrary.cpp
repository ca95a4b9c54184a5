#include "Prelude.h"

#include "media/AssimpLibrary.h"

// QUERN_ASSIMP_LIBRARY is the SONAME of the library that the build found.
BoundLibrary<AssimpFunctions> AssimpLibrary::Library(QUERN_ASSIMP_LIBRARY, "importing models");
