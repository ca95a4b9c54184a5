/*
 * Builds a read-only memory stream over a whole resource. New loads the bytes through
 * ResourceManager under a size limit, then hands the block to a new stream that owns it.
 */
#include "Prelude.h"

#include "core/io/ResourceStream.h"

#include <new>

#include "core/io/ResourceManager.h"
#include "core/Memory.h"

ResourceStream* ResourceStream::New(const char* path, const ReadLimit& limit) {
    if (!path)
        return nullptr;
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!ResourceManager::LoadResource(path, &data, &size, limit))
        return nullptr;
    ResourceStream* stream = new (std::nothrow) ResourceStream();
    // No stream exists to own the loaded block, so it is freed here.
    if (!stream) {
        Memory::Free(data);
        return nullptr;
    }
    stream->Start = stream->Cursor = data;
    stream->Size = size;
    stream->Owned = true;
    return stream;
}

size_t ResourceStream::WriteBytes(const void*, size_t) {
    return 0;
}
