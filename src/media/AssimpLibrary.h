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
    QUERN_ASSIMP_FUNCTIONS(QUERN_LIBRARY_POINTER)

    void Bind(SharedLibrary& library) { QUERN_ASSIMP_FUNCTIONS(QUERN_LIBRARY_BIND) }
};

class AssimpLibrary {
public:
    static BoundLibrary<AssimpFunctions> Library;
};

#endif
