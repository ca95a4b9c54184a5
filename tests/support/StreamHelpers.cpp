/*
 * Makes test streams of each kind over given bytes and takes over strings the engine allocated.
 * OpenStreamOver builds a memory stream directly, or writes the bytes to a file named after the
 * kind and opens that file; TakeString and TakeBytes copy the text and free the original with
 * Memory::Free.
 */
#include "support/StreamHelpers.h"

#include "core/io/FileStream.h"
#include "core/io/MemoryStream.h"
#include "core/io/SDLStream.h"
#include "core/Memory.h"
#include "support/TempDir.h"

const char* StreamKindName(StreamKind kind) {
    switch (kind) {
    case StreamKind::Memory: return "MemoryStream";
    case StreamKind::File: return "FileStream";
    case StreamKind::SDL: return "SDLStream";
    }
    // Reached only for a value outside the enum.
    return "?";
}

StreamPtr<> OpenStreamOver(StreamKind kind, const std::string& bytes, const std::string& folder) {
    // One file per kind, for example folder/stream-FileStream.bin; a second call of the same kind
    // rewrites it.
    std::string path = folder + "/stream-" + StreamKindName(kind) + ".bin";
    switch (kind) {
    case StreamKind::Memory: {
        MemoryStream* stream = MemoryStream::New(bytes.size());
        stream->WriteBytes(bytes.data(), bytes.size());
        // Writing leaves the position at the end, so it is moved back to 0 for reading.
        stream->Seek(0);
        return StreamPtr<>(stream);
    }
    case StreamKind::File:
        WriteWholeFile(path, bytes);
        return StreamPtr<>(FileStream::New(path.c_str(), FileStream::READ_ACCESS));
    case StreamKind::SDL:
        WriteWholeFile(path, bytes);
        return StreamPtr<>(SDLStream::New(path.c_str(), 0));
    }
    // An unknown kind gives a null pointer.
    return nullptr;
}

std::string TakeString(char* text) {
    if (!text)
        return "<null>";
    std::string copy = text;
    Memory::Free(text);
    return copy;
}

std::string TakeBytes(char* block, size_t size) {
    if (!block)
        return "<null>";
    // Copies exactly size bytes, zero bytes included.
    std::string copy(block, size);
    Memory::Free(block);
    return copy;
}
