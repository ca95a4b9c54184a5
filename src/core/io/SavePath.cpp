#include "Prelude.h"

#include "core/io/SavePath.h"

#include <cstdio>
#include <cstring>

#include "core/io/Directory.h"
#include "core/io/FileStream.h"
#include "core/Log.h"

const char* const SavePath::Folder = "%appdata%/PelioMorrow/Saves";
const char* const SavePath::Prefix = "save://";

namespace {

// Creates the save folder one level at a time, as directories are made
// singly.
bool MakeSaveFolder() {
    char level[SavePath::MaxLength];
    const char* folder = SavePath::Folder;
    // Each '/' or the final NUL ends one level: the first pass copies the first element, later
    // passes ever longer prefixes, and the last pass the whole folder.
    for (const char* end = folder;; end++) {
        if (*end != '/' && *end != '\0')
            continue;
        size_t length = (size_t)(end - folder);
        memcpy(level, folder, length);
        level[length] = '\0';
        // Create failing is not final: the level is checked once more, and only a level that still
        // does not exist stops the walk.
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
        // Example: "a/../../b" goes 1, 0, -1 and is refused at the second "..". "a/./b" and "a//b"
        // both reach 2, since "." and empty elements do not count.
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

}  // namespace

const char* SavePath::Inside(const char* path) {
    size_t length = strlen(Prefix);
    if (!path || strncmp(path, Prefix, length) != 0)
        return nullptr;
    return path + length;
}

bool SavePath::Resolve(const char* inside, char* buffer) {
    if (!StaysInside(inside)) {
        Log::Print(LOG_ERROR, "Save path '%s' leads out of the save folder!", inside);
        return false;
    }
    int length = snprintf(buffer, MaxLength, "%s/%s", Folder, inside);
    // snprintf returns the length it wanted, so a result of MaxLength or more means the path was
    // cut short.
    if (length < 0 || (size_t)length >= MaxLength) {
        Log::Print(LOG_ERROR, "Save path for '%s' is too long!", inside);
        return false;
    }
    return MakeSaveFolder();
}

bool SavePath::Map(const char* path, std::string* out) {
    const char* inside = Inside(path);
    if (!inside) {
        *out = path;
        return true;
    }
    char buffer[MaxLength];
    if (!Resolve(inside, buffer))
        return false;
    *out = buffer;
    return true;
}

std::string SavePath::Unmap(const char* folder, const char* listed) {
    size_t saveLength = strlen(Folder);
    if (!Inside(folder) || strncmp(listed, Folder, saveLength) != 0 || listed[saveLength] != '/')
        return listed;
    return std::string(Prefix) + (listed + saveLength + 1);
}

FileStream* SavePath::Open(const char* path, uint32_t mode) {
    if (const char* inside = Inside(path))
        return FileStream::New(inside, mode | FileStream::SAVE_DATA);
    return FileStream::New(path, mode);
}
