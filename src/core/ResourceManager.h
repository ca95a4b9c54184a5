// Game files from the data pack, the modpack and the Resources folder.
#ifndef QUERN_CORE_RESOURCE_MANAGER_H
#define QUERN_CORE_RESOURCE_MANAGER_H

#include "Prelude.h"

class ResourceManager {
public:
    static bool Init(const char* filename);
    static bool ResourceExists(const char* filename);
    // A new block (Memory::Malloc) of *size bytes and one 0 byte after them;
    // false when the resource exists nowhere.
    static bool LoadResource(const char* filename, unsigned char** data, unsigned* size);
    static void Dispose();
};

#endif
