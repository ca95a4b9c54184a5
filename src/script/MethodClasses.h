// The method classes of the built-in object kinds: every new string, array,
// map, function and material carries one as its Class, through which the
// interpreter finds the kind's methods, properties and element hooks.
//
// Arrays and maps offer "iterate" and "iteratorValue", which drive the
// foreach statement (the iterator is an array index or a map key hash, so a
// map is walked in insertion order), and maps "keys". Functions offer
// "bind". Strings can be indexed. Materials are the one kind scripts can
// name: the global class "Material" makes them and reads and writes their
// colours, textures and name as properties.
//
// Each Init builds its class and lists it in ScriptManager::ClassImplList;
// ScriptManager::Init calls them before any script runs.
#ifndef QUERN_SCRIPT_METHOD_CLASSES_H
#define QUERN_SCRIPT_METHOD_CLASSES_H

#include "Prelude.h"

#include "script/Types.h"

class ArrayImpl {
public:
    static ObjClass* Class;
    static void Init();

    // (array, null or index): the first index, the next one, or null at the end.
    static VMValue VM_Iterate(int argCount, VMValue* args, uint32_t threadID);
    // (array, index): the element at the index.
    static VMValue VM_IteratorValue(int argCount, VMValue* args, uint32_t threadID);
};

class MapImpl {
public:
    static ObjClass* Class;
    static void Init();

    // (map): a new array of new strings of the key texts, in insertion order.
    static VMValue VM_GetKeys(int argCount, VMValue* args, uint32_t threadID);
    // (map, null or key hash): the first key hash, the next one in insertion
    // order, or null at the end.
    static VMValue VM_Iterate(int argCount, VMValue* args, uint32_t threadID);
    // (map, key hash): the value stored under the hash, or null.
    static VMValue VM_IteratorValue(int argCount, VMValue* args, uint32_t threadID);
};

class FunctionImpl {
public:
    static ObjClass* Class;
    static void Init();

    // (function, receiver): a new bound method of the function.
    static VMValue VM_Bind(int argCount, VMValue* args, uint32_t threadID);
};

class StringImpl {
public:
    static ObjClass* Class;
    static void Init();

    // A one-character string at an integer index, negative counting from the
    // end. Always handled: errors are reported and give null.
    static bool VM_ElementGet(Obj* object, VMValue index, VMValue* result, uint32_t threadID);
};

// The one method class that scripts can name: the global class "Material".
class MaterialImpl {
public:
    static ObjClass* Class;

    static uint32_t Hash_Name;
    static uint32_t Hash_DiffuseRed;
    static uint32_t Hash_DiffuseGreen;
    static uint32_t Hash_DiffuseBlue;
    static uint32_t Hash_DiffuseAlpha;
    static uint32_t Hash_DiffuseTexture;
    static uint32_t Hash_SpecularRed;
    static uint32_t Hash_SpecularGreen;
    static uint32_t Hash_SpecularBlue;
    static uint32_t Hash_SpecularAlpha;
    static uint32_t Hash_SpecularTexture;
    static uint32_t Hash_AmbientRed;
    static uint32_t Hash_AmbientGreen;
    static uint32_t Hash_AmbientBlue;
    static uint32_t Hash_AmbientAlpha;
    static uint32_t Hash_AmbientTexture;

    static void Init();

    // A new unnamed material listed with the renderer; its script object.
    static Obj* VM_New();
    // (material, name): names the new material; the material object.
    static VMValue VM_Initializer(int argCount, VMValue* args, uint32_t threadID);
    // Hooks for the property names above; false for any other name.
    static bool VM_PropertyGet(Obj* object, uint32_t hash, VMValue* result, uint32_t threadID);
    static bool VM_PropertySet(Obj* object, uint32_t hash, VMValue value, uint32_t threadID);
};

#endif
