// The file system of a model import trial's copy of the engine. The copy
// may hold locks that other threads of the engine held when it was made,
// so it reads nothing through the engine: the model is the bytes it
// inherited, and every other file it opens is asked of the engine, which
// reads it through the game data (ResourceIOSystem) and sends it whole over
// the copy's channel. Only plain malloc, new and system calls are used
// here; the files are borrowed memory streams.
//
// Messages from the copy: MESSAGE_OPEN, a 32-bit name length and the name,
// answered with a found byte, a 64-bit size and the bytes; MESSAGE_VERDICT,
// an imported byte, a 32-bit length and assimp's error text, after which
// the copy exits. Numbers are in the engine's own byte order.
//
// Includes assimp's headers: only the trial includes this file.
#ifndef QUERN_MEDIA_MODEL_IMPORT_CHANNEL_H
#define QUERN_MEDIA_MODEL_IMPORT_CHANNEL_H

#include "Prelude.h"

#include <assimp/cfileio.h>

enum : uint8_t {
    MESSAGE_OPEN = 'O',
    MESSAGE_VERDICT = 'V',
};

// The longest file name and error text sent; longer names are not asked
// for, longer texts are cut.
const uint32_t MaxChannelText = 4096;
// The copy's exit status when it ran out of memory.
const int ExitOutOfMemory = 3;

class ModelImportChannel {
public:
    // The model is known as path and held in data; channel is the copy's end.
    ModelImportChannel(int channel, const char* path, const uint8_t* data, size_t length);
    ModelImportChannel(const ModelImportChannel&) = delete;
    ModelImportChannel& operator=(const ModelImportChannel&) = delete;

    aiFileIO* GetFileIO() { return &FileIO; }
    // Tells the engine how the import ended; false when it cannot be told.
    bool SendVerdict(bool imported, const char* error);
    // Ends the copy with ExitOutOfMemory: installed as its new-handler, so
    // that no part of the import goes on as though it had what it asked for.
    [[noreturn]] static void OutOfMemory();

private:
    aiFileIO FileIO;
    int Channel;
    const char* Path;
    const uint8_t* Data;
    size_t Length;

    // The file's bytes from the engine into a new block; false when the
    // engine has no such file or the channel failed.
    bool Fetch(const char* file, uint8_t** data, size_t* length);
    static aiFile* Open(aiFileIO* system, const char* file, const char* mode);
    static void Close(aiFileIO* system, aiFile* file);
};

#endif
