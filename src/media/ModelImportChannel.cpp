/*
 * Serves assimp's file opens inside the trial copy: the model's own path is answered from the
 * inherited bytes, and any other name is requested from the engine over the channel and received
 * into a malloc'd block. Open and Close are installed in FileIO with the instance as UserData, so
 * the static callbacks reach its fields. SendVerdict reports the import's outcome.
 */
#include "Prelude.h"

#include "media/ModelImportChannel.h"

#include <cstdlib>
#include <cstring>

#include "core/io/MemoryStream.h"
#include "media/ResourceIOSystem.h"
#include "platform/PlatformProcess.h"

namespace {

// A block of plain memory, or the end of the copy: a copy short of memory
// must not go on as though a file were missing.
void* Allocate(size_t size) {
    // A zero-byte file still gets its own block, which Close can tell apart from the model's and
    // free.
    void* block = malloc(size ? size : 1);
    if (!block)
        ModelImportChannel::OutOfMemory();
    return block;
}

// A file that reads the block, which stays the caller's.
aiFile* FileOver(const uint8_t* data, size_t length) {
    return ResourceIOSystem::NewFile(MemoryStream::New((void*)data, length));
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
    // Longer names are never asked for, matching the engine's refusal of lengths above
    // MaxChannelText.
    if (nameLength > MaxChannelText)
        return false;
    uint8_t type = MESSAGE_OPEN, found = 0;
    uint64_t size = 0;
    // Stops at the first failed step; a zero found byte ends it before the size is read.
    if (!Platform::SendToParent(Channel, &type, 1) || !Platform::SendToParent(Channel, &nameLength, 4) ||
        !Platform::SendToParent(Channel, file, nameLength) || !Platform::ReceiveFromParent(Channel, &found, 1) ||
        !found || !Platform::ReceiveFromParent(Channel, &size, 8))
        return false;
    uint8_t* block = (uint8_t*)Allocate((size_t)size);
    // Allocate never returns null, so only a short receive lands here.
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
    // Text is cut at MaxChannelText bytes; a null error sends length 0 and no text.
    uint32_t length = error ? (uint32_t)strnlen(error, MaxChannelText) : 0;
    return Platform::SendToParent(Channel, &type, 1) && Platform::SendToParent(Channel, &result, 1) &&
           Platform::SendToParent(Channel, &length, 4) && Platform::SendToParent(Channel, error, length);
}

aiFile* ModelImportChannel::Open(aiFileIO* system, const char* file, const char* mode) {
    // Only reading is served: write, append and update modes get no file.
    if (!file || !mode || strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
        return nullptr;
    ModelImportChannel* self = (ModelImportChannel*)(void*)system->UserData;
    if (strcmp(file, self->Path) == 0)
        return FileOver(self->Data, self->Length);
    uint8_t* data;
    size_t length;
    if (!self->Fetch(file, &data, &length))
        return nullptr;
    return FileOver(data, length);
}

// Every block but the model's was fetched, and is freed with its file.
void ModelImportChannel::Close(aiFileIO* system, aiFile* file) {
    if (!file)
        return;
    ModelImportChannel* self = (ModelImportChannel*)(void*)system->UserData;
    // The block is read back from the stream, because only its address tells a fetched file from
    // the model's borrowed data.
    uint8_t* block = ((MemoryStream*)ResourceIOSystem::StreamOf(file))->Start;
    ResourceIOSystem::CloseFile(file);
    if (block != self->Data)
        free(block);
}
