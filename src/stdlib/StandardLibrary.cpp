/*
 * Sets up the script standard library and supplies the argument checks that natives share. Link
 * creates the RSDK namespace, then walks Classes in order. The first line of each name and scope
 * creates the class under its name's hash, later lines add their natives to it, and a line's
 * constant linker runs right after its natives. The getters test one argument's type; on a
 * mismatch they raise a runtime error naming the expected and actual types and return 0, 0.0 or
 * null. The object getters do that test while holding the global script lock.
 */
#include "Prelude.h"

#include "stdlib/StandardLibrary.h"

#include <cstring>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "script/ScriptManager.h"
#include "stdlib/AnimatorNatives.h"
#include "stdlib/ApplicationNatives.h"
#include "stdlib/ArrayNatives.h"
#include "stdlib/AudioNatives.h"
#include "stdlib/ControllerNatives.h"
#include "stdlib/DateNatives.h"
#include "stdlib/Draw3DNatives.h"
#include "stdlib/DrawNatives.h"
#include "stdlib/DrawStateNatives.h"
#include "stdlib/EaseNatives.h"
#include "stdlib/FileNatives.h"
#include "stdlib/GeometryNatives.h"
#include "stdlib/InputBindNatives.h"
#include "stdlib/InputNatives.h"
#include "stdlib/InstanceNatives.h"
#include "stdlib/JSONNatives.h"
#include "stdlib/MathNatives.h"
#include "stdlib/MatrixNatives.h"
#include "stdlib/ModelNatives.h"
#include "stdlib/NumberNatives.h"
#include "stdlib/PaletteNatives.h"
#include "stdlib/RuntimeNatives.h"
#include "stdlib/Scene3DNatives.h"
#include "stdlib/SceneCollisionNatives.h"
#include "stdlib/SceneControlNatives.h"
#include "stdlib/SceneLayerNatives.h"
#include "stdlib/SceneListNatives.h"
#include "stdlib/SceneScrollNatives.h"
#include "stdlib/ScriptConstants.h"
#include "stdlib/SettingsNatives.h"
#include "stdlib/SocketNatives.h"
#include "stdlib/SpriteNatives.h"
#include "stdlib/StreamNatives.h"
#include "stdlib/StringNatives.h"
#include "stdlib/TileCollisionNatives.h"
#include "stdlib/TileInfoNatives.h"
#include "stdlib/TilesetNatives.h"
#include "stdlib/VideoNatives.h"
#include "stdlib/ViewNatives.h"
#include "stdlib/XMLNatives.h"

