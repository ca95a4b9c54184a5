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

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <string>

class Stream;

// A read-only assimp stream over an engine stream, which it closes.
class ResourceIOStream : public Assimp::IOStream {
public:
    explicit ResourceIOStream(Stream* stream) : Source(stream) {}
    ~ResourceIOStream() override;

    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override;
    size_t FileSize() const override;
    void Flush() override {}

private:
    Stream* Source;
};

class ResourceIOSystem : public Assimp::IOSystem {
public:
    // The model is known as path and held in the caller's block, which must
    // outlive the importer. Other names are taken as resource paths, and
    // failing that relative to directory (null: none).
    ResourceIOSystem(const char* path, const uint8_t* data, size_t length, const char* directory)
        : Path(path), Data(data), Length(length), Directory(directory ? directory : "") {}

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    // Read access only; null for a name that the game data lacks.
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* file) override;

private:
    std::string Path;
    const uint8_t* Data;
    size_t Length;
    std::string Directory;

    // The stream of the first candidate that the data holds, or null.
    Stream* OpenResource(const char* file) const;
};

#endif
