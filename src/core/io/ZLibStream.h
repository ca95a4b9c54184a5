// A zlib stream inflated whole from a parent stream, and the engine's one
// zlib inflate call.
#ifndef QUERN_CORE_IO_ZLIB_STREAM_H
#define QUERN_CORE_IO_ZLIB_STREAM_H

#include "Prelude.h"

#include "core/io/Stream.h"

class ZLibStream : public Stream {
public:
    Stream* Parent = nullptr;
    uint32_t Mode = 0;
    uint8_t* Buffer = nullptr;
    uint32_t Size = 0;

    // Null for a null parent. Mode 1 reads a 4-byte big-endian size and
    // inflates the rest of the parent into a buffer of that size; null when
    // that fails. Any other mode holds nothing.
    static ZLibStream* New(Stream* parent, uint32_t mode);

    // Inflates one complete zlib stream from in into out. True only when the
    // stream is whole and gives exactly outSize bytes; never writes more.
    static bool Decompress(void* out, size_t outSize, const void* in, size_t inSize);
    // Inflates the start of one zlib stream into out, stopping once out is
    // full; *produced is the count written. False when the data is damaged
    // or ends before the stream does and before out is full.
    static bool DecompressPrefix(void* out, size_t outSize, const void* in, size_t inSize, size_t* produced);

    void Close() override;
    // Copies from the start of the inflated bytes (there is no cursor).
    size_t ReadBytes(void* data, size_t n) override;
    // Writes nothing.
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~ZLibStream() override {}
};

#endif
