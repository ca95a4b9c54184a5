// The script heap's mark-and-sweep collector. Only its heap size exists so
// far; collection comes with the script runtime.
#ifndef QUERN_SCRIPT_GARBAGE_COLLECTOR_H
#define QUERN_SCRIPT_GARBAGE_COLLECTOR_H

#include "Prelude.h"

class GarbageCollector {
public:
    // Bytes of the object records made and not yet released.
    static uint32_t GarbageSize;
};

#endif
