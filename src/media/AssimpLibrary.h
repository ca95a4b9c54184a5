// The assimp functions that the model importer calls, bound on the first
// import. Its scenes are plain structures read through the headers. Includes
// assimp's C headers: only the importer (and its test) includes this file.
#ifndef QUERN_MEDIA_ASSIMP_LIBRARY_H
#define QUERN_MEDIA_ASSIMP_LIBRARY_H

#include "Prelude.h"

#include <assimp/cimport.h>
#include <assimp/material.h>

#include "core/SharedLibrary.h"

#define QUERN_ASSIMP_FUNCTIONS(X) \
    X(aiImportFileEx) \
    X(aiReleaseImport) \
    X(aiGetErrorString) \
    X(aiGetMaterialColor) \
    X(aiGetMaterialFloatArray) \
    X(aiGetMaterialString) \
    X(aiGetMaterialTexture)

struct AssimpFunctions {
#define QUERN_ASSIMP_POINTER(function) decltype(&::function) function;
    QUERN_ASSIMP_FUNCTIONS(QUERN_ASSIMP_POINTER)
#undef QUERN_ASSIMP_POINTER
};

class AssimpLibrary {
public:
    static SharedLibrary Library;

    // The functions, or null when the library or one of them is missing
    // (logged once).
    static const AssimpFunctions* Get();
};

#endif
