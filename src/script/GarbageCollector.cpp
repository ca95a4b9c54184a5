#include "Prelude.h"

#include "script/GarbageCollector.h"

namespace {

const uint32_t CollectionStep = 1024 * 1024;

}  // namespace

Obj* GarbageCollector::RootObject = nullptr;
uint32_t GarbageCollector::GarbageSize = 0;
uint32_t GarbageCollector::NextGC = CollectionStep;

void GarbageCollector::Init() {
    RootObject = nullptr;
    NextGC = CollectionStep;
}

void GarbageCollector::Collect() {
    NextGC = GarbageSize + CollectionStep;
}
