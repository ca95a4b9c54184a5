/*
 * Sets up the method classes behind arrays, maps, functions, strings and materials. Each class is
 * made by its Init and is kept as a collector root through ScriptManager::ClassImplList. The
 * iteration natives work in pairs: iterate turns a cursor into the next one, with null meaning
 * both start and end, and iteratorValue reads the element that a cursor names. For arrays the
 * cursor is an index; for maps it is a key hash. A material object reaches its renderer Material
 * through EngineMaterial, and a constant table maps each field's name hash to the name, a color
 * component or a texture slot. MaterialImpl::Init needs ScriptManager::Globals to exist, and it
 * fills the hashes that the table points at.
 */
#include "Prelude.h"

#include "script/MethodClasses.h"

#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "media/Material.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "script/StandardLibrary.h"

ObjClass* ArrayImpl::Class = nullptr;
ObjClass* MapImpl::Class = nullptr;
ObjClass* FunctionImpl::Class = nullptr;
ObjClass* StringImpl::Class = nullptr;
ObjClass* MaterialImpl::Class = nullptr;

uint32_t MaterialImpl::Hash_Name = 0;
uint32_t MaterialImpl::Hash_DiffuseRed = 0;
uint32_t MaterialImpl::Hash_DiffuseGreen = 0;
uint32_t MaterialImpl::Hash_DiffuseBlue = 0;
uint32_t MaterialImpl::Hash_DiffuseAlpha = 0;
uint32_t MaterialImpl::Hash_DiffuseTexture = 0;
uint32_t MaterialImpl::Hash_SpecularRed = 0;
uint32_t MaterialImpl::Hash_SpecularGreen = 0;
uint32_t MaterialImpl::Hash_SpecularBlue = 0;
uint32_t MaterialImpl::Hash_SpecularAlpha = 0;
uint32_t MaterialImpl::Hash_SpecularTexture = 0;
uint32_t MaterialImpl::Hash_AmbientRed = 0;
uint32_t MaterialImpl::Hash_AmbientGreen = 0;
uint32_t MaterialImpl::Hash_AmbientBlue = 0;
uint32_t MaterialImpl::Hash_AmbientAlpha = 0;
uint32_t MaterialImpl::Hash_AmbientTexture = 0;

namespace {

// A named method class, listed among the collector's roots.
ObjClass* MakeImplClass(const char* name) {
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    // The listing makes GrayRoots gray the class and, through it, its Name. The sweep never frees
    // a class, but Name is a string, which is a released kind, so it would be freed while the
    // class still points at it.
    ScriptManager::ClassImplList.push_back(klass);
    return klass;
}

// The method natives go on after a wrong count, as every native does, but
// never read an argument they were not given: the stack above the last
// argument holds stale values.
bool HasArguments(int argCount, int expected) {
    // Reports a wrong count but still accepts extra arguments. With expected 2, a count of 3 gives
    // true, and a count of 1 gives false, so the native returns null.
    StandardLibrary::CheckArgCount(argCount, expected);
    return argCount >= expected;
}

// The thread the native was called on, used to raise its runtime errors.
VMThread* ThreadOf(uint32_t threadID) {
    return &ScriptManager::Threads[threadID];
}

}  // namespace

// ==== arrays =======================================================================================

void ArrayImpl::Init() {
    Class = MakeImplClass("$$ArrayImpl");
    ScriptManager::DefineNative(Class, "iterate", VM_Iterate);
    ScriptManager::DefineNative(Class, "iteratorValue", VM_IteratorValue);
}

// args[0] is the array and args[1] is the cursor. For an array of length 3, a null cursor gives 0,
// cursor 1 gives 2, and cursor 2 gives null. The sum is taken in 64 bits, so the largest int32
// cursor cannot wrap to a negative index.
VMValue ArrayImpl::VM_Iterate(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 2))
        return NullVal();
    ObjArray* array = StandardLibrary::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int64_t length = (int64_t)array->Values->size();
    if (IsNull(args[1]))
        return length > 0 ? IntegerVal(0) : NullVal();
    int64_t next = (int64_t)StandardLibrary::GetInteger(args, 1, threadID) + 1;
    return next >= 0 && next < length ? IntegerVal((int32_t)next) : NullVal();
}

