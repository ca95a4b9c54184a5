// The method classes of the built-in object kinds: every new string, array,
// map, function and material carries one as its Class, through which the
// interpreter finds the kind's methods, properties and element hooks.
//
// Init builds each class and lists it in ScriptManager::ClassImplList; the
// natives and hooks of each kind are added by the built-in library.
#ifndef QUERN_SCRIPT_METHOD_CLASSES_H
#define QUERN_SCRIPT_METHOD_CLASSES_H

#include "Prelude.h"

struct ObjClass;

class ArrayImpl {
public:
    static ObjClass* Class;
    static void Init();
};

class MapImpl {
public:
    static ObjClass* Class;
    static void Init();
};

class FunctionImpl {
public:
    static ObjClass* Class;
    static void Init();
};

class StringImpl {
public:
    static ObjClass* Class;
    static void Init();
};

// The one method class that scripts can name: the global class "Material".
class MaterialImpl {
public:
    static ObjClass* Class;
    static void Init();
};

#endif
