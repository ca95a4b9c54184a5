/*
 * Turns script arguments into scene-list lookups, resource loads and whole-file reads. Categories
 * and entries arrive either as integers, passed on unchanged, or as names resolved through
 * SceneInfo; CategoryArgument, EntryArgument and EntryArguments fold every failure into NOT_FOUND,
 * so each native checks one EntryPosition. The loaders forward a name and an unload scope to the
 * Scene load functions and refuse to run off the main thread. The two NativeEntry tables map
 * script method names to these functions and are handed out by SceneListNativeList and
 * ResourcesNativeList.
 */
#include "Prelude.h"

#include "stdlib/SceneListNatives.h"

#include <string>

#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/math/Math.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

// The shared not-found sentinel. Integer arguments pass through unchecked, so a script integer of
// -2 cannot be told apart from a failed lookup, while -1 or other negatives travel on to
// SceneInfo.
enum { NOT_FOUND = -2 };

// A category given as a plain integer index or as a name; NOT_FOUND for an
// unknown name or a bad argument (already reported).
int CategoryArgument(VMValue* args, int index, uint32_t threadID) {
    // An integer is returned without any range check; whatever indexes with it relies on
    // SceneInfo's validity checks. A name goes through GetCategoryID, and its negative result
    // becomes NOT_FOUND.
    if (IsInteger(args[index]))
        return AsInteger(args[index]);
    char* name = LOCAL::GetString(args, index, threadID);
    if (!name)
        return NOT_FOUND;
    int category = SceneInfo::GetCategoryID(name);
    return category < 0 ? NOT_FOUND : category;
}

// An entry of the category given as a plain integer index or as a name.
int EntryArgument(int category, VMValue* args, int index, uint32_t threadID) {
    // A name lookup needs a valid category, because the category may have arrived as an unchecked
    // integer; an integer entry, like an integer category, is returned as given.
    if (IsInteger(args[index]))
        return AsInteger(args[index]);
    char* name = LOCAL::GetString(args, index, threadID);
    if (!name || !SceneInfo::IsCategoryValid(category))
        return NOT_FOUND;
    int entry = SceneInfo::GetEntryID(category, name);
    return entry < 0 ? NOT_FOUND : entry;
}

// Both halves start as NOT_FOUND, so a position whose entry was never looked up still reads as not
// found.
struct EntryPosition {
    int Category = NOT_FOUND;
    int Entry = NOT_FOUND;
    bool Found() const { return Category != NOT_FOUND && Entry != NOT_FOUND; }
};

// The entry argument is read only after the category resolved, so a bad category gives one report
// and no second one for argument 1.
EntryPosition EntryArguments(VMValue* args, uint32_t threadID) {
    EntryPosition position;
    position.Category = CategoryArgument(args, 0, threadID);
    if (position.Category != NOT_FOUND)
        position.Entry = EntryArgument(position.Category, args, 1, threadID);
    return position;
}

// (category, entry), each by index or by name: the entry's file name, or null when either failed
// to resolve.
VMValue SceneList_Get(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    EntryPosition at = EntryArguments(args, threadID);
    if (!at.Found())
        return NullVal();
    return LOCAL::ReturnString(SceneInfo::GetFilename(at.Category, at.Entry).c_str());
}

// Names only: both arguments must be strings, and the second is not read once the first fails. The
// lookup's result is returned as is, negative values included.
VMValue SceneList_GetEntryID(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* category = LOCAL::GetString(args, 0, threadID);
    char* entry = category ? LOCAL::GetString(args, 1, threadID) : nullptr;
    if (!entry)
        return NullVal();
    return IntegerVal(SceneInfo::GetEntryID(category, entry));
}

VMValue SceneList_GetCategoryID(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* category = LOCAL::GetString(args, 0, threadID);
    return category ? IntegerVal(SceneInfo::GetCategoryID(category)) : NullVal();
}

VMValue SceneList_GetEntryName(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // The category may be an index or a name, but the entry only an integer; IsEntryValid is the
    // only guard for both, NOT_FOUND included.
    int category = CategoryArgument(args, 0, threadID);
    int entry = LOCAL::GetInteger(args, 1, threadID);
    if (!SceneInfo::IsEntryValid(category, entry))
        return NullVal();
    return LOCAL::ReturnString(SceneInfo::GetName(category, entry).c_str());
}

VMValue SceneList_GetCategoryName(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // Here the category is an integer only, and its validity check comes before the index into
    // Categories.
    int category = LOCAL::GetInteger(args, 0, threadID);
    if (!SceneInfo::IsCategoryValid(category))
        return NullVal();
    return LOCAL::ReturnString(SceneInfo::Categories[(size_t)category].Name);
}

// (category, entry, property name): the value as a string, or null unless all three resolve. The
// name is read even when the position failed, so both can be reported.
VMValue SceneList_GetEntryProperty(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    EntryPosition at = EntryArguments(args, threadID);
    char* name = LOCAL::GetString(args, 2, threadID);
    if (!at.Found() || !name)
        return NullVal();
    return LOCAL::ReturnString(SceneInfo::GetEntryProperty(at.Category, at.Entry, name));
}

// Answers 1 or 0 even for an unknown category or entry; null comes back only when the property
// name is not a string.
VMValue SceneList_HasEntryProperty(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    EntryPosition at = EntryArguments(args, threadID);
    char* name = LOCAL::GetString(args, 2, threadID);
    if (!name)
        return NullVal();
    return IntegerVal(at.Found() && SceneInfo::HasEntryProperty(at.Category, at.Entry, name) ? 1 : 0);
}

