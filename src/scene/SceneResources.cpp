// The scene's resource lists, their loaders, freeing by unload scope, the
// texture list, and the teardown of the whole world.
#include "Prelude.h"

#include <cstring>

#include "core/FontFace.h"
#include "core/hash/CRC32.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceStream.h"
#include "core/Log.h"
#include "core/MediaSource.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/ISound.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/ImageTexture.h"
#include "render/ISprite.h"
#include "render/TileConfig.h"
#include "scene/Animator.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/Compiler.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

namespace {

typedef std::vector<ResourceType*> ResourceList;

ResourceType* NewEntry(const char* name, uint32_t hash, int unloadPolicy) {
    // The entry is handed to Scene::GetResource, which stores it or deletes it as a duplicate.
    ResourceType* entry = new ResourceType;
    entry->FilenameHash = hash;
    entry->UnloadPolicy = unloadPolicy;
    entry->Filename = name;
    return entry;
}

bool SameResource(const ResourceType* a, const ResourceType* b) {
    // Both the hash and the name must match. A font loaded at two pixel sizes hashes differently
    // and gets two entries.
    return a->FilenameHash == b->FilenameHash && a->Filename == b->Filename;
}

// Finds or places the entry; false and the new slot's index when the
// caller is to load it, true and the old index when it is already there.
bool Place(ResourceList* list, const char* name, uint32_t hash, int unloadPolicy, unsigned& index) {
    return Scene::GetResource(list, NewEntry(name, hash, unloadPolicy), index);
}

// A failed load gives its slot back; one it appended goes again, so that
// failed names do not grow the list.
int Fail(ResourceList* list, unsigned index) {
    // A freed slot in the middle stays as a null hole, which GetResourceListSpace reuses for a
    // later name. Returning -1 lets loaders return Fail directly.
    delete (*list)[index];
    (*list)[index] = nullptr;
    if (index + 1 == list->size())
        list->pop_back();
    return -1;
}

// The resource's stream, or null with the caller's message.
ResourceStream* Open(const char* name, bool report) {
    ResourceStream* stream = ResourceStream::New(name);
    if (!stream && report)
        Log::Print(LOG_ERROR, "Could not read resource \"%s\"!", name);
    return stream;
}

// Whether the resource can be opened; the caller's message when not.
bool CanOpen(const char* name, bool report) {
    // Opens the resource only to test it and closes it at once.
    ResourceStream* stream = Open(name, report);
    if (!stream)
        return false;
    stream->Close();
    return true;
}

bool InScope(int unloadPolicy, unsigned scope) {
    // A policy at or below the scope is freed. A negative policy casts to a huge unsigned value,
    // so only the largest scope would include it.
    return (unsigned)unloadPolicy <= scope;
}

template <typename Free>
void FreeInScope(ResourceList& list, unsigned scope, Free free) {
    // Slots are nulled, not erased, so the indices of the remaining entries stay valid. When free
    // returns false, the entry and its payload both stay.
    for (ResourceType*& entry : list) {
        if (!entry || !InScope(entry->UnloadPolicy, scope))
            continue;
        if (!free(entry))
            continue;
        delete entry;
        entry = nullptr;
    }
}

// Null is ignored. The sound leaves the audio manager's music or sound set before it is disposed
// and deleted.
void FreeSound(ISound* sound, bool music) {
    if (!sound)
        return;
    if (music)
        AudioManager::RemoveMusic(sound);
    else
        AudioManager::AudioRemove(sound);
    sound->Dispose();
    delete sound;
}

}  // namespace

// ==== lookup =====================================================================================

ResourceType* Scene::GetSpriteResource(int index) {
    // Returns null both out of range and for a freed slot.
    if (index < 0 || (size_t)index >= SpriteList.size())
        return nullptr;
    return SpriteList[(size_t)index];
}

ResourceType* Scene::GetImageResource(int index) {
    if (index < 0 || (size_t)index >= ImageList.size())
        return nullptr;
    return ImageList[(size_t)index];
}

ISprite* Scene::GetSprite(int index) {
    ResourceType* entry = GetSpriteResource(index);
    return entry ? entry->AsSprite : nullptr;
}

bool Scene::GetResourceListSpace(std::vector<ResourceType*>* list, ResourceType* entry, unsigned& index,
                                 bool& isSpace) {
    // Scans the whole list. It remembers the first hole but keeps looking, so a duplicate after a
    // hole is still found. On a match it deletes the passed entry and returns the old index. For
    // [A, null, B], a new C gives index 1 with isSpace true, and B gives index 2.
    isSpace = false;
    index = (unsigned)list->size();
    for (size_t i = 0; i < list->size(); i++) {
        ResourceType* other = (*list)[i];
        if (!other) {
            if (!isSpace) {
                isSpace = true;
                index = (unsigned)i;
            }
            continue;
        }
        if (SameResource(other, entry)) {
            index = (unsigned)i;
            delete entry;
            return true;
        }
    }
    return false;
}

