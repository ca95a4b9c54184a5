#include "Prelude.h"

#include "core/io/File.h"

#include "core/io/FileStream.h"
#include "core/Memory.h"
#include "platform/PlatformFiles.h"

bool File::Exists(const char* path) {
    return path && Platform::PathExists(path);
}

size_t File::ReadAllBytes(const char* path, char** out) {
    if (!out)
        return 0;
    *out = nullptr;
    FileStream* stream = FileStream::New(path, FileStream::READ_ACCESS);
    if (!stream)
        return 0;
    size_t length = stream->Length();
    char* data = (char*)Memory::Malloc(length + 1);
    if (!data) {
        stream->Close();
        return 0;
    }
    length = stream->ReadBytes(data, length);
    data[length] = '\0';
    stream->Close();
    *out = data;
    return length;
}

bool File::WriteAllBytes(const char* path, const char* data, size_t size) {
    if (!path || !*path || !data)
        return false;
    FileStream* stream = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    bool written = stream->WriteBytes(data, size) == size;
    stream->Close();
    return written;
}
