#include "Prelude.h"

#include "media/ModelImportChannel.h"

#include <cstdlib>
#include <cstring>

#include "platform/PlatformProcess.h"

// ==== files in memory ================================================================================

namespace {

struct MemoryFile {
    const uint8_t* Data;
    size_t Length;
    size_t Position;
    bool Owned;
};

MemoryFile* FileOf(aiFile* file) {
    return (MemoryFile*)(void*)file->UserData;
}

size_t ReadFile(aiFile* file, char* buffer, size_t size, size_t count) {
    MemoryFile* source = FileOf(file);
    if (size == 0 || count == 0)
        return 0;
    size_t left = source->Length - source->Position;
    if (count > left / size)
        count = left / size;
    memcpy(buffer, source->Data + source->Position, size * count);
    source->Position += size * count;
    return count;
}

size_t WriteFile(aiFile*, const char*, size_t, size_t) {
    return 0;
}

aiReturn SeekFile(aiFile* file, size_t offset, aiOrigin origin) {
    MemoryFile* source = FileOf(file);
    size_t base = origin == aiOrigin_CUR ? source->Position : origin == aiOrigin_END ? source->Length : 0;
    if (origin == aiOrigin_END ? offset > base : offset > source->Length - base)
        return aiReturn_FAILURE;
    source->Position = origin == aiOrigin_END ? base - offset : base + offset;
    return aiReturn_SUCCESS;
}

size_t TellFile(aiFile* file) {
    return FileOf(file)->Position;
}

size_t FileSize(aiFile* file) {
    return FileOf(file)->Length;
}

void FlushFile(aiFile*) {}

// A block of plain memory, or the end of the copy: a copy short of memory
// must not go on as though a file were missing.
void* Allocate(size_t size) {
    void* block = malloc(size ? size : 1);
    if (!block)
        ModelImportChannel::OutOfMemory();
    return block;
}

aiFile* NewFile(const uint8_t* data, size_t length, bool owned) {
    MemoryFile* source = (MemoryFile*)Allocate(sizeof(MemoryFile));
    *source = {data, length, 0, owned};
    aiFile* file = (aiFile*)Allocate(sizeof(aiFile));
    *file = {ReadFile, WriteFile, TellFile, FileSize, SeekFile, FlushFile, (aiUserData)(void*)source};
    return file;
}

}  // namespace

// ==== the channel ====================================================================================

ModelImportChannel::ModelImportChannel(int channel, const char* path, const uint8_t* data, size_t length)
    : Channel(channel), Path(path), Data(data), Length(length) {
    FileIO.OpenProc = Open;
    FileIO.CloseProc = Close;
    FileIO.UserData = (aiUserData)(void*)this;
}

void ModelImportChannel::OutOfMemory() {
    std::_Exit(ExitOutOfMemory);
}

bool ModelImportChannel::Fetch(const char* file, uint8_t** data, size_t* length) {
    uint32_t nameLength = (uint32_t)strlen(file);
    if (nameLength > MaxChannelText)
        return false;
    uint8_t type = MESSAGE_OPEN, found = 0;
    uint64_t size = 0;
    if (!Platform::SendToParent(Channel, &type, 1) || !Platform::SendToParent(Channel, &nameLength, 4) ||
        !Platform::SendToParent(Channel, file, nameLength) || !Platform::ReceiveFromParent(Channel, &found, 1) ||
        !found || !Platform::ReceiveFromParent(Channel, &size, 8))
        return false;
    uint8_t* block = (uint8_t*)Allocate((size_t)size);
    if (!Platform::ReceiveFromParent(Channel, block, (size_t)size)) {
        free(block);
        return false;
    }
    *data = block;
    *length = (size_t)size;
    return true;
}

bool ModelImportChannel::SendVerdict(bool imported, const char* error) {
    uint8_t type = MESSAGE_VERDICT, result = imported ? 1 : 0;
    uint32_t length = error ? (uint32_t)strnlen(error, MaxChannelText) : 0;
    return Platform::SendToParent(Channel, &type, 1) && Platform::SendToParent(Channel, &result, 1) &&
           Platform::SendToParent(Channel, &length, 4) && Platform::SendToParent(Channel, error, length);
}

aiFile* ModelImportChannel::Open(aiFileIO* system, const char* file, const char* mode) {
    if (!file || !mode || strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
        return nullptr;
    ModelImportChannel* self = (ModelImportChannel*)(void*)system->UserData;
    if (strcmp(file, self->Path) == 0)
        return NewFile(self->Data, self->Length, false);
    uint8_t* data;
    size_t length;
    if (!self->Fetch(file, &data, &length))
        return nullptr;
    return NewFile(data, length, true);
}

void ModelImportChannel::Close(aiFileIO*, aiFile* file) {
    if (!file)
        return;
    MemoryFile* source = FileOf(file);
    if (source->Owned)
        free((void*)source->Data);
    free(source);
    free(file);
}
