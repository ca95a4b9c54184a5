/*
 * Wraps POSIX calls for 64-bit stream seeks, path and type queries, directory creation and
 * directory enumeration. Enumeration keeps the open DIR handle together with the directory's path
 * in a DirectorySearch. That lets an entry whose type the record leaves open be checked by joining
 * its name to the path. FindFirstEntry starts a search and FindClose ends it.
 */
#include "Prelude.h"

#include "platform/PlatformFiles.h"

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

bool SeekFile(FILE* file, int64_t offset, int origin) {
    return fseeko(file, (off_t)offset, origin) == 0;
}

int64_t TellFile(FILE* file) {
    return (int64_t)ftello(file);
}

bool IsRegularFile(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsRegularFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool PathExists(const char* path) {
    return access(path, F_OK) == 0;
}

bool IsDirectory(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectory(const char* path) {
    return mkdir(path, 0777) == 0;
}

bool GetWorkingDirectory(char* buffer, size_t size) {
    return size > 0 && getcwd(buffer, size) != nullptr;
}

bool SetWorkingDirectory(const char* path) {
    return chdir(path) == 0;
}

bool CreateTempDirectory(const char* prefix, char* path, size_t size) {
    // Fails when the name with its six placeholder characters does not fit the buffer; mkdtemp
    // then replaces those characters in place.
    int length = snprintf(path, size, "%sXXXXXX", prefix);
    return length >= 0 && (size_t)length < size && mkdtemp(path) != nullptr;
}

// ---- enumeration ------------------------------------------------------------

struct DirectorySearch {
    DIR* Handle;
    std::string Directory;
};

namespace {

// Fills the entry from the next directory record; false at the end.
bool ReadEntry(DirectorySearch* search, DirectoryEntry* entry) {
    dirent* record = readdir(search->Handle);
    if (!record)
        return false;
    entry->Name = record->d_name;
    entry->IsLink = record->d_type == DT_LNK;
    entry->IsDirectory = record->d_type == DT_DIR;
    // Links and records of unknown type need a stat on the joined path. lstat is used only to
    // learn whether an unknown entry is a link, and IsDirectory follows links.
    if (record->d_type == DT_LNK || record->d_type == DT_UNKNOWN) {
        std::string path = search->Directory + "/" + record->d_name;
        struct stat info;
        if (record->d_type == DT_UNKNOWN && lstat(path.c_str(), &info) == 0)
            entry->IsLink = S_ISLNK(info.st_mode);
        entry->IsDirectory = IsDirectory(path.c_str());
    }
    return true;
}

}  // namespace

DirectorySearch* FindFirstEntry(const char* directory, DirectoryEntry* entry) {
    DIR* handle = opendir(directory);
    if (!handle)
        return nullptr;
    DirectorySearch* search = new DirectorySearch{handle, directory};
    // An empty listing closes the handle at once, so a null return never leaves a search to close.
    if (!ReadEntry(search, entry)) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

bool FindNextEntry(DirectorySearch* search, DirectoryEntry* entry) {
    return ReadEntry(search, entry);
}

void FindClose(DirectorySearch* search) {
    // Accepts null.
    if (!search)
        return;
    closedir(search->Handle);
    delete search;
}

}  // namespace Platform
