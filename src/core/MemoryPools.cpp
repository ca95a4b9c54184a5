#include "Prelude.h"

#include "core/MemoryPools.h"

void MemoryPools::Init() {}
void MemoryPools::Dispose() {}
