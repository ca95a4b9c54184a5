// The save folder, and the "save://" paths by which scripts name files and
// folders inside it. Every script path reaches the file system through
// here, so that "save://" means the same in every native and no save path
// leads out of the folder; paths without the prefix are taken as they stand.
#ifndef QUERN_CORE_IO_SAVE_PATH_H
#define QUERN_CORE_IO_SAVE_PATH_H

#include "Prelude.h"

#include <string>

class FileStream;

class SavePath {
public:
    // The folder, a literal path relative to the working folder.
    static const char* const Folder;
    // What a script writes before a path inside the folder.
    static const char* const Prefix;
    // Paths inside the folder are formed in buffers of this size; longer
    // ones are refused.
    static const size_t MaxLength = 256;

    // The part of a script's path after "save://"; null when the path does
    // not begin with it.
    static const char* Inside(const char* path);
    // Writes Folder/inside into buffer (MaxLength bytes), making the folder
    // when it is missing. False, after logging why, when inside's ".."
    // elements would lead out of the folder, when the result is too long, or
    // when the folder cannot be made.
    static bool Resolve(const char* inside, char* buffer);
    // A script's path as the file system takes it: a "save://" path
    // resolved as above, any other unchanged. False when Resolve refuses it.
    static bool Map(const char* path, std::string* out);
    // The path of a listed entry as the script that listed folder names it:
    // a path under a "save://" folder gets the prefix back in place of the
    // save folder, so that it can be passed to the natives again.
    static std::string Unmap(const char* folder, const char* listed);
    // Opens a script's path with FileStream::New: a "save://" path inside
    // the save folder (mode SAVE_DATA). Null when it cannot be opened.
    static FileStream* Open(const char* path, uint32_t mode);
};

#endif
