// What assimp reads of a model comes through the engine: the model file
// itself from the bytes already read, and the files it opens beside the
// model (OBJ material libraries, glTF buffers, SMD animation lists, ...)
// from the game data through the resource layer, so a model inside a data
// pack finds them and no model file can reach outside the game's data.
//
// Includes assimp's headers: only the importer includes this file.
#ifndef QUERN_MEDIA_RESOURCE_IO_SYSTEM_H
#define QUERN_MEDIA_RESOURCE_IO_SYSTEM_H

#include "Prelude.h"

#include <assimp/cfileio.h>
#include <string>

class Stream;

// The file system handed to assimp's import: its callbacks open files
// read-only as engine streams, each closed with its file.
class ResourceIOSystem {
public:
    // The model is known as path and held in the caller's block, which must
    // outlive the import. Other names are taken as resource paths, and
    // failing that relative to directory (null: none).
    ResourceIOSystem(const char* path, const uint8_t* data, size_t length, const char* directory);
    ResourceIOSystem(const ResourceIOSystem&) = delete;
    ResourceIOSystem& operator=(const ResourceIOSystem&) = delete;

    aiFileIO* GetFileIO() { return &FileIO; }
    // The model's bytes, as given.
    const uint8_t* GetModelData() const { return Data; }

    // An assimp file that reads the stream, read-only; CloseFile closes the
    // stream with it. Plain new and the stream's own calls only, so that an
    // import trial's copy may use them over streams of its own.
    static aiFile* NewFile(Stream* stream);
    static Stream* StreamOf(aiFile* file);
    static void CloseFile(aiFile* file);

private:
    aiFileIO FileIO;
    std::string Path;
    const uint8_t* Data;
    size_t Length;
    std::string Directory;

    // The stream of the first candidate that the data holds, or null.
    Stream* OpenResource(const char* file) const;
    // Read access only; null for a name that the game data lacks. assimp
    // also asks whether a file exists by opening and closing it.
    static aiFile* Open(aiFileIO* system, const char* file, const char* mode);
    static void Close(aiFileIO* system, aiFile* file);
};

#endif