VMValue ArrayImpl::VM_IteratorValue(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 2))
        return NullVal();
    ObjArray* array = StandardLibrary::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int index = StandardLibrary::GetInteger(args, 1, threadID);
    int length = (int)array->Values->size();
    // An out-of-range index raises a runtime error and yields null instead of touching the vector.
    if (index < 0 || index >= length) {
        ThreadOf(threadID)->ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", index, length);
        return NullVal();
    }
    return (*array->Values)[(size_t)index];
}

// ==== maps =========================================================================================

void MapImpl::Init() {
    Class = MakeImplClass("$$MapImpl");
    ScriptManager::DefineNative(Class, "keys", VM_GetKeys);
    ScriptManager::DefineNative(Class, "iterate", VM_Iterate);
    ScriptManager::DefineNative(Class, "iteratorValue", VM_IteratorValue);
}

// Returns a new array of fresh string copies of the keys, in the order Keys->WithAll visits them.
// The map itself is left unchanged.
VMValue MapImpl::VM_GetKeys(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 1))
        return NullVal();
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NullVal();
    ObjArray* keys = NewArray();
    keys->Values->reserve((size_t)map->Keys->Count);
    map->Keys->WithAll([keys](uint32_t, char* key) { keys->Values->push_back(ObjectVal(CopyString(key))); });
    return ObjectVal(keys);
}

// The cursor is a key hash, carried as a script integer. A hash of 3000000000 travels as
// -1294967296 and casts back to the same bits. A null cursor starts at FirstKey, and each later
// step follows the slot's NextKey.
VMValue MapImpl::VM_Iterate(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 2))
        return NullVal();
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NullVal();
    HashMap<VMValue>* values = map->Values;
    if (IsNull(args[1]))
        return values->Count > 0 ? IntegerVal((int32_t)values->FirstKey) : NullVal();
    uint32_t hash = (uint32_t)StandardLibrary::GetInteger(args, 1, threadID);
    int slot = values->FindSlot(hash);
    // The loop stops after LastKey, and also when the cursor's key is no longer in the map.
    if (slot < 0 || hash == values->LastKey)
        return NullVal();
    return IntegerVal((int32_t)values->Data[slot].NextKey);
}

// Unlike the array version, a missing key yields null without an error.
VMValue MapImpl::VM_IteratorValue(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 2))
        return NullVal();
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NullVal();
    uint32_t hash = (uint32_t)StandardLibrary::GetInteger(args, 1, threadID);
    VMValue* value = map->Values->Find(hash);
    return value ? *value : NullVal();
}

// ==== functions ====================================================================================

void FunctionImpl::Init() {
    Class = MakeImplClass("$$FunctionImpl");
    ScriptManager::DefineNative(Class, "bind", VM_Bind);
}

// Pairs the function in args[0] with the receiver in args[1] in a new bound method; the function
// itself is not changed.
VMValue FunctionImpl::VM_Bind(int argCount, VMValue* args, uint32_t threadID) {
    if (!HasArguments(argCount, 2))
        return NullVal();
    ObjFunction* function = StandardLibrary::GetFunction(args, 0, threadID);
    if (!function)
        return NullVal();
    return ObjectVal(NewBoundMethod(args[1], function));
}

// ==== strings ======================================================================================

void StringImpl::Init() {
    // Strings get only the element hook and have no named natives.
    Class = MakeImplClass("$$StringImpl");
    Class->ElementGet = VM_ElementGet;
}

