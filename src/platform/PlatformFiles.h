// File-system queries and directory enumeration.
#ifndef QUERN_PLATFORM_FILES_H
#define QUERN_PLATFORM_FILES_H

#include "Prelude.h"

#include <cstdio>

namespace Platform {

// Moves a standard I/O stream to a 64-bit offset from SEEK_SET, SEEK_CUR or
// SEEK_END; false when it cannot.
bool SeekFile(FILE* file, int64_t offset, int origin);
// The stream's 64-bit position; -1 when it cannot be told.
int64_t TellFile(FILE* file);

// Whether the open stream is a regular file (not a directory, device or
// pipe).
bool IsRegularFile(FILE* file);
// Whether the path names a regular file (symbolic links followed): one that
// opens and reads without waiting on a writer or a device.
bool IsRegularFile(const char* path);

// Whether anything (file or directory) exists at the path.
bool PathExists(const char* path);
// Whether the path exists and is a directory (symbolic links followed).
bool IsDirectory(const char* path);
// Creates one directory; its parent must exist. False when it fails or the
// path already exists.
bool CreateDirectory(const char* path);
// Writes the working directory into the buffer; false when it does not fit.
bool GetWorkingDirectory(char* buffer, size_t size);
bool SetWorkingDirectory(const char* path);
// Creates a directory no one else has, named prefix plus six characters, and
// writes its path into the buffer; false when it cannot.
bool CreateTempDirectory(const char* prefix, char* path, size_t size);

struct DirectoryEntry {
    const char* Name;  // valid until the next FindNextEntry or FindClose
    bool IsDirectory;  // symbolic links followed
    bool IsLink;       // the entry itself is a symbolic link
};

struct DirectorySearch;

// Starts enumerating every entry of the directory ("." and ".." included),
// in the file system's order. Null when the directory cannot be opened.
DirectorySearch* FindFirstEntry(const char* directory, DirectoryEntry* entry);
// The next entry; false when there is none left.
bool FindNextEntry(DirectorySearch* search, DirectoryEntry* entry);
void FindClose(DirectorySearch* search);

}  // namespace Platform

#endif