// Takes ownership of entry in every case: it is deleted as a duplicate, put in a hole, or
// appended.
bool Scene::GetResource(std::vector<ResourceType*>* list, ResourceType* entry, unsigned& index) {
    bool isSpace;
    if (GetResourceListSpace(list, entry, index, isSpace))
        return true;
    if (isSpace)
        (*list)[index] = entry;
    else
        list->push_back(entry);
    return false;
}

// ==== loaders ====================================================================================

int Scene::LoadSpriteResource(const char* name, int unloadPolicy) {
    unsigned index;
    // The key is the CRC32 of the name, so a second load of the same name returns the first index
    // without loading again.
    if (Place(&SpriteList, name, CRC32::EncryptString(name), unloadPolicy, index))
        return (int)index;
    ISprite* sprite = new ISprite(name);
    SpriteList[index]->AsSprite = sprite;
    if (sprite->LoadFailed) {
        delete sprite;
        return Fail(&SpriteList, index);
    }
    return (int)index;
}

int Scene::LoadImageResource(const char* name, int unloadPolicy) {
    unsigned index;
    if (Place(&ImageList, name, CRC32::EncryptString(name), unloadPolicy, index))
        return (int)index;
    Image* image = new Image(name);
    // Failure shows as a missing LoadedTexture, and then the image and its slot go. On success the
    // image's ID is its slot index.
    ImageTexture::Load(*image);
    if (!image->LoadedTexture) {
        delete image;
        return Fail(&ImageList, index);
    }
    ImageList[index]->AsImage = image;
    image->ID = (int32_t)index;
    return (int)index;
}

int Scene::LoadSoundResource(const char* name, int unloadPolicy) {
    unsigned index;
    if (Place(&SoundList, name, CRC32::EncryptString(name), unloadPolicy, index))
        return (int)index;
    ISound* sound = new ISound(name);
    if (sound->LoadFailed) {
        FreeSound(sound, false);
        return Fail(&SoundList, index);
    }
    SoundList[index]->AsSound = sound;
    return (int)index;
}

int Scene::LoadMusicResource(const char* name, int unloadPolicy) {
    unsigned index;
    if (Place(&MusicList, name, CRC32::EncryptString(name), unloadPolicy, index))
        return (int)index;
    // A missing music file logs the read error here and never reaches ISound.
    if (!CanOpen(name, true))
        return Fail(&MusicList, index);
    ISound* sound = new ISound(name);
    if (sound->LoadFailed) {
        FreeSound(sound, true);
        return Fail(&MusicList, index);
    }
    MusicList[index]->AsSound = sound;
    return (int)index;
}

int Scene::LoadModelResource(const char* name, int unloadPolicy) {
    unsigned index;
    if (Place(&ModelList, name, CRC32::EncryptString(name), unloadPolicy, index))
        return (int)index;
    ResourceStream* stream = Open(name, true);
    if (!stream)
        return Fail(&ModelList, index);
    IModel* model = new IModel();
    bool loaded = model->Load(stream, name);
    // The stream is closed whether or not the model loaded.
    stream->Close();
    if (!loaded) {
        delete model;
        return Fail(&ModelList, index);
    }
    ModelList[index]->AsModel = model;
    return (int)index;
}

int Scene::LoadFontResource(const char* name, int pixelSize, int unloadPolicy) {
    // The pixel size is folded in as four little-endian bytes, with the CRC seeded by the name's
    // CRC: 16 gives {16, 0, 0, 0}. Fonts share SpriteList with sprites, so the index works with
    // GetSprite. A missing stream fails here without a log message.
    uint8_t size[4] = {(uint8_t)pixelSize, (uint8_t)(pixelSize >> 8), (uint8_t)(pixelSize >> 16),
                       (uint8_t)(pixelSize >> 24)};
    uint32_t hash = CRC32::EncryptData(size, sizeof size, CRC32::EncryptString(name));
    unsigned index;
    if (Place(&SpriteList, name, hash, unloadPolicy, index))
        return (int)index;
    ResourceStream* stream = ResourceStream::New(name);
    if (!stream)
        return Fail(&SpriteList, index);
    ISprite* sprite = FontFace::SpriteFromFont(stream, pixelSize, name);
    stream->Close();
    if (!sprite || sprite->LoadFailed) {
        delete sprite;
        return Fail(&SpriteList, index);
    }
    SpriteList[index]->AsSprite = sprite;
    return (int)index;
}

int Scene::LoadVideoResource(const char*, int) {
    // Videos are not loaded here; every call returns -1.
    return -1;
}

// ==== freeing ====================================================================================

