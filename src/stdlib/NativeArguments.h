// What every native of the standard library shares: its argument-count
// checks, the argument getters, error reports on the calling thread and the
// making of string results.
//
// A native checks its count before it reads anything and returns null at once
// when the count is wrong. A getter that meets the wrong type reports it and
// yields its fallback (0, 0.0 or null); a native given a null object or text
// returns null there. Reports never unwind.
#ifndef QUERN_STDLIB_NATIVE_ARGUMENTS_H
#define QUERN_STDLIB_NATIVE_ARGUMENTS_H

#include "Prelude.h"

#include <cstddef>

#include "script/StandardLibrary.h"
#include "script/Types.h"

class Animator;
class Entity;
class GameTexture;
class IModel;
class ISound;
class ISprite;
class Image;

namespace LOCAL {

// ---- counts (reported on the calling thread) -----------------------------------------
// Whether argCount is exactly expected; reports "Expected %d arguments but got %d." if not.
bool CheckArgCount(int argCount, int expected, uint32_t threadID);
// Whether argCount reaches minimum; reports "Expected at least %d arguments but got %d." if not.
bool CheckAtLeastArgCount(int argCount, int minimum, uint32_t threadID);

// ---- reports ---------------------------------------------------------------------------
// Reports a script error on the calling thread, never fatal.
void Report(uint32_t threadID, const char* format, ...) QUERN_PRINTF(2, 3);
// Reports "Expected argument %d to be of type %s instead of %s." for args[index].
void ReportType(VMValue* args, int index, uint32_t threadID, const char* wanted);

// ---- getters (index counts from 0) --------------------------------------------------------
inline int GetInteger(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetInteger(args, index, threadID);
}
inline float GetDecimal(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetDecimal(args, index, threadID);
}
inline char* GetString(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetString(args, index, threadID);
}
inline ObjString* GetVMString(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetVMString(args, index, threadID);
}
inline ObjArray* GetArray(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetArray(args, index, threadID);
}
inline ObjMap* GetMap(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetMap(args, index, threadID);
}
inline ObjFunction* GetFunction(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetFunction(args, index, threadID);
}
inline ObjStream* GetStream(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetStream(args, index, threadID);
}
inline ObjInstance* GetInstance(VMValue* args, int index, uint32_t threadID) {
    return StandardLibrary::GetInstance(args, index, threadID);
}
ObjBoundMethod* GetBoundMethod(VMValue* args, int index, uint32_t threadID);

// ---- resource handles ------------------------------------------------------------------------
// Each reads an integer handle into one of the scene's lists. A handle outside
// the list reports "<Kind> index "%d" outside bounds of list." and yields
// null; an empty slot yields null silently.
ISprite* GetSprite(VMValue* args, int index, uint32_t threadID);
// The same for a handle already read.
ISprite* GetSpriteIndex(int handle, uint32_t threadID);
Image* GetImage(VMValue* args, int index, uint32_t threadID);
ISound* GetSound(VMValue* args, int index, uint32_t threadID);
ISound* GetMusic(VMValue* args, int index, uint32_t threadID);
IModel* GetModel(VMValue* args, int index, uint32_t threadID);
// The media record of a video entry.
void* GetVideo(VMValue* args, int index, uint32_t threadID);
GameTexture* GetTexture(VMValue* args, int index, uint32_t threadID);
Animator* GetAnimator(VMValue* args, int index, uint32_t threadID);
// The same for a handle already read.
Animator* GetAnimatorIndex(int handle, uint32_t threadID);

// Whether value lies in lower..upper; reports "<what> %d out of range. (%d - %d)"
// when not, what being the start of the message ("Palette index").
bool CheckRange(int value, int lower, int upper, const char* what, uint32_t threadID);

// Scene state belongs to the main thread: a native that changes it, called
// from a script thread, reports "%s cannot be called from a script thread."
// with its script name and answers false.
bool OnMainThread(uint32_t threadID, const char* name);

// ---- natives of no argument ---------------------------------------------------------------
// Family helpers (see FamilyNative below) for natives that take nothing and
// read one value or run one action. A stray argument is reported by the
// count check, and the native then answers null.
VMValue NoArgumentConstant(int argCount, VMValue* args, uint32_t threadID, int value);
VMValue NoArgumentInteger(int argCount, VMValue* args, uint32_t threadID, const int* variable);
// A new string holding a copy of the text.
VMValue NoArgumentText(int argCount, VMValue* args, uint32_t threadID, const char* text);
// 1 when the query holds, else 0.
VMValue NoArgumentFlag(int argCount, VMValue* args, uint32_t threadID, bool (*query)());
// Answers null.
VMValue NoArgumentAction(int argCount, VMValue* args, uint32_t threadID, void (*action)());

// ---- results --------------------------------------------------------------------------------
// A new string holding a copy of the text (or of length bytes of it); null
// for null text or when the script lock cannot be taken.
VMValue ReturnString(const char* text);
VMValue ReturnString(const char* text, size_t length);
// The script instance that drives the entity, or null.
VMValue EntityValue(Entity* entity);

// Enters a key of length bytes (no NUL among them) into a map as scripts
// do: filed under the Murmur hash of its text, a present key keeping its
// place and taking the new value.
void PutMapValue(ObjMap* map, const char* key, size_t length, VMValue value);
// Enters the key with a null value unless it is already present.
void PutMapKey(ObjMap* map, const char* key, size_t length);

}  // namespace LOCAL

// One native as the library registers it: its script name and function.
struct NativeEntry {
    const char* Name;
    NativeFn Function;
};

// The natives of one class, in the order they are defined.
struct NativeList {
    const NativeEntry* Entries;
    size_t Count;
};

// A native of a family whose members differ only in the field or function
// they reach. The family's helper does the argument reading once and takes
// that field or function as its last argument; each member is then one row
// of its class's table: {"GetLayerWidth", FamilyNative<GetLayerInteger<TileLayer>, &TileLayer::Width>}.
// The target takes the type of the helper's last parameter, which picks
// the overload of an overloaded function named as the target.
template <typename Helper>
struct FamilyTarget;
template <typename T>
struct FamilyTarget<VMValue (*)(int, VMValue*, uint32_t, T)> {
    using Type = T;
};

template <auto Helper, typename FamilyTarget<decltype(Helper)>::Type Target>
VMValue FamilyNative(int argCount, VMValue* args, uint32_t threadID) {
    return Helper(argCount, args, threadID, Target);
}

// A family member whose target is a field of a component's state struct.
// Such a field cannot be a template argument, so the row names a function
// that reaches it instead:
// {"GetDebugMode", StateFamilyNative<LOCAL::NoArgumentInteger, DebugModeField>}
// with int* DebugModeField() { return &Scene::DebugMode; }.
template <auto Helper, auto Reach>
VMValue StateFamilyNative(int argCount, VMValue* args, uint32_t threadID) {
    return Helper(argCount, args, threadID, Reach());
}

template <size_t N>
inline NativeList MakeNativeList(const NativeEntry (&entries)[N]) {
    return NativeList{entries, N};
}

#endif