// A negative index counts from the end: on length 5, -1 reads index 4. The 32-bit index is widened
// to 64 bits, so adding the length cannot overflow.
bool StringImpl::VM_ElementGet(Obj* object, VMValue index, VMValue* result, uint32_t threadID) {
    ObjString* string = (ObjString*)object;
    VMValue element = NullVal();
    if (!IsInteger(index)) {
        ThreadOf(threadID)->ThrowRuntimeError(false,
                                              "Cannot get value from array using non-Integer value as an index.");
    }
    else {
        int64_t length = (int64_t)string->Length;
        int64_t at = AsInteger(index);
        if (at < 0)
            at += length;
        if (at >= 0 && at < length)
            element = ObjectVal(CopyString(string->Chars + at, 1));
        else
            ThreadOf(threadID)->ThrowRuntimeError(false, "Index %d is out of bounds of string of length %d.",
                                                  (int)at, (int)length);
    }
    // Nothing is written when result is null. True comes back in every case, including after an
    // error.
    if (result)
        *result = element;
    return true;
}

// ==== materials ====================================================================================

namespace {

enum MaterialField {
    FIELD_NAME,
    FIELD_COLOR,
    FIELD_TEXTURE,
};

enum MaterialColor {
    COLOR_DIFFUSE,
    COLOR_SPECULAR,
    COLOR_AMBIENT,
};

// A field that scripts can see on a material. Hash points at the MaterialImpl member that Init
// fills, which lets this table be constant. Color picks the color array or texture slot, and
// Component indexes the four floats (0 red through 3 alpha). The Name entry uses neither Color nor
// Component.
struct MaterialProperty {
    const uint32_t* Hash;
    MaterialField Field;
    MaterialColor Color;
    int Component;
};

const MaterialProperty MaterialProperties[] = {
    {&MaterialImpl::Hash_Name, FIELD_NAME, COLOR_DIFFUSE, 0},
    {&MaterialImpl::Hash_DiffuseRed, FIELD_COLOR, COLOR_DIFFUSE, 0},
    {&MaterialImpl::Hash_DiffuseGreen, FIELD_COLOR, COLOR_DIFFUSE, 1},
    {&MaterialImpl::Hash_DiffuseBlue, FIELD_COLOR, COLOR_DIFFUSE, 2},
    {&MaterialImpl::Hash_DiffuseAlpha, FIELD_COLOR, COLOR_DIFFUSE, 3},
    {&MaterialImpl::Hash_DiffuseTexture, FIELD_TEXTURE, COLOR_DIFFUSE, 0},
    {&MaterialImpl::Hash_SpecularRed, FIELD_COLOR, COLOR_SPECULAR, 0},
    {&MaterialImpl::Hash_SpecularGreen, FIELD_COLOR, COLOR_SPECULAR, 1},
    {&MaterialImpl::Hash_SpecularBlue, FIELD_COLOR, COLOR_SPECULAR, 2},
    {&MaterialImpl::Hash_SpecularAlpha, FIELD_COLOR, COLOR_SPECULAR, 3},
    {&MaterialImpl::Hash_SpecularTexture, FIELD_TEXTURE, COLOR_SPECULAR, 0},
    {&MaterialImpl::Hash_AmbientRed, FIELD_COLOR, COLOR_AMBIENT, 0},
    {&MaterialImpl::Hash_AmbientGreen, FIELD_COLOR, COLOR_AMBIENT, 1},
    {&MaterialImpl::Hash_AmbientBlue, FIELD_COLOR, COLOR_AMBIENT, 2},
    {&MaterialImpl::Hash_AmbientAlpha, FIELD_COLOR, COLOR_AMBIENT, 3},
    {&MaterialImpl::Hash_AmbientTexture, FIELD_TEXTURE, COLOR_AMBIENT, 0},
};

// Searches the sixteen entries in order and returns the first match; null when the hash names no
// material field.
const MaterialProperty* FindMaterialProperty(uint32_t hash) {
    for (const MaterialProperty& property : MaterialProperties) {
        if (*property.Hash == hash)
            return &property;
    }
    return nullptr;
}

// Returns the whole array of four floats; the caller indexes it with Component.
float* ColorOf(Material* material, MaterialColor color) {
    switch (color) {
    case COLOR_SPECULAR: return material->ColorSpecular;
    case COLOR_AMBIENT: return material->ColorAmbient;
    default: return material->ColorDiffuse;
    }
}

// Returns the slot's address so that a setter can replace the image held there.
Image** TextureOf(Material* material, MaterialColor color) {
    switch (color) {
    case COLOR_SPECULAR: return &material->TextureSpecular;
    case COLOR_AMBIENT: return &material->TextureAmbient;
    default: return &material->TextureDiffuse;
    }
}

// The renderer material behind a material object, reporting a dead one.
Material* LiveMaterial(Obj* object, uint32_t threadID) {
    Material* material = ((ObjMaterial*)object)->EngineMaterial;
    if (!material)
        ThreadOf(threadID)->ThrowRuntimeError(false, "Material is no longer valid!");
    return material;
}

// A material without a name reads as null. Otherwise the name is copied into a new script string,
// allocated while ScriptManager's lock is held.
VMValue ReadMaterialName(Material* material) {
    if (!material->Name)
        return NullVal();
    ScriptManager::Lock();
    VMValue name = ObjectVal(CopyString(material->Name));
    ScriptManager::Unlock();
    return name;
}

// The new image takes its reference before the old one lets go, so that
// setting a slot to the image it holds never frees that image.
void SetMaterialTexture(Material* material, MaterialColor color, VMValue value, uint32_t threadID) {
    Image** slot = TextureOf(material, color);
    // Null empties the slot and gives back the image it held.
    if (IsNull(value)) {
        Material::ReleaseImage(*slot);
        *slot = nullptr;
        return;
    }
    // A value that does not convert leaves the slot as it was.
    if (!ScriptManager::DoIntegerConversion(value, threadID))
        return;
    int index = AsInteger(value);
    ResourceType* entry = Scene::GetImageResource(index);
    // An index with no image behind it raises an error and leaves the slot unchanged.
    if (!entry || !entry->AsImage) {
        ThreadOf(threadID)->ThrowRuntimeError(false, "Image index \"%d\" is not valid!", index);
        return;
    }
    entry->AsImage->AddRef();
    Material::ReleaseImage(*slot);
    *slot = entry->AsImage;
}

// A model's texture comes from the game's image list as a script's does,
// loaded on first use and kept in the lasting scope.
Image* FindModelImage(const char* path) {
    ResourceType* entry = Scene::GetImageResource(Scene::LoadImageResource(path, 0));
    if (!entry || !entry->AsImage)
        return nullptr;
    // The returned image carries a reference of its own for the caller to hold.
    entry->AsImage->AddRef();
    return entry->AsImage;
}

// Installed as a Material hook by Init. Once the pointer is cleared, LiveMaterial reports the
// object instead of following it.
void ForgetMaterial(ObjMaterial* object) {
    object->EngineMaterial = nullptr;
}

}  // namespace

