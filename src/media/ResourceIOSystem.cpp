#include "Prelude.h"

#include "media/ResourceIOSystem.h"

#include <cstring>

#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

// ==== streams ========================================================================================

ResourceIOStream::~ResourceIOStream() {
    Source->Close();
}

size_t ResourceIOStream::Read(void* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0)
        return 0;
    size_t left = Source->Length() - Source->Position();
    if (count > left / size)
        count = left / size;
    return Source->ReadBytes(buffer, size * count) / size;
}

size_t ResourceIOStream::Write(const void*, size_t, size_t) {
    return 0;
}

aiReturn ResourceIOStream::Seek(size_t offset, aiOrigin origin) {
    size_t base = origin == aiOrigin_CUR ? Source->Position() : origin == aiOrigin_END ? Source->Length() : 0;
    if (origin == aiOrigin_END ? offset > base : offset > Source->Length() - base)
        return aiReturn_FAILURE;
    Source->Seek((int64_t)(origin == aiOrigin_END ? base - offset : base + offset));
    return aiReturn_SUCCESS;
}

size_t ResourceIOStream::Tell() const {
    return Source->Position();
}

size_t ResourceIOStream::FileSize() const {
    return Source->Length();
}

// ==== the file system ================================================================================

namespace {

// A folder is no file: without this the loose-file layer would try to read
// one. True for "", "a/", "a/." and "a/..".
bool NamesFolder(const char* file) {
    if (!file || !*file)
        return true;
    const char* last = file + strlen(file);
    while (last > file && last[-1] != '/' && last[-1] != '\\')
        last--;
    return !*last || strcmp(last, ".") == 0 || strcmp(last, "..") == 0;
}

}  // namespace

Stream* ResourceIOSystem::OpenResource(const char* file) const {
    if (NamesFolder(file))
        return nullptr;
    if (Path == file)
        return MemoryStream::New((void*)Data, Length);
    if (Stream* stream = ResourceStream::New(file))
        return stream;
    if (Directory.empty())
        return nullptr;
    char* joined = StringUtils::ConcatPaths(Directory.c_str(), file);
    Stream* stream = ResourceStream::New(joined);
    Memory::Free(joined);
    return stream;
}

bool ResourceIOSystem::Exists(const char* file) const {
    Stream* stream = OpenResource(file);
    if (!stream)
        return false;
    stream->Close();
    return true;
}

Assimp::IOStream* ResourceIOSystem::Open(const char* file, const char* mode) {
    if (!mode || strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
        return nullptr;
    Stream* stream = OpenResource(file);
    return stream ? new ResourceIOStream(stream) : nullptr;
}

void ResourceIOSystem::Close(Assimp::IOStream* file) {
    delete file;
}
