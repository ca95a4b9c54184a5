// Reads of a whole file into memory, and how large a file each kind of
// reader takes whole. A reader that holds a whole file refuses a larger one
// before it allocates, with an error naming the file, so that no file can
// make a load take memory, or the time to fill it, without bound.
#ifndef QUERN_CORE_IO_WHOLE_READ_H
#define QUERN_CORE_IO_WHOLE_READ_H

#include "Prelude.h"

class Stream;

struct ReadLimit {
    // What the file is, as the error names it ("a settings file may have").
    const char* Kind;
    uint64_t Bytes;
};

class WholeRead {
public:
    // Lines of config.ini or a script's settings file.
    static const ReadLimit Settings;
    // XML: GameConfig.xml, the scene list, Tiled maps and tilesets.
    static const ReadLimit Document;
    // A compiled class or the class map.
    static const ReadLimit Code;
    // Any other game file: pictures, sounds, models, sprites, scenes, and
    // what scripts read.
    static const ReadLimit GameFile;

    // True when a file of size bytes may be read whole; otherwise logs
    // "File \"%s\" of %llu bytes is too large: a %s may have %llu bytes at
    // most!" and gives false.
    static bool Admits(const char* file, uint64_t size, const ReadLimit& limit);
    // The stream from its position to its end in a new block
    // (Memory::Malloc, freed by the caller) with a 0 byte after it, and its
    // length in *size. Null, logged with the file's name, when it is too
    // large, memory runs out or the read comes up short.
    static uint8_t* FromStream(Stream* stream, const char* file, const ReadLimit& limit, size_t* size);
    // The same for a file of the host's file system; null, and nothing
    // logged, when it cannot be opened.
    static uint8_t* FromFile(const char* path, const ReadLimit& limit, size_t* size);
    // Logs that memory ran out for a whole read of the file.
    static void ReportOutOfMemory(const char* file);
};

#endif
