// Directories of the host file system: tests, creation and listings.
#ifndef QUERN_CORE_IO_DIRECTORY_H
#define QUERN_CORE_IO_DIRECTORY_H

#include "Prelude.h"

#include <vector>

class Directory {
public:
    // True when the path exists and is a directory.
    static bool Exists(const char* path);
    // Creates one directory (its parent must exist); false when it fails or
    // the path already exists.
    static bool Create(const char* path);
    static bool GetCurrentWorkingDirectory(char* buffer, size_t size);

    // Listings append "dir/name" paths, in the file system's order, of the
    // entries whose names match the wildcard pattern; recursive listings
    // descend into every subdirectory (not into symbolic links). An entry
    // whose name holds a backslash is left out: the path would name another.
    // Each string comes from calloc and is released by the caller with free.
    static void GetFiles(std::vector<char*>* list, const char* directory, const char* pattern, bool recursive);
    static std::vector<char*> GetFiles(const char* directory, const char* pattern, bool recursive);
    static void GetDirectories(std::vector<char*>* list, const char* directory, const char* pattern,
                               bool recursive);
    static std::vector<char*> GetDirectories(const char* directory, const char* pattern, bool recursive);
};

#endif