VMValue SceneList_GetCategoryProperty(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int category = CategoryArgument(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (category == NOT_FOUND || !name)
        return NullVal();
    return LOCAL::ReturnString(SceneInfo::GetCategoryProperty(category, name));
}

// As with HasEntryProperty, an unknown category gives 0 and a non-string name gives null.
VMValue SceneList_HasCategoryProperty(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int category = CategoryArgument(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NullVal();
    return IntegerVal(category != NOT_FOUND && SceneInfo::HasCategoryProperty(category, name) ? 1 : 0);
}

VMValue SceneList_GetCategoryCount(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal((int)SceneInfo::Categories.size());
}

// With no arguments, the total across every category; with one, an unknown or invalid category
// gives 0 rather than null. Counts above one are not checked.
VMValue SceneList_GetSceneCount(int argCount, VMValue* args, uint32_t threadID) {
    if (argCount == 0)
        return IntegerVal(SceneInfo::NumTotalScenes);
    int category = CategoryArgument(args, 0, threadID);
    if (!SceneInfo::IsCategoryValid(category))
        return IntegerVal(0);
    return IntegerVal((int)SceneInfo::Categories[(size_t)category].Entries.size());
}

// ---- Resources ------------------------------------------------------------------------------------

typedef int (*LoadFunction)(const char* name, int unloadPolicy);

// Shared body of the single-name loaders, bound to each one's Scene loader through FamilyNative.
// Both arguments are read before the main-thread check, so type errors are reported first; the
// loader's integer result is returned unchanged. With the linked constants the scope is
// SCOPE_SCENE (0) or SCOPE_GAME (1).
VMValue Load(int argCount, VMValue* args, uint32_t threadID, LoadFunction load) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    int scope = LOCAL::GetInteger(args, 1, threadID);
    if (!name || !LOCAL::OnMainThread(threadID, "Resources loaders"))
        return NullVal();
    return IntegerVal(load(name, scope));
}

// (name, size, scope): the size is a decimal converted by Math::ToInt32; otherwise the same path
// as Load.
VMValue Resources_LoadFont(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    int size = Math::ToInt32(LOCAL::GetDecimal(args, 1, threadID));
    int scope = LOCAL::GetInteger(args, 2, threadID);
    if (!name || !LOCAL::OnMainThread(threadID, "Resources.LoadFont"))
        return NullVal();
    return IntegerVal(Scene::LoadFontResource(name, size, scope));
}

// 1 when the resource exists, 0 when not, null for a non-string path; it has no main-thread check.
VMValue Resources_FileExists(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    return path ? IntegerVal(ResourceManager::ResourceExists(path) ? 1 : 0) : NullVal();
}

// The bytes as they are; a file too long for a script string is refused.
VMValue Resources_ReadAllText(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    ResourceStream* stream = path ? ResourceStream::New(path) : nullptr;
    if (!stream)
        return NullVal();
    VMValue result = NullVal();
    // A script string is allocated only while the script lock is held; without the lock, or when
    // CheckStringLength refuses the size, the result stays null.
    ScriptLock lock;
    size_t length = stream->Length();
    if (lock.Held() && ScriptManager::Threads[threadID].CheckStringLength(length)) {
        ObjString* text = AllocString((uint32_t)length);
        // The length becomes the count of bytes actually read, so a short read gives a string of
        // just those bytes, terminated right after them.
        text->Length = (uint32_t)stream->ReadBytes(text->Chars, length);
        text->Chars[text->Length] = '\0';
        result = ObjectVal((Obj*)text);
    }
    // Reached on every path once the stream opened, so the stream is closed whether or not a
    // string was made.
    stream->Close();
    return result;
}

// Script method names of the SceneList class, each mapped to one function above.
const NativeEntry SceneListNatives[] = {
    {"Get", SceneList_Get},
    {"GetEntryID", SceneList_GetEntryID},
    {"GetCategoryID", SceneList_GetCategoryID},
    {"GetEntryName", SceneList_GetEntryName},
    {"GetCategoryName", SceneList_GetCategoryName},
    {"GetEntryProperty", SceneList_GetEntryProperty},
    {"GetCategoryProperty", SceneList_GetCategoryProperty},
    {"HasEntryProperty", SceneList_HasEntryProperty},
    {"HasCategoryProperty", SceneList_HasCategoryProperty},
    {"GetCategoryCount", SceneList_GetCategoryCount},
    {"GetSceneCount", SceneList_GetSceneCount},
};

// The loaders other than LoadFont share Load, each FamilyNative instance fixing which Scene loader
// it calls.
const NativeEntry ResourcesNatives[] = {
    {"LoadSprite", FamilyNative<Load, Scene::LoadSpriteResource>},
    {"LoadImage", FamilyNative<Load, Scene::LoadImageResource>},
    {"LoadFont", Resources_LoadFont},
    {"LoadModel", FamilyNative<Load, Scene::LoadModelResource>},
    {"LoadMusic", FamilyNative<Load, Scene::LoadMusicResource>},
    {"LoadSound", FamilyNative<Load, Scene::LoadSoundResource>},
    {"LoadVideo", FamilyNative<Load, Scene::LoadVideoResource>},
    {"FileExists", Resources_FileExists},
    {"ReadAllText", Resources_ReadAllText},
};

}  // namespace

NativeList SceneListNativeList() {
    return MakeNativeList(SceneListNatives);
}

NativeList ResourcesNativeList() {
    return MakeNativeList(ResourcesNatives);
}
