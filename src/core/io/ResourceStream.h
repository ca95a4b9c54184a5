// A read-only stream over a whole game resource loaded into memory: a memory
// stream that always owns its block and writes nothing.
#ifndef QUERN_CORE_IO_RESOURCE_STREAM_H
#define QUERN_CORE_IO_RESOURCE_STREAM_H

#include "Prelude.h"

#include "core/io/MemoryStream.h"
#include "core/io/WholeRead.h"

class ResourceStream : public MemoryStream {
public:
    // Loads the resource through the resource layer; null for a null path,
    // a resource that exists nowhere or one larger than the limit (logged).
    static ResourceStream* New(const char* path, const ReadLimit& limit = WholeRead::GameFile);

    // Writes nothing.
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~ResourceStream() override {}
};

#endif
