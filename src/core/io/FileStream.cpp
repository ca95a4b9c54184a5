/*
 * Wraps a standard I/O handle as a Stream: New chooses the fopen mode and the folder, Attach
 * measures the file once, and the other methods pass straight to the platform seek and tell calls
 * or to fread and fwrite.
 */
#include "Prelude.h"

#include "core/io/FileStream.h"

#include "core/io/SavePath.h"
#include "platform/PlatformFiles.h"

namespace {

const char* const AccessModes[] = {"rb", "wb", "ab"};

FILE* OpenSaveFile(const char* path, const char* access) {
    char savePath[SavePath::MaxLength];
    if (!SavePath::Resolve(path, savePath))
        return nullptr;
    printf("documentPath: %s\n", savePath);
    return fopen(savePath, access);
}

}  // namespace

FileStream* FileStream::New(const char* path, uint32_t mode) {
    uint32_t access = mode & 15;
    // Access values above 2 would index past AccessModes; for example, mode 0x11 gives access 1,
    // "wb", inside the save folder.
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
    // A failed tell gives 0, and Length keeps this open-time size even after writes.
    Size = size > 0 ? (size_t)size : 0;
    // Rewinds so that reading starts at the first byte.
    Platform::SeekFile(Handle, 0, SEEK_SET);
}

bool FileStream::Flush() {
    // ferror also catches an earlier failed write that the flush itself did not report.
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
