#include "Prelude.h"

#include "core/io/ResourceStream.h"

#include "core/io/ResourceManager.h"

ResourceStream* ResourceStream::New(const char* path) {
    if (!path)
        return nullptr;
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!ResourceManager::LoadResource(path, &data, &size))
        return nullptr;
    ResourceStream* stream = new ResourceStream();
    stream->Start = stream->Cursor = data;
    stream->Size = size;
    stream->Owned = true;
    return stream;
}

size_t ResourceStream::WriteBytes(const void*, size_t) {
    return 0;
}
