/*
 * Registers the script standard library. Link creates the RSDK namespace, publishes it among the
 * global constants, then walks the Classes table in order. For each line, ClassFor either creates
 * the class under its name's hash or finds the one an earlier line with the same name and scope
 * made. LinkClass then defines that line's natives on it, and the line's constant linker, if any,
 * runs next. Since the whole table is read once, a class's natives come from every line that names
 * it.
 */
#include "Prelude.h"

#include "script/StandardLibrary.h"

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

// ==== registration =================================================================================

ObjClass* InitClass(const char* name) {
    // The key is the Murmur hash of the name, which ClassFor recomputes to look the class up. The
    // name is kept as a copied VM string.
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    return klass;
}

// Same pattern as InitClass, for a namespace.
ObjNamespace* InitNamespace(const char* name) {
    ObjNamespace* ns = NewNamespace(Murmur::EncryptString(name));
    ns->Name = CopyString(name);
    return ns;
}

// One native class in the library's order. Every class exists; one whose
// natives are not part of the engine yet has no list and stays empty. A
// class of several lines gathers the natives of all of them.
struct NativeClass {
    const char* Name;
    // When true, the class goes into the RSDK namespace instead of the global constants.
    bool InRSDK;
    // May be null; the class is still created, just left empty.
    NativeList (*Natives)();
    void (*LinkConstants)();
};

// Repeated names merge into the class of their first line, so Draw takes DrawNativeList, then
// DrawStateNativeList. Math and Matrix also have RSDK lines, which become separate classes in the
// namespace.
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
    // Recomputed rather than read from a class, because for a later line the class is fetched from
    // the table by this hash.
    uint32_t hash = Murmur::EncryptString(entry.Name);
    // Compares addresses to stop at the current line, which requires entry to come from Classes.
    for (const NativeClass* before = Classes; before != &entry; before++) {
        // Matching scope as well keeps the global Math and the RSDK Math apart.
        if (before->InRSDK == entry.InRSDK && strcmp(before->Name, entry.Name) == 0)
            return (ObjClass*)AsObject(table->Get(hash));
    }
    ObjClass* klass = InitClass(entry.Name);
    table->Put(klass->Hash, ObjectVal(klass));
    return klass;
}

void LinkClass(const NativeClass& entry, ObjNamespace* rsdk) {
    // The table is picked before ClassFor, so lookup and insertion both use the same one.
    HashMap<VMValue>* table = entry.InRSDK ? rsdk->Fields : ScriptManager::Constants;
    ObjClass* klass = ClassFor(entry, table);
    // Without a list, the class stays empty.
    if (!entry.Natives)
        return;
    NativeList natives = entry.Natives();
    for (size_t i = 0; i < natives.Count; i++)
        ScriptManager::DefineNative(klass, natives.Entries[i].Name, natives.Entries[i].Function);
}

}  // namespace

// The RSDK namespace holds the second Math and Matrix classes; the global
// names belong to the first ones.
void StandardLibrary::Link() {
    // Created first, because RSDK lines store their classes in its fields during the loop.
    ObjNamespace* rsdk = InitNamespace("RSDK");
    ScriptManager::Constants->Put(rsdk->Hash, ObjectVal(rsdk));
    // Also listed in AllNamespaces, besides its entry in the constants.
    ScriptManager::AllNamespaces.push_back(rsdk);

    // Table order is registration order: Input's LinkInput runs after InputNativeList's natives
    // and before the InputBind line adds its own.
    for (const NativeClass& entry : Classes) {
        LinkClass(entry, rsdk);
        if (entry.LinkConstants)
            entry.LinkConstants();
    }
}
