#include "Prelude.h"

#include "script/GarbageCollector.h"

uint32_t GarbageCollector::GarbageSize = 0;