void Scene::DisposeInScope(unsigned scope) {
    // Models, images, sprites, sounds, music and media are freed in that order by each entry's
    // policy. Textures and animators are freed by their own UnloadPolicy.
    FreeInScope(ModelList, scope, [](ResourceType* entry) {
        delete entry->AsModel;
        return true;
    });
    // An image a material still shares stays, entry and all.
    FreeInScope(ImageList, scope, [](ResourceType* entry) {
        if (entry->AsImage && entry->AsImage->References > 1)
            return false;
        delete entry->AsImage;
        return true;
    });
    FreeInScope(SpriteList, scope, [](ResourceType* entry) {
        delete entry->AsSprite;
        return true;
    });
    FreeInScope(SoundList, scope, [](ResourceType* entry) {
        FreeSound(entry->AsSound, false);
        return true;
    });
    FreeInScope(MusicList, scope, [](ResourceType* entry) {
        FreeSound(entry->AsSound, true);
        return true;
    });
    // Media are closed while the audio manager is locked.
    AudioManager::Lock();
    FreeInScope(MediaList, scope, [](ResourceType* entry) {
        if (entry->AsMedia)
            entry->AsMedia->Close();
        return true;
    });
    AudioManager::Unlock();
    for (GameTexture*& texture : TextureList) {
        if (texture && InScope(texture->UnloadPolicy, scope)) {
            delete texture;
            texture = nullptr;
        }
    }
    for (Animator*& animator : AnimatorList) {
        if (animator && InScope(animator->UnloadPolicy, scope)) {
            delete animator;
            animator = nullptr;
        }
    }
}

void Scene::UnloadTilesets() {
    // Deletes each tileset's sprite, then empties the tileset and sprite-info lists.
    for (Tileset& tileset : Tilesets)
        delete tileset.Sprite;
    Tilesets.clear();
    TileSpriteInfos.clear();
}

// ==== textures ===================================================================================

bool Scene::GetTextureListSpace(unsigned* index) {
    // Finds the first hole left by a freed texture.
    for (size_t i = 0; i < TextureList.size(); i++) {
        if (!TextureList[i]) {
            *index = (unsigned)i;
            return true;
        }
    }
    return false;
}

// Reuses the first hole before appending. The returned index stays the texture's until a scope
// dispose frees it.
int Scene::AddGameTexture(GameTexture* texture) {
    unsigned index;
    if (GetTextureListSpace(&index)) {
        TextureList[index] = texture;
        return (int)index;
    }
    TextureList.push_back(texture);
    return (int)TextureList.size() - 1;
}

bool Scene::FindGameTextureByID(int id, unsigned& index) {
    // A linear search by ID that skips holes; index is set only when it returns true.
    for (size_t i = 0; i < TextureList.size(); i++) {
        if (TextureList[i] && TextureList[i]->GetID() == id) {
            index = (unsigned)i;
            return true;
        }
    }
    return false;
}

// ==== teardown ===================================================================================

namespace {

void DisposeViews() {
    // Target textures are given back through Graphics. The matrices are deleted and set to null,
    // and the stencil is removed only where one was in use.
    for (View& view : Scene::Views) {
        if (view.DrawTarget)
            Graphics::DisposeTexture(view.DrawTarget);
        view.DrawTarget = nullptr;
        delete view.ProjectionMatrix;
        delete view.BaseProjectionMatrix;
        view.ProjectionMatrix = view.BaseProjectionMatrix = nullptr;
        if (view.UseStencil)
            view.DeleteStencil();
        view.UseStencil = false;
    }
}

// Entries of a scope above the game's are not freed, only dropped.
void DropResourceLists() {
    Scene::SpriteList.clear();
    Scene::ImageList.clear();
    Scene::SoundList.clear();
    Scene::MusicList.clear();
    Scene::ModelList.clear();
    Scene::MediaList.clear();
    Scene::TextureList.clear();
    Scene::AnimatorList.clear();
}

}  // namespace

// Layers are disposed before the list is cleared. The properties are disposed and set to null.
void Scene::FreeTileData() {
    for (SceneLayer& layer : Layers)
        layer.Dispose();
    Layers.clear();
    UnloadTileCollisions();
    if (Properties)
        Properties->Dispose();
    Properties = nullptr;
}

// Entities are marked removed here and freed by the collector when the
// script runtime goes.
void Scene::Dispose() {
    // Script threads run on everything freed below.
    ScriptManager::StopScriptThreads();
    DisposeViews();
    // This first pass frees every game-scope resource except images a material still shares.
    DisposeInScope(SCOPE_GAME);
    ReleaseStaticObject();
    DeleteObjects(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount);
    DeleteObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    // The combined object list is reset, since both lists it spans were just deleted.
    ObjectFirst = ObjectLast = nullptr;
    ObjectCount = 0;
    FreePriorityLists();
    FreeTileData();
    UnloadTilesets();
    FreeObjectLists();
    ScriptManager::Dispose();
    SourceFileMap::Dispose();
    Compiler::Dispose();
    // Materials went with their script objects and gave back the images they
    // shared with the list; only now can those images go too.
    DisposeInScope(SCOPE_GAME);
    // The lists are emptied last, after both dispose passes.
    DropResourceLists();
}