namespace {

// ==== argument checks ==============================================================================

void ReportType(VMValue* args, int index, uint32_t threadID, const char* expected) {
    // The message counts arguments from 1, so index 0 is reported as argument 1. When
    // ThrowRuntimeError answers true, the thread is also made to return from the current native.
    VMThread* thread = &ScriptManager::Threads[threadID];
    if (thread->ThrowRuntimeError(false, "Expected argument %d to be of type %s instead of %s.", index + 1,
                                  expected, GetValueTypeString(args[index])))
        thread->ReturnFromNative();
}

// The object getters test the argument under the global script lock and
// release it exactly once on every path.
template <typename T>
T* GetObjectArgument(VMValue* args, int index, uint32_t threadID, uint32_t type) {
    // If the lock cannot be taken, null comes back without any error being raised.
    if (!ScriptManager::Lock())
        return nullptr;
    T* object = nullptr;
    // Only the exact object type passes. The object is cast to T on the basis that type and T
    // match, as each getter below pairs them.
    if (IsObjectType(args[index], type))
        object = (T*)AsObject(args[index]);
    else
        ReportType(args, index, threadID, GetObjectTypeString(type));
    // Runs after ReportType, so a type error is raised while the lock is still held.
    ScriptManager::Unlock();
    return object;
}

// Always answers false, so a count check can return its result directly. The format takes the
// expected count first, then the actual one.
bool ReportCount(const char* format, int expected, int argCount) {
    VMThread* thread = &ScriptManager::Threads[0];
    if (thread->ThrowRuntimeError(false, format, expected, argCount))
        thread->ReturnFromNative();
    return false;
}

// ==== registration =================================================================================

ObjClass* InitClass(const char* name) {
    // The class is keyed by the Murmur hash of its name, the same hash ClassFor uses to find it
    // again. The name itself is copied into a VM string.
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    return klass;
}

// Built the same way as a class: the hash for the key and a copied name.
ObjNamespace* InitNamespace(const char* name) {
    ObjNamespace* ns = NewNamespace(Murmur::EncryptString(name));
    ns->Name = CopyString(name);
    return ns;
}

// One native class in the library's order. Every class exists; one whose
// natives are not part of the engine yet has no list and stays empty. A
// class of several lines gathers the natives of all of them.
struct NativeClass {
    // Lines with equal Name and InRSDK describe one class.
    const char* Name;
    // Chooses the table: the RSDK namespace's fields when true, the global constants otherwise.
    bool InRSDK;
    // Called once during Link. When null, the class is left empty.
    NativeList (*Natives)();
    // Optional; it runs after this line's natives are defined.
    void (*LinkConstants)();
};

// Order matters. Draw, Input and Scene appear on several lines, and each merges into the class its
// first line created; Scene, for example, gathers SceneNativeList, then the collision, layer,
// scroll and tileset lists. Math and Matrix each appear once globally and once with InRSDK true,
// which makes two separate classes.
const NativeClass Classes[] = {
    {"Animator", false, AnimatorNativeList, nullptr},
    {"Application", false, ApplicationNativeList, ScriptConstants::LinkApplication},
    {"Audio", false, AudioNativeList, nullptr},
    {"Array", false, ArrayNativeList, nullptr},
    {"Controller", false, ControllerNativeList, ScriptConstants::LinkController},
    {"Date", false, DateNativeList, ScriptConstants::LinkDate},
    {"Device", false, DeviceNativeList, ScriptConstants::LinkDevice},
    {"Directory", false, DirectoryNativeList, nullptr},
    {"Display", false, DisplayNativeList, nullptr},
    {"Draw", false, DrawNativeList, ScriptConstants::LinkDraw},
    {"Draw", false, DrawStateNativeList, nullptr},
    {"Draw3D", false, Draw3DNativeList, nullptr},
    {"Ease", false, EaseNativeList, nullptr},
    {"File", false, FileNativeList, nullptr},
    {"Geometry", false, GeometryNativeList, ScriptConstants::LinkGeometry},
    {"HTTP", false, HTTPNativeList, nullptr},
    {"Image", false, ImageNativeList, nullptr},
    {"Input", false, InputNativeList, ScriptConstants::LinkInput},
    {"Input", false, InputBindNativeList, nullptr},
    {"Instance", false, InstanceNativeList, ScriptConstants::LinkInstance},
    {"JSON", false, JSONNativeList, nullptr},
    {"Math", false, MathNativeList, nullptr},
    {"Math", true, RSDKMathNativeList, nullptr},
    {"Matrix", false, MatrixNativeList, nullptr},
    {"Matrix", true, RSDKMatrixNativeList, nullptr},
    {"Model", false, ModelNativeList, nullptr},
    {"Music", false, MusicNativeList, nullptr},
    {"Number", false, NumberNativeList, nullptr},
    {"Object", false, ObjectNativeList, nullptr},
    {"Palette", false, PaletteNativeList, nullptr},
    {"Random", false, RandomNativeList, nullptr},
    {"Resources", false, ResourcesNativeList, ScriptConstants::LinkResources},
    {"Scene", false, SceneNativeList, ScriptConstants::LinkScene},
    {"Scene", false, SceneCollisionNativeList, nullptr},
    {"Scene", false, SceneLayerNativeList, nullptr},
    {"Scene", false, SceneScrollNativeList, nullptr},
    {"Scene", false, TilesetNativeList, nullptr},
    {"SceneList", false, SceneListNativeList, nullptr},
    {"Scene3D", false, Scene3DNativeList, ScriptConstants::LinkScene3D},
    {"Serializer", false, SerializerNativeList, nullptr},
    {"Settings", false, SettingsNativeList, nullptr},
    {"Shader", false, ShaderNativeList, nullptr},
    {"SocketClient", false, SocketClientNativeList, nullptr},
    {"Sound", false, SoundNativeList, nullptr},
    {"Sprite", false, SpriteNativeList, nullptr},
    {"Stream", false, StreamNativeList, ScriptConstants::LinkStream},
    {"String", false, StringNativeList, nullptr},
    {"Texture", false, TextureNativeList, nullptr},
    {"Touch", false, TouchNativeList, nullptr},
    {"TileCollision", false, TileCollisionNativeList, ScriptConstants::LinkTileCollision},
    {"TileInfo", false, TileInfoNativeList, nullptr},
    {"Thread", false, ThreadNativeList, nullptr},
    {"VertexBuffer", false, VertexBufferNativeList, nullptr},
    {"Video", false, VideoNativeList, nullptr},
    {"View", false, ViewNativeList, nullptr},
    {"Window", false, WindowNativeList, nullptr},
    {"XML", false, XMLNativeList, ScriptConstants::LinkGlobals},
};

// The class a line names, made by its first line.
ObjClass* ClassFor(const NativeClass& entry, HashMap<VMValue>* table) {
    // This is the same hash InitClass keys the class by, so the lookup below finds the class an
    // earlier line stored.
    uint32_t hash = Murmur::EncryptString(entry.Name);
    // Scans only the lines before this one, by address, so entry must be an element of Classes
    // itself.
    for (const NativeClass* before = Classes; before != &entry; before++) {
        // Both name and scope must match, so the RSDK Math line does not match the global one and
        // gets its own class.
        if (before->InRSDK == entry.InRSDK && strcmp(before->Name, entry.Name) == 0)
            return (ObjClass*)AsObject(table->Get(hash));
    }
    // With no earlier line, this one creates and stores the class.
    ObjClass* klass = InitClass(entry.Name);
    table->Put(klass->Hash, ObjectVal(klass));
    return klass;
}

void LinkClass(const NativeClass& entry, ObjNamespace* rsdk) {
    HashMap<VMValue>* table = entry.InRSDK ? rsdk->Fields : ScriptManager::Constants;
    ObjClass* klass = ClassFor(entry, table);
    // The class is created before this test, so a line without natives still leaves its class in
    // place.
    if (!entry.Natives)
        return;
    NativeList natives = entry.Natives();
    // Natives are defined in list order on the class this line resolved to.
    for (size_t i = 0; i < natives.Count; i++)
        ScriptManager::DefineNative(klass, natives.Entries[i].Name, natives.Entries[i].Function);
}

}  // namespace

