// The engine's memory pools, alive from start-up to shutdown.
#ifndef QUERN_CORE_MEMORY_POOLS_H
#define QUERN_CORE_MEMORY_POOLS_H

#include "Prelude.h"

class MemoryPools {
public:
    static void Init();
    static void Dispose();
};

#endif
