// A stream over a file opened through standard I/O.
#ifndef QUERN_CORE_IO_FILE_STREAM_H
#define QUERN_CORE_IO_FILE_STREAM_H

#include "Prelude.h"

#include <cstdio>

#include "core/io/Stream.h"

class FileStream : public Stream {
public:
    // Mode bits: the low four select the access, SAVE_DATA places the file
    // in the save folder.
    enum {
        READ_ACCESS = 0,
        WRITE_ACCESS = 1,
        APPEND_ACCESS = 2,
        SAVE_DATA = 0x10,
    };

    FILE* Handle = nullptr;
    // The file's size when it was opened.
    size_t Size = 0;

    // Opens the path read ("rb"), write ("wb") or append ("ab"). With
    // SAVE_DATA the path is taken inside the save folder, which is created
    // on demand (SavePath::Resolve); it never falls back to the plain path,
    // and a path whose ".." elements would lead out of the folder is
    // refused. Reading opens regular files only: a directory or device has
    // no length to read. Null on failure.
    static FileStream* New(const char* path, uint32_t mode);

    // Writes out what is buffered; false when anything written so far
    // failed to reach the file.
    bool Flush();

    void Close() override;
    void Seek(int64_t offset) override;
    void SeekEnd(int64_t offset) override;
    void Skip(int64_t offset) override;
    size_t Position() override;
    size_t Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~FileStream() override {}
    // Takes the open handle and measures the file.
    void Attach(FILE* handle);
};

#endif
