#include "Prelude.h"

#include "core/io/FileStream.h"

#include <cstring>

#include "core/io/Directory.h"
#include "core/Log.h"
#include "platform/PlatformFiles.h"

const char* FileStream::SaveFolder = "%appdata%/PelioMorrow/Saves";

namespace {

const char* const AccessModes[] = {"rb", "wb", "ab"};

// Save paths are formed in a buffer of this size; longer ones are refused.
const size_t SavePathSize = 256;

// Creates the save folder one level at a time, as directories are made
// singly.
bool MakeSaveFolder() {
    char level[SavePathSize];
    const char* folder = FileStream::SaveFolder;
    for (const char* end = folder;; end++) {
        if (*end != '/' && *end != '\0')
            continue;
        size_t length = (size_t)(end - folder);
        memcpy(level, folder, length);
        level[length] = '\0';
        if (!Directory::Exists(level) && !Directory::Create(level) && !Directory::Exists(level)) {
            Log::Print(LOG_ERROR, "Couldn't create save folder '%s'!", level);
            return false;
        }
        if (*end == '\0')
            return true;
    }
}

// Whether the path, taken inside a folder, stays there: its elements never
// climb above where it starts. Only '/' separates elements here, as the
// file system sees it.
bool StaysInside(const char* path) {
    int depth = 0;
    for (const char* element = path; *element;) {
        const char* end = strchr(element, '/');
        size_t length = end ? (size_t)(end - element) : strlen(element);
        if (length == 2 && element[0] == '.' && element[1] == '.')
            depth--;
        else if (length > 0 && !(length == 1 && element[0] == '.'))
            depth++;
        if (depth < 0)
            return false;
        element += length + (end ? 1 : 0);
    }
    return true;
}

FILE* OpenSaveFile(const char* path, const char* access) {
    if (!StaysInside(path)) {
        Log::Print(LOG_ERROR, "Save path '%s' leads out of the save folder!", path);
        return nullptr;
    }
    if (!MakeSaveFolder())
        return nullptr;
    char savePath[SavePathSize];
    int length = snprintf(savePath, sizeof savePath, "%s/%s", FileStream::SaveFolder, path);
    if (length < 0 || (size_t)length >= sizeof savePath) {
        Log::Print(LOG_ERROR, "Save path for '%s' is too long!", path);
        return nullptr;
    }
    printf("documentPath: %s\n", savePath);
    return fopen(savePath, access);
}

}  // namespace

FileStream* FileStream::New(const char* path, uint32_t mode) {
    uint32_t access = mode & 15;
    if (!path || access > APPEND_ACCESS)
        return nullptr;
    FILE* handle = (mode & SAVE_DATA) ? OpenSaveFile(path, AccessModes[access]) : fopen(path, AccessModes[access]);
    if (!handle)
        return nullptr;
    if (access == READ_ACCESS && !Platform::IsRegularFile(handle)) {
        fclose(handle);
        return nullptr;
    }
    FileStream* stream = new FileStream();
    stream->Attach(handle);
    return stream;
}

void FileStream::Attach(FILE* handle) {
    Handle = handle;
    Platform::SeekFile(Handle, 0, SEEK_END);
    int64_t size = Platform::TellFile(Handle);
    Size = size > 0 ? (size_t)size : 0;
    Platform::SeekFile(Handle, 0, SEEK_SET);
}

bool FileStream::Flush() {
    return Handle && fflush(Handle) == 0 && !ferror(Handle);
}

void FileStream::Close() {
    if (Handle)
        fclose(Handle);
    Handle = nullptr;
    Stream::Close();
}

void FileStream::Seek(int64_t offset) {
    Platform::SeekFile(Handle, offset, SEEK_SET);
}

void FileStream::SeekEnd(int64_t offset) {
    Platform::SeekFile(Handle, offset, SEEK_END);
}

void FileStream::Skip(int64_t offset) {
    Platform::SeekFile(Handle, offset, SEEK_CUR);
}

size_t FileStream::Position() {
    int64_t position = Platform::TellFile(Handle);
    return position > 0 ? (size_t)position : 0;
}

size_t FileStream::Length() {
    return Size;
}

size_t FileStream::ReadBytes(void* data, size_t n) {
    return fread(data, 1, n, Handle);
}

size_t FileStream::WriteBytes(const void* data, size_t n) {
    return fwrite(data, 1, n, Handle);
}
