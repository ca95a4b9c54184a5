// A read-only stream over a whole game resource loaded into memory.
#ifndef QUERN_CORE_RESOURCE_STREAM_H
#define QUERN_CORE_RESOURCE_STREAM_H

#include "Prelude.h"

#include "core/Stream.h"

class ResourceStream : public Stream {
public:
    uint8_t* Cursor = nullptr;
    uint8_t* Start = nullptr;
    size_t Size = 0;

    // Loads the resource through the resource layer; null for a null path
    // or a resource that exists nowhere.
    static ResourceStream* New(const char* path);

    void Close() override;
    // A seek to before the start is refused; one beyond the end leaves
    // nothing to read.
    void Seek(int64_t offset) override;
    void SeekEnd(int64_t offset) override;
    void Skip(int64_t offset) override;
    size_t Position() override;
    size_t Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    // Writes nothing.
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~ResourceStream() override {}

private:
    void MoveTo(size_t base, int64_t offset);
};

#endif
