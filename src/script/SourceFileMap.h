// The class map ("Objects/Objects.qcm", magic "QMAP"): for every script
// class, the compiled files that define it, in load order.
#ifndef QUERN_SCRIPT_SOURCE_FILE_MAP_H
#define QUERN_SCRIPT_SOURCE_FILE_MAP_H

#include "Prelude.h"

#include <vector>

#include "core/hash/HashMap.h"

class SourceFileMap {
public:
    // Class name hash to the file hashes of the class.
    static HashMap<std::vector<uint32_t>*>* ClassMap;
    static bool Initialized;
    static const uint32_t Magic;

    // Reads the class map once; later calls return at once until Dispose.
    static void CheckForUpdate();
    static void CheckInit();
    static void Dispose();
};

#endif
