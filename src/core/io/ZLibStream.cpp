/*
 * Wraps zlib's one-call inflate. Decompress demands a whole stream of exact size, while
 * DecompressPrefix accepts a stream cut off by a full output. ZLibStream::New in mode 1 inflates
 * the rest of a parent stream into an owned buffer, which ReadBytes then serves and Close frees.
 */
#include "Prelude.h"

#include "core/io/ZLibStream.h"

#include <climits>
#include <cstring>
#include <zlib.h>

#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"

bool ZLibStream::Decompress(void* out, size_t outSize, const void* in, size_t inSize) {
    // The z_stream counts avail_in and avail_out in uInt, so larger sizes cannot be passed in one
    // call.
    if (!in || outSize > UINT_MAX || inSize > UINT_MAX)
        return false;
    // zlib wants an output pointer even when there is no room.
    uint8_t spare;
    z_stream inflater;
    memset(&inflater, 0, sizeof inflater);
    inflater.next_in = (Bytef*)in;
    inflater.avail_in = (uInt)inSize;
    inflater.next_out = out ? (Bytef*)out : &spare;
    inflater.avail_out = out ? (uInt)outSize : 0;
    if (inflateInit(&inflater) != Z_OK)
        return false;
    // One Z_FINISH call must inflate everything. Success needs Z_STREAM_END with produced equal to
    // outSize, so a stream giving more or fewer bytes fails, and so does a null out with nonzero
    // outSize.
    int status = inflate(&inflater, Z_FINISH);
    uLong produced = inflater.total_out;
    inflateEnd(&inflater);
    return status == Z_STREAM_END && produced == outSize;
}

bool ZLibStream::DecompressPrefix(void* out, size_t outSize, const void* in, size_t inSize, size_t* produced) {
    *produced = 0;
    if (!in || !out || outSize > UINT_MAX || inSize > UINT_MAX)
        return false;
    z_stream inflater;
    memset(&inflater, 0, sizeof inflater);
    inflater.next_in = (Bytef*)in;
    inflater.avail_in = (uInt)inSize;
    inflater.next_out = (Bytef*)out;
    inflater.avail_out = (uInt)outSize;
    if (inflateInit(&inflater) != Z_OK)
        return false;
    int status = inflate(&inflater, Z_FINISH);
    *produced = inflater.total_out;
    inflateEnd(&inflater);
    // Z_BUF_ERROR with no room left only means the stream goes on past out.
    return status == Z_STREAM_END || (status == Z_BUF_ERROR && inflater.avail_out == 0);
}

ZLibStream* ZLibStream::New(Stream* parent, uint32_t mode) {
    if (!parent)
        return nullptr;
    ZLibStream* stream = new ZLibStream();
    stream->Parent = parent;
    stream->Mode = mode;
    if (mode != 1)
        return stream;

    // The first 4 bytes give the inflated size; everything after them up to the parent's end is
    // taken as compressed data.
    uint32_t size = parent->ReadUInt32BE();
    size_t position = parent->Position();
    size_t inSize = parent->Length() > position ? parent->Length() - position : 0;
    uint8_t* in = (uint8_t*)Memory::Malloc(inSize ? inSize : 1);
    stream->Buffer = (uint8_t*)Memory::Malloc(size ? size : 1);
    bool inflated = in && stream->Buffer && parent->ReadBytes(in, inSize) == inSize &&
                    Decompress(stream->Buffer, size, in, inSize);
    Memory::Free(in);
    if (!inflated) {
        LoadingFile::Report(LOG_ERROR, "Could not inflate zlib stream of %u bytes!", size);
        // Close frees whatever buffer was allocated and deletes the half-built stream.
        stream->Close();
        return nullptr;
    }
    stream->Size = size;
    return stream;
}

void ZLibStream::Close() {
    Memory::Free(Buffer);
    Buffer = nullptr;
    Stream::Close();
}

size_t ZLibStream::ReadBytes(void* data, size_t n) {
    // Example: with Size 10, a request for 16 bytes copies 10 and returns 10.
    if (n > Size)
        n = Size;
    if (n)
        memcpy(data, Buffer, n);
    return n;
}

size_t ZLibStream::WriteBytes(const void*, size_t) {
    return 0;
}
