/*
 * Destructors free names through Memory and release what each animation owns: skeletal part,
 * channels, lookup.
 */
#include "Prelude.h"

#include "media/ModelAnim.h"

#include "core/hash/HashMap.h"
#include "core/Memory.h"

NodeAnim::~NodeAnim() {
    Memory::Free(NodeName);
}

ModelAnim::~ModelAnim() {
    Memory::Free(Name);
    delete Skeletal;
}

SkeletalAnim::~SkeletalAnim() {
    for (NodeAnim* channel : Channels)
        delete channel;
    if (NodeLookup)
        NodeLookup->Dispose();
}
