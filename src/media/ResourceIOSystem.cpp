/*
 * Adapts engine streams to assimp's C file-system callbacks so an import reads its model and the
 * files beside it through the engine. The constructor stores this object in the aiFileIO's user
 * data, and Open recovers it from there. Open resolves the name through OpenResource and wraps the
 * stream in an aiFile whose callbacks all reach the stream through its user data. The stream
 * belongs to that aiFile until Close or CloseFile closes both.
 */
#include "Prelude.h"

#include "media/ResourceIOSystem.h"

#include <cstring>

#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

// ==== streams ========================================================================================

namespace {

// Reads whole items only: count is cut to the items that fit in the bytes left, e.g. 10 bytes at
// position 7 with size 4 gives count 0 and a return of 0.
size_t ReadStream(aiFile* file, char* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0)
        return 0;
    Stream* source = ResourceIOSystem::StreamOf(file);
    size_t left = source->Length() - source->Position();
    if (count > left / size)
        count = left / size;
    return source->ReadBytes(buffer, size * count) / size;
}

// Files open read-only, so a write reports no items written.
size_t WriteStream(aiFile*, const char*, size_t, size_t) {
    return 0;
}

aiReturn SeekStream(aiFile* file, size_t offset, aiOrigin origin) {
    Stream* source = ResourceIOSystem::StreamOf(file);
    size_t base = origin == aiOrigin_CUR ? source->Position() : origin == aiOrigin_END ? source->Length() : 0;
    // Offsets run forward from the start or the position and backward from the end. A target past
    // either end fails and leaves the position as it was, e.g. length 100, position 40 and
    // aiOrigin_CUR with 70 fails since 70 > 60.
    if (origin == aiOrigin_END ? offset > base : offset > source->Length() - base)
        return aiReturn_FAILURE;
    source->Seek((int64_t)(origin == aiOrigin_END ? base - offset : base + offset));
    return aiReturn_SUCCESS;
}

size_t TellStream(aiFile* file) {
    return ResourceIOSystem::StreamOf(file)->Position();
}

size_t StreamSize(aiFile* file) {
    return ResourceIOSystem::StreamOf(file)->Length();
}

void FlushStream(aiFile*) {}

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

// ==== the file system ================================================================================

ResourceIOSystem::ResourceIOSystem(const char* path, const uint8_t* data, size_t length, const char* directory)
    : Path(path), Data(data), Length(length), Directory(directory ? directory : "") {
    FileIO.OpenProc = Open;
    FileIO.CloseProc = Close;
    FileIO.UserData = (aiUserData)(void*)this;
}

Stream* ResourceIOSystem::OpenResource(const char* file) const {
    if (NamesFolder(file))
        return nullptr;
    // The model's own name is matched first and served from the caller's block. Other names try
    // the resource layer as given, then joined to Directory.
    if (Path == file)
        return MemoryStream::New((void*)Data, Length);
    if (Stream* stream = ResourceStream::New(file))
        return stream;
    if (Directory.empty())
        return nullptr;
    char* joined = StringUtils::ConcatPaths(Directory.c_str(), file);
    Stream* stream = ResourceStream::New(joined);
    // The joined path is freed once the stream has been asked for; it is needed for nothing after
    // that.
    Memory::Free(joined);
    return stream;
}

aiFile* ResourceIOSystem::Open(aiFileIO* system, const char* file, const char* mode) {
    if (!mode || strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
        return nullptr;
    // The constructor stored this object in UserData; the callbacks are static and have no other
    // way to reach it.
    ResourceIOSystem* self = (ResourceIOSystem*)(void*)system->UserData;
    Stream* stream = self->OpenResource(file);
    return stream ? NewFile(stream) : nullptr;
}

void ResourceIOSystem::Close(aiFileIO*, aiFile* file) {
    if (file)
        CloseFile(file);
}

aiFile* ResourceIOSystem::NewFile(Stream* stream) {
    return new aiFile{
        ReadStream, WriteStream, TellStream, StreamSize, SeekStream, FlushStream, (aiUserData)(void*)stream};
}

Stream* ResourceIOSystem::StreamOf(aiFile* file) {
    return (Stream*)(void*)file->UserData;
}

void ResourceIOSystem::CloseFile(aiFile* file) {
    // The stream is taken from the aiFile before the aiFile is deleted.
    StreamOf(file)->Close();
    delete file;
}