void MaterialImpl::Init() {
    const struct {
        uint32_t* Hash;
        const char* Name;
    } names[] = {
        {&Hash_Name, "Name"},
        {&Hash_DiffuseRed, "DiffuseRed"},
        {&Hash_DiffuseGreen, "DiffuseGreen"},
        {&Hash_DiffuseBlue, "DiffuseBlue"},
        {&Hash_DiffuseAlpha, "DiffuseAlpha"},
        {&Hash_DiffuseTexture, "DiffuseTexture"},
        {&Hash_SpecularRed, "SpecularRed"},
        {&Hash_SpecularGreen, "SpecularGreen"},
        {&Hash_SpecularBlue, "SpecularBlue"},
        {&Hash_SpecularAlpha, "SpecularAlpha"},
        {&Hash_SpecularTexture, "SpecularTexture"},
        {&Hash_AmbientRed, "AmbientRed"},
        {&Hash_AmbientGreen, "AmbientGreen"},
        {&Hash_AmbientBlue, "AmbientBlue"},
        {&Hash_AmbientAlpha, "AmbientAlpha"},
        {&Hash_AmbientTexture, "AmbientTexture"},
    };

    Class = MakeImplClass("Material");
    Class->NewFn = VM_New;
    Class->Initializer = ObjectVal(NewNative(VM_Initializer));
    Class->PropertyGet = VM_PropertyGet;
    Class->PropertySet = VM_PropertySet;
    // The property table reads these hashes through its pointers, so FindMaterialProperty can find
    // the fields only after this loop.
    for (const auto& name : names)
        *name.Hash = Murmur::EncryptString(name.Name);
    // Unlike the other method classes, this one is reachable by name from scripts.
    // ScriptManager::Globals must already exist when this runs.
    ScriptManager::Globals->Put("Material", ObjectVal(Class));
    // From here on, the renderer's Material calls back into the script side through these three
    // functions.
    Material::Hooks = {NewMaterial, ForgetMaterial, FindModelImage};
}

