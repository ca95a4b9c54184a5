/*
 * Loads models into the scene's ModelList and frees them by scope. A load returns the slot of an
 * entry whose path hash already matches, or else reads the file, stores a new entry and returns
 * its slot, or -1. Disposal deletes each entry whose unload policy is at most the scope and nulls
 * its slot.
 */
#include "Prelude.h"

#include "core/hash/CRC32.h"
#include "core/io/ResourceStream.h"
#include "core/Log.h"
#include "core/SlotList.h"
#include "media/IModel.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

int Scene::LoadModelResource(const char* path, int unloadPolicy) {
    if (!path)
        return -1;
    // Entries are matched by the CRC32 of the path alone, so two paths with equal hashes share the
    // first one's slot.
    uint32_t hash = CRC32::EncryptString(path);
    for (size_t i = 0; i < ModelList.size(); i++) {
        if (ModelList[i] && ModelList[i]->FilenameHash == hash)
            return (int)i;
    }
    Stream* stream = ResourceStream::New(path);
    if (!stream) {
        Log::Print(LOG_ERROR, "Could not read resource \"%s\"!", path);
        return -1;
    }
    IModel* model = new IModel();
    bool loaded = model->Load(stream, path);
    // The stream is closed whether or not the load succeeded.
    stream->Close();
    if (!loaded) {
        delete model;
        return -1;
    }

    ResourceType* entry = new ResourceType;
    entry->FilenameHash = hash;
    entry->AsModel = model;
    entry->UnloadPolicy = unloadPolicy;
    return (int)PlaceInFreeSlot(ModelList, entry);
}

void Scene::DisposeModelResources(unsigned scope) {
    for (ResourceType*& entry : ModelList) {
        if (!entry || (unsigned)entry->UnloadPolicy > scope)
            continue;
        delete entry->AsModel;
        delete entry;
        entry = nullptr;
    }
}
