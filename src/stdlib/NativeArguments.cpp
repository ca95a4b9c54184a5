/*
 * Implements the argument-count and range checks, error reports, argument getters, resource-handle
 * lookups and string and map results that the natives share. Every check reports on the calling
 * thread and returns false, so the native can return null at once. Resource getters read an
 * integer handle and bounds-check it against a scene list through GetSlot. They then take the
 * matching member of the ResourceType entry, except textures and animators, whose lists hold the
 * object itself. String results are copied into new VM strings under the script manager's lock,
 * and map keys are filed by their Murmur hash.
 */
#include "Prelude.h"

#include "stdlib/NativeArguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/hash/Murmur.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace LOCAL {

bool CheckArgCount(int argCount, int expected, uint32_t threadID) {
    if (argCount == expected)
        return true;
    Report(threadID, "Expected %d arguments but got %d.", expected, argCount);
    return false;
}

bool CheckAtLeastArgCount(int argCount, int minimum, uint32_t threadID) {
    if (argCount >= minimum)
        return true;
    Report(threadID, "Expected at least %d arguments but got %d.", minimum, argCount);
    return false;
}

void Report(uint32_t threadID, const char* format, ...) {
    // vsnprintf cuts the text to RUNTIME_MESSAGE_MAX - 1 characters.
    char message[RUNTIME_MESSAGE_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text is passed through "%s" so that a '%' inside it, for example one from a
    // script string argument, is not expanded a second time.
    ScriptManager::Threads[threadID].ThrowRuntimeError(false, "%s", message);
}

void ReportType(VMValue* args, int index, uint32_t threadID, const char* wanted) {
    // Arguments are counted from 1 in the message, so args[0] is reported as argument 1.
    Report(threadID, "Expected argument %d to be of type %s instead of %s.", index + 1, wanted,
           GetValueTypeString(args[index]));
}

ObjBoundMethod* GetBoundMethod(VMValue* args, int index, uint32_t threadID) {
    // The argument is read under the script lock; when the lock cannot be taken the result is null
    // with no report.
    ScriptLock lock;
    if (!lock.Held())
        return nullptr;
    if (IsBoundMethod(args[index]))
        return (ObjBoundMethod*)AsObject(args[index]);
    ReportType(args, index, threadID, GetObjectTypeString(OBJ_BOUND_METHOD));
    return nullptr;
}

namespace {

// The slot of a list at handle, or null after the bounds report of kind.
template <typename T>
T* GetSlot(const std::vector<T*>& list, int handle, const char* kind, uint32_t threadID) {
    // The negative test comes first, so the size_t cast is reached only for handles of 0 or more,
    // and -1 cannot wrap to a huge index.
    if (handle < 0 || (size_t)handle >= list.size()) {
        Report(threadID, "%s index \"%d\" outside bounds of list.", kind, handle);
        return nullptr;
    }
    return list[(size_t)handle];
}

void* GetResource(const std::vector<ResourceType*>& list, VMValue* args, int index, const char* kind,
                  uint32_t threadID) {
    ResourceType* entry = GetSlot(list, GetInteger(args, index, threadID), kind, threadID);
    // A handle in range whose slot is empty gives null without a report.
    return entry ? entry->AsPointer : nullptr;
}

}  // namespace

ISprite* GetSpriteIndex(int handle, uint32_t threadID) {
    ResourceType* entry = GetSlot(Scene::SpriteList, handle, "Sprite", threadID);
    return entry ? entry->AsSprite : nullptr;
}

ISprite* GetSprite(VMValue* args, int index, uint32_t threadID) {
    return GetSpriteIndex(GetInteger(args, index, threadID), threadID);
}

Image* GetImage(VMValue* args, int index, uint32_t threadID) {
    return (Image*)GetResource(Scene::ImageList, args, index, "Image", threadID);
}

ISound* GetSound(VMValue* args, int index, uint32_t threadID) {
    return (ISound*)GetResource(Scene::SoundList, args, index, "Sound", threadID);
}

ISound* GetMusic(VMValue* args, int index, uint32_t threadID) {
    return (ISound*)GetResource(Scene::MusicList, args, index, "Music", threadID);
}

IModel* GetModel(VMValue* args, int index, uint32_t threadID) {
    return (IModel*)GetResource(Scene::ModelList, args, index, "Model", threadID);
}

void* GetVideo(VMValue* args, int index, uint32_t threadID) {
    return GetResource(Scene::MediaList, args, index, "Video", threadID);
}

GameTexture* GetTexture(VMValue* args, int index, uint32_t threadID) {
    // TextureList holds GameTexture pointers directly, so the slot itself is the result.
    return GetSlot(Scene::TextureList, GetInteger(args, index, threadID), "Texture", threadID);
}

Animator* GetAnimatorIndex(int handle, uint32_t threadID) {
    return GetSlot(Scene::AnimatorList, handle, "Animator", threadID);
}

Animator* GetAnimator(VMValue* args, int index, uint32_t threadID) {
    return GetAnimatorIndex(GetInteger(args, index, threadID), threadID);
}

// Both ends are inclusive: CheckRange(256, 0, 255, "Palette index", t) reports "Palette index 256
// out of range. (0 - 255)".
bool CheckRange(int value, int lower, int upper, const char* what, uint32_t threadID) {
    if (value >= lower && value <= upper)
        return true;
    Report(threadID, "%s %d out of range. (%d - %d)", what, value, lower, upper);
    return false;
}

bool OnMainThread(uint32_t threadID, const char* name) {
    // Thread 0 is taken as the main thread.
    if (threadID == 0)
        return true;
    Report(threadID, "%s cannot be called from a script thread.", name);
    return false;
}

VMValue NoArgumentConstant(int argCount, VMValue*, uint32_t threadID, int value) {
    return CheckArgCount(argCount, 0, threadID) ? IntegerVal(value) : NullVal();
}

VMValue NoArgumentText(int argCount, VMValue*, uint32_t threadID, const char* text) {
    return CheckArgCount(argCount, 0, threadID) ? ReturnString(text) : NullVal();
}

// The variable is read at each call, so the native returns its current value.
VMValue NoArgumentInteger(int argCount, VMValue*, uint32_t threadID, const int* variable) {
    return CheckArgCount(argCount, 0, threadID) ? IntegerVal(*variable) : NullVal();
}

VMValue NoArgumentFlag(int argCount, VMValue*, uint32_t threadID, bool (*query)()) {
    return CheckArgCount(argCount, 0, threadID) ? IntegerVal(query() ? 1 : 0) : NullVal();
}

VMValue NoArgumentAction(int argCount, VMValue*, uint32_t threadID, void (*action)()) {
    if (CheckArgCount(argCount, 0, threadID))
        action();
    return NullVal();
}

VMValue EntityValue(Entity* entity) {
    // A null entity, or one with no Instance, gives null. The entity is cast to ScriptEntity as it
    // stands.
    ObjInstance* instance = entity ? static_cast<ScriptEntity*>(entity)->Instance : nullptr;
    return instance ? ObjectVal((Obj*)instance) : NullVal();
}

VMValue ReturnString(const char* text) {
    return text ? ReturnString(text, strlen(text)) : NullVal();
}

VMValue ReturnString(const char* text, size_t length) {
    // Natives that can meet such texts report it on their thread first.
    if (length > STRING_LENGTH_MAX) {
        Log::Print(LOG_ERROR, STRING_LENGTH_MESSAGE, (int)STRING_LENGTH_MAX);
        return NullVal();
    }
    // A failed lock returns null. The copy is made while the lock is held, and the lock is
    // released before returning.
    if (!text || !ScriptManager::Lock())
        return NullVal();
    VMValue result = ObjectVal(CopyString(text, (uint32_t)length));
    ScriptManager::Unlock();
    return result;
}

void PutMapValue(ObjMap* map, const char* key, size_t length, VMValue value) {
    // The value goes in first. The key text is stored only for a new hash, so a present key keeps
    // its original text. strnlen stops the stored key at the first NUL within length.
    uint32_t hash = Murmur::EncryptData(key, (uint32_t)length);
    map->Values->Put(hash, value);
    if (!map->Keys->Exists(hash))
        PutNewMapKey(map->Keys, hash, HashMap<char*>::MixKey(hash), key, strnlen(key, length));
}

void PutMapKey(ObjMap* map, const char* key, size_t length) {
    // Only an absent key receives null, so an existing value is never overwritten.
    if (!map->Keys->Exists(Murmur::EncryptData(key, (uint32_t)length)))
        PutMapValue(map, key, length, NullVal());
}

}  // namespace LOCAL
