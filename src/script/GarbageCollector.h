// The list of every script object and the count of their record bytes.
// Objects enter at the head of RootObject when an allocator makes them.
//
// The mark-and-sweep collection itself is not built yet: Collect only resets
// the threshold, and ScriptManager::Dispose releases whatever is left.
#ifndef QUERN_SCRIPT_GARBAGE_COLLECTOR_H
#define QUERN_SCRIPT_GARBAGE_COLLECTOR_H

#include "Prelude.h"

struct Obj;

class GarbageCollector {
public:
    static Obj* RootObject;
    static uint32_t GarbageSize;
    static uint32_t NextGC;

    // Forgets the object list without releasing anything.
    static void Init();
    // Placeholder of the full collection: frees nothing yet.
    static void Collect();
};

#endif