// The RSDK namespace holds the second Math and Matrix classes; the global
// names belong to the first ones.
void StandardLibrary::Link() {
    // The namespace is made and stored before the loop, since RSDK lines put their classes into
    // its fields.
    ObjNamespace* rsdk = InitNamespace("RSDK");
    ScriptManager::Constants->Put(rsdk->Hash, ObjectVal(rsdk));
    ScriptManager::AllNamespaces.push_back(rsdk);

    // Each line's constants are linked right after its natives, so Scene's LinkScene runs before
    // the collision, layer, scroll and tileset lines add theirs.
    for (const NativeClass& entry : Classes) {
        LinkClass(entry, rsdk);
        if (entry.LinkConstants)
            entry.LinkConstants();
    }
}

// ==== getters ======================================================================================

int StandardLibrary::GetInteger(VMValue* args, int index, uint32_t threadID) {
    // Accepts any integer-like value; anything else raises a type error and returns 0.
    if (IsIntegerLike(args[index]))
        return AsIntegerLike(args[index]);
    ReportType(args, index, threadID, GetTypeString(VAL_INTEGER));
    return 0;
}

// Integers are accepted too and converted, so 3 becomes 3.0f. Only other kinds raise the error and
// return 0.0f.
float StandardLibrary::GetDecimal(VMValue* args, int index, uint32_t threadID) {
    VMValue value = args[index];
    if (IsDecimalLike(value))
        return AsDecimalLike(value);
    if (IsIntegerLike(value))
        return (float)AsIntegerLike(value);
    ReportType(args, index, threadID, GetTypeString(VAL_DECIMAL));
    return 0.0f;
}

char* StandardLibrary::GetString(VMValue* args, int index, uint32_t threadID) {
    // Gives the string's character buffer, or null after a type error or when the lock cannot be
    // taken.
    ObjString* string = GetObjectArgument<ObjString>(args, index, threadID, OBJ_STRING);
    return string ? string->Chars : nullptr;
}

ObjString* StandardLibrary::GetVMString(VMValue* args, int index, uint32_t threadID) {
    // Unlike GetString, this hands back the string object itself.
    return GetObjectArgument<ObjString>(args, index, threadID, OBJ_STRING);
}

ObjArray* StandardLibrary::GetArray(VMValue* args, int index, uint32_t threadID) {
    return GetObjectArgument<ObjArray>(args, index, threadID, OBJ_ARRAY);
}

ObjMap* StandardLibrary::GetMap(VMValue* args, int index, uint32_t threadID) {
    return GetObjectArgument<ObjMap>(args, index, threadID, OBJ_MAP);
}

ObjInstance* StandardLibrary::GetInstance(VMValue* args, int index, uint32_t threadID) {
    return GetObjectArgument<ObjInstance>(args, index, threadID, OBJ_INSTANCE);
}

ObjFunction* StandardLibrary::GetFunction(VMValue* args, int index, uint32_t threadID) {
    return GetObjectArgument<ObjFunction>(args, index, threadID, OBJ_FUNCTION);
}

ObjStream* StandardLibrary::GetStream(VMValue* args, int index, uint32_t threadID) {
    return GetObjectArgument<ObjStream>(args, index, threadID, OBJ_STREAM);
}

// ==== counts =======================================================================================

bool StandardLibrary::CheckArgCount(int argCount, int expected) {
    // Only the exact count passes. With 2 expected and 3 given, it reports "Expected 2 arguments
    // but got 3." and answers false.
    if (argCount == expected)
        return true;
    return ReportCount("Expected %d arguments but got %d.", expected, argCount);
}

// Extra arguments pass. With 2 expected and 1 given, it reports "Expected at least 2 arguments but
// got 1.".
bool StandardLibrary::CheckAtLeastArgCount(int argCount, int expected) {
    if (argCount >= expected)
        return true;
    return ReportCount("Expected at least %d arguments but got %d.", expected, argCount);
}