Image* Material::LoadForModel(ObjString* path, const char* directory) {
    // A null path loads nothing; otherwise the string's characters go to the other overload.
    if (!path)
        return nullptr;
    return LoadForModel(path->Chars, directory);
}

// The script gets the object the material was made with, so that each
// material has one script object, whose collection ends the material.
Obj* MaterialImpl::VM_New() {
    // Create is given null, and the object the new material already carries is what the script
    // receives.
    return Material::Create(nullptr)->Object;
}

VMValue MaterialImpl::VM_Initializer(int argCount, VMValue* args, uint32_t threadID) {
    // Without even a receiver there is nothing to return but null.
    if (argCount < 1)
        return NullVal();
    VMValue self = args[0];
    // A missing name or a receiver that is not a material leaves the object untouched.
    if (!HasArguments(argCount, 2) || !IsObjectType(self, OBJ_MATERIAL))
        return self;
    char* name = StandardLibrary::GetString(args, 1, threadID);
    Material* material = AsMaterial(self)->EngineMaterial;
    // The name is duplicated into memory owned by the renderer material, and the old name is freed
    // first. A material that is no longer valid ignores the name without an error.
    if (name && material) {
        Memory::Free(material->Name);
        material->Name = StringUtils::Duplicate(name);
    }
    return self;
}

bool MaterialImpl::VM_PropertyGet(Obj* object, uint32_t hash, VMValue* result, uint32_t threadID) {
    const MaterialProperty* property = FindMaterialProperty(hash);
    // False passes the lookup on: the hash is not a material field, or the object is not a
    // material.
    if (!property || object->Type != OBJ_MATERIAL)
        return false;
    // A null result asks only whether the field exists, so the material is not checked.
    if (!result)
        return true;
    Material* material = LiveMaterial(object, threadID);
    if (!material)
        return false;
    switch (property->Field) {
    case FIELD_NAME:
        *result = ReadMaterialName(material);
        break;
    case FIELD_COLOR:
        *result = DecimalVal(ColorOf(material, property->Color)[property->Component]);
        break;
    case FIELD_TEXTURE: {
        Image* image = *TextureOf(material, property->Color);
        *result = image ? IntegerVal(image->ID) : NullVal();
        break;
    }
    }
    return true;
}

bool MaterialImpl::VM_PropertySet(Obj* object, uint32_t hash, VMValue value, uint32_t threadID) {
    const MaterialProperty* property = FindMaterialProperty(hash);
    // As in the getter, false means this hook does not handle the name.
    if (!property || object->Type != OBJ_MATERIAL)
        return false;
    Material* material = LiveMaterial(object, threadID);
    if (!material)
        return false;
    switch (property->Field) {
    case FIELD_NAME:
        // The name is read-only; the error is raised, but the write still counts as handled.
        ThreadOf(threadID)->ThrowRuntimeError(false, "Field cannot be written to!");
        break;
    case FIELD_COLOR:
        // A value that does not convert to a decimal leaves the component unchanged.
        if (ScriptManager::DoDecimalConversion(value, threadID))
            ColorOf(material, property->Color)[property->Component] = AsDecimal(value);
        break;
    case FIELD_TEXTURE:
        SetMaterialTexture(material, property->Color, value, threadID);
        break;
    }
    return true;
}
