// Whole files of the host file system.
#ifndef QUERN_CORE_IO_FILE_H
#define QUERN_CORE_IO_FILE_H

#include "Prelude.h"

#include "core/io/WholeRead.h"

class File {
public:
    // True when anything, a file or a directory, exists at the path.
    static bool Exists(const char* path);
    // Reads the whole file into a new block (Memory::Malloc) with a 0 byte
    // after the data; returns the length. *out is null when the file cannot
    // be read or is larger than the limit (logged with its name); an empty
    // file gives 0 and a block to free.
    static size_t ReadAllBytes(const char* path, char** out, const ReadLimit& limit = WholeRead::GameFile);
    // Creates or truncates the file and writes size bytes; false when path
    // is null or empty, data is null, or the file cannot be written.
    static bool WriteAllBytes(const char* path, const char* data, size_t size);
};

#endif
