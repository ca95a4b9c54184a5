#include "Prelude.h"

#include "core/net/NetworkStream.h"

// Rejects a null path before fopen, then passes the open handle to the FileStream base through
// Attach.
NetworkStream* NetworkStream::New(const char* path, uint32_t) {
    if (!path)
        return nullptr;
    FILE* handle = fopen(path, "wb");
    if (!handle)
        return nullptr;
    NetworkStream* stream = new NetworkStream();
    stream->Attach(handle);
    return stream;
}
