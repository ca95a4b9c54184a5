// The file a loader is reading, so that what is said about its content
// names it however deep in the reading it is said: a layer's size is checked
// by the layer, a compressed block by the stream, neither of which knows
// the file. Each loader names its file for as long as it reads it; a file
// read while another is (a map's tileset) is the one named meanwhile.
#ifndef QUERN_CORE_LOADING_FILE_H
#define QUERN_CORE_LOADING_FILE_H

#include "Prelude.h"

class LoadingFile {
public:
    // Names the file until the end of the scope; name must outlive it.
    explicit LoadingFile(const char* name);
    ~LoadingFile();
    LoadingFile(const LoadingFile&) = delete;
    LoadingFile& operator=(const LoadingFile&) = delete;

    // The file this thread reads now, or null.
    static const char* Name();
    // Log::Print of a message about the content of the file read now, with
    // its name after it in parentheses ("... is too large! (Maps/Big.tmx)");
    // the message alone when no file is being read.
    static bool Report(int level, const char* format, ...) QUERN_PRINTF(2, 3);

private:
    const char* Named;
    LoadingFile* Outer;
};

#endif
