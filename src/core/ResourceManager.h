// Game files from the data pack, the modpack and the Resources folder.
#ifndef QUERN_CORE_RESOURCE_MANAGER_H
#define QUERN_CORE_RESOURCE_MANAGER_H

#include "Prelude.h"

class ResourceManager {
public:
    static bool Init(const char* filename);
    static bool ResourceExists(const char* filename);
    static void Dispose();
};

#endif
