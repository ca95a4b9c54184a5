/*
 * Thin whole-file helpers: existence checks go to the platform, reads to WholeRead, and writes
 * open a FileStream, write every byte and close it.
 */
#include "Prelude.h"

#include "core/io/File.h"

#include "core/io/FileStream.h"
#include "platform/PlatformFiles.h"

bool File::Exists(const char* path) {
    return path && Platform::PathExists(path);
}

size_t File::ReadAllBytes(const char* path, char** out, const ReadLimit& limit) {
    if (!out)
        return 0;
    size_t length = 0;
    *out = (char*)WholeRead::FromFile(path, limit, &length);
    return length;
}

bool File::WriteAllBytes(const char* path, const char* data, size_t size) {
    if (!path || !*path || !data)
        return false;
    FileStream* stream = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    // A short write counts as failure, and the stream is closed either way.
    bool written = stream->WriteBytes(data, size) == size;
    stream->Close();
    return written;
}
