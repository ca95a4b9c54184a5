#include "Prelude.h"

#include "media/AssimpLibrary.h"

// QUERN_ASSIMP_LIBRARY is the SONAME of the library that the build found.
SharedLibrary AssimpLibrary::Library(QUERN_ASSIMP_LIBRARY, "importing models");

namespace {

AssimpFunctions s_Functions;

void BindFunctions(SharedLibrary& library) {
#define QUERN_ASSIMP_BIND(function) library.Bind(s_Functions.function, #function);
    QUERN_ASSIMP_FUNCTIONS(QUERN_ASSIMP_BIND)
#undef QUERN_ASSIMP_BIND
}

}  // namespace

const AssimpFunctions* AssimpLibrary::Get() {
    return Library.Load(BindFunctions) ? &s_Functions : nullptr;
}
