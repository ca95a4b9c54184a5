#include "Prelude.h"

#include "core/io/Directory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/StringUtils.h"
#include "platform/PlatformFiles.h"

namespace {

// Paths are formed in buffers of this size; longer ones are not listed.
const size_t PathBufferSize = 1024;

enum ListKind { LIST_FILES, LIST_DIRECTORIES };

bool EndsWithSeparator(const char* path) {
    size_t length = strlen(path);
    return length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
}

// "directory/name" without doubling a separator the directory already ends
// with, so "Data" and "Data/" list the same strings. False when it does not
// fit the buffer.
bool JoinPath(char* buffer, const char* directory, const char* name) {
    const char* separator = EndsWithSeparator(directory) ? "" : "/";
    int length = snprintf(buffer, PathBufferSize, "%s%s%s", directory, separator, name);
    return length >= 0 && (size_t)length < PathBufferSize;
}

// A copy from calloc with every backslash turned into a forward slash.
char* MakeListEntry(const char* path) {
    size_t length = strlen(path);
    char* entry = (char*)calloc(length + 1, 1);
    if (!entry)
        return nullptr;
    memcpy(entry, path, length);
    for (char* c = entry; *c; c++)
        if (*c == '\\')
            *c = '/';
    return entry;
}

void Append(std::vector<char*>* list, const char* path) {
    char* entry = MakeListEntry(path);
    if (entry)
        list->push_back(entry);
}

// The pattern is compacted once by the caller: a script may pass a million
// stars, to be matched against every name of every folder walked.
void List(ListKind kind, std::vector<char*>* list, const char* directory, const char* pattern, bool recursive) {
    Platform::DirectoryEntry entry;
    Platform::DirectorySearch* search = Platform::FindFirstEntry(directory, &entry);
    if (!search)
        return;
    char path[PathBufferSize];
    do {
        if (strcmp(entry.Name, ".") == 0 || strcmp(entry.Name, "..") == 0)
            continue;
        // Here a backslash is a byte of the name, but listings turn it into a
        // separator, as the engine's paths read it: "..\x" would come back
        // as "../x", which names another file or leads out of the folder.
        // Such a name cannot be given back, so it is neither listed nor
        // walked into.
        if (strchr(entry.Name, '\\'))
            continue;
        if (!JoinPath(path, directory, entry.Name))
            continue;
        bool matches = StringUtils::WildcardMatch(entry.Name, pattern);
        if (!entry.IsDirectory) {
            if (kind == LIST_FILES && matches)
                Append(list, path);
            continue;
        }
        if (kind == LIST_DIRECTORIES && matches)
            Append(list, path);
        // A linked directory may lead back to an ancestor: never walk into one.
        if (recursive && !entry.IsLink)
            List(kind, list, path, pattern, recursive);
    } while (Platform::FindNextEntry(search, &entry));
    Platform::FindClose(search);
}

}  // namespace

bool Directory::Exists(const char* path) {
    return path && Platform::IsDirectory(path);
}

bool Directory::Create(const char* path) {
    return path && Platform::CreateDirectory(path);
}

bool Directory::GetCurrentWorkingDirectory(char* buffer, size_t size) {
    return buffer && Platform::GetWorkingDirectory(buffer, size);
}

void Directory::GetFiles(std::vector<char*>* list, const char* directory, const char* pattern, bool recursive) {
    if (list && directory && pattern)
        List(LIST_FILES, list, directory, StringUtils::CompactWildcard(pattern).c_str(), recursive);
}

std::vector<char*> Directory::GetFiles(const char* directory, const char* pattern, bool recursive) {
    std::vector<char*> list;
    GetFiles(&list, directory, pattern, recursive);
    return list;
}

void Directory::GetDirectories(std::vector<char*>* list, const char* directory, const char* pattern,
                               bool recursive) {
    if (list && directory && pattern)
        List(LIST_DIRECTORIES, list, directory, StringUtils::CompactWildcard(pattern).c_str(), recursive);
}

std::vector<char*> Directory::GetDirectories(const char* directory, const char* pattern, bool recursive) {
    std::vector<char*> list;
    GetDirectories(&list, directory, pattern, recursive);
    return list;
}
