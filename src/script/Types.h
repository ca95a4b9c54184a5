// Script values and the records of every kind of script object.
//
// A VMValue is a type word and a pointer-sized payload. Everything in the
// script runtime and every native reads values through the small inline
// helpers below, never through the payload union directly, so the layout can
// change in one place.
//
// Objects are made only by the allocators at the end of this header; each one
// is linked at the head of GarbageCollector::RootObject and its record size is
// added to GarbageCollector::GarbageSize.
#ifndef QUERN_SCRIPT_TYPES_H
#define QUERN_SCRIPT_TYPES_H

#include "Prelude.h"

#include <vector>

#include "core/hash/HashMap.h"
#include "script/Chunk.h"
#include "script/ObjectAllocator.h"

class Stream;
class Material;
class ScriptEntity;

// ---- values -------------------------------------------------------------------

enum ValueType : uint32_t {
    VAL_NULL = 0,
    VAL_INTEGER = 1,
    VAL_DECIMAL = 2,
    VAL_OBJECT = 3,
    VAL_LINKED_INTEGER = 4,
    VAL_LINKED_DECIMAL = 5,
};

struct Obj;

struct VMValue {
    uint32_t Type;
    union {
        int32_t Integer;
        float Decimal;
        Obj* Object;
        int32_t* LinkedInteger;
        float* LinkedDecimal;
    } as;
};

inline VMValue NullVal() {
    VMValue value;
    value.Type = VAL_NULL;
    value.as.Object = nullptr;
    return value;
}
inline VMValue IntegerVal(int32_t integer) {
    VMValue value;
    value.Type = VAL_INTEGER;
    value.as.Object = nullptr;
    value.as.Integer = integer;
    return value;
}
inline VMValue DecimalVal(float decimal) {
    VMValue value;
    value.Type = VAL_DECIMAL;
    value.as.Object = nullptr;
    value.as.Decimal = decimal;
    return value;
}
inline VMValue ObjectVal(Obj* object) {
    VMValue value;
    value.Type = VAL_OBJECT;
    value.as.Object = object;
    return value;
}
inline VMValue LinkedIntegerVal(int32_t* variable) {
    VMValue value;
    value.Type = VAL_LINKED_INTEGER;
    value.as.LinkedInteger = variable;
    return value;
}
inline VMValue LinkedDecimalVal(float* variable) {
    VMValue value;
    value.Type = VAL_LINKED_DECIMAL;
    value.as.LinkedDecimal = variable;
    return value;
}

inline bool IsNull(VMValue value) { return value.Type == VAL_NULL; }
inline bool IsInteger(VMValue value) { return value.Type == VAL_INTEGER; }
inline bool IsDecimal(VMValue value) { return value.Type == VAL_DECIMAL; }
inline bool IsObject(VMValue value) { return value.Type == VAL_OBJECT; }
inline bool IsLinkedInteger(VMValue value) { return value.Type == VAL_LINKED_INTEGER; }
inline bool IsLinkedDecimal(VMValue value) { return value.Type == VAL_LINKED_DECIMAL; }
// Integer or linked integer.
inline bool IsIntegerLike(VMValue value) {
    return value.Type == VAL_INTEGER || value.Type == VAL_LINKED_INTEGER;
}
// Decimal or linked decimal.
inline bool IsDecimalLike(VMValue value) {
    return value.Type == VAL_DECIMAL || value.Type == VAL_LINKED_DECIMAL;
}
// Integer, decimal or either linked kind.
inline bool IsNumber(VMValue value) {
    return value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL ||
           value.Type == VAL_LINKED_INTEGER || value.Type == VAL_LINKED_DECIMAL;
}

inline int32_t AsInteger(VMValue value) { return value.as.Integer; }
inline float AsDecimal(VMValue value) { return value.as.Decimal; }
inline Obj* AsObject(VMValue value) { return value.as.Object; }
// The integer of an integer-like value, read through a link.
inline int32_t AsIntegerLike(VMValue value) {
    return value.Type == VAL_LINKED_INTEGER ? *value.as.LinkedInteger : value.as.Integer;
}
// The float of a decimal-like value, read through a link.
inline float AsDecimalLike(VMValue value) {
    return value.Type == VAL_LINKED_DECIMAL ? *value.as.LinkedDecimal : value.as.Decimal;
}

// ---- objects ------------------------------------------------------------------

enum ObjType : uint32_t {
    OBJ_BOUND_METHOD = 0,
    OBJ_CLASS = 1,
    OBJ_CLOSURE = 2,
    OBJ_FUNCTION = 3,
    OBJ_INSTANCE = 4,
    OBJ_NATIVE = 5,
    OBJ_STRING = 6,
    OBJ_UPVALUE = 7,
    OBJ_ARRAY = 8,
    OBJ_MAP = 9,
    OBJ_STREAM = 10,
    OBJ_NAMESPACE = 11,
    OBJ_ENUM = 12,
    OBJ_MODULE = 13,
    OBJ_MATERIAL = 14,
};
enum { OBJ_TYPE_COUNT = 15 };

struct ObjClass;

typedef VMValue (*NativeFn)(int argCount, VMValue* args, uint32_t threadID);
typedef bool (*PropertyGetter)(Obj* object, uint32_t hash, VMValue* result, uint32_t threadID);
typedef bool (*PropertySetter)(Obj* object, uint32_t hash, VMValue value, uint32_t threadID);
typedef bool (*ElementGetter)(Obj* object, VMValue index, VMValue* result, uint32_t threadID);
typedef bool (*ElementSetter)(Obj* object, VMValue index, VMValue value, uint32_t threadID);
typedef Obj* (*ClassNewFn)();

struct Obj {
    uint32_t Type;
    bool IsDark;
    // What ObjectAllocator::Free needs to take the block back.
    uint8_t BlockClass;
    ObjClass* Class;
    Obj* Next;
};

// Chars holds Length bytes and a NUL. Strings made by copying or joining
// keep their text in the record's own block, just after the record; only
// TakeString points Chars at a buffer of the caller's.
struct ObjString : Obj {
    uint32_t Length;
    uint32_t Hash;
    char* Chars;
    // The hash maps store the string under as a key; see GetMapKeyHash.
    uint32_t MapKeyHash;
    bool HasMapKeyHash;
};

// The longest string scripts can make, in bytes. A length, and the sum of
// two lengths, then stays a positive 32-bit integer, so that String.Length,
// string indexes and the arithmetic of a join never wrap. Making a longer
// string (a join, String.Format, a converted value, a file read whole) is a
// script error.
enum { STRING_LENGTH_MAX = 1 << 30 };
// What is reported instead, with STRING_LENGTH_MAX for the %d.
#define STRING_LENGTH_MESSAGE "Cannot make a string longer than %d bytes."

struct ObjModule;

struct ObjFunction : Obj {
    int32_t Arity;
    int32_t MinArity;
    int32_t UpvalueCount;
    ::Chunk Chunk;
    ObjModule* Module;
    ObjString* Name;
    ObjString* ClassName;
    uint32_t NameHash;
    // Hash of the class that defines the function as a method, 0 for none.
    // A super call starts its search from this class's parent.
    uint32_t ClassHash;
};

struct ObjNative : Obj {
    NativeFn Function;
};

struct ObjUpvalue : Obj {
    VMValue* Value;
    VMValue Closed;
    ObjUpvalue* Next;
};

struct ObjClosure : Obj {
    ObjFunction* Function;
    ObjUpvalue** Upvalues;
    int32_t UpvalueCount;
};

enum ClassType : uint8_t {
    CLASS_TYPE_NORMAL = 0,
    CLASS_TYPE_EXTENDED = 1,
};

struct ObjClass : Obj {
    ObjString* Name;
    uint32_t Hash;
    HashMap<VMValue>* Methods;
    HashMap<VMValue>* Fields;
    PropertyGetter PropertyGet;
    PropertySetter PropertySet;
    ElementGetter ElementGet;
    ElementSetter ElementSet;
    VMValue Initializer;
    ClassNewFn NewFn;
    uint8_t Type;
    uint32_t ParentHash;
    ObjClass* Parent;
};

// Fields points just past the record, into the same block (see NewInstance).
struct ObjInstance : Obj {
    HashMap<VMValue>* Fields;
    ScriptEntity* LinkedEntity;
    PropertyGetter PropertyGet;
    PropertySetter PropertySet;
};

struct ObjBoundMethod : Obj {
    VMValue Receiver;
    ObjFunction* Method;
};

// The elements of a script array.
typedef std::vector<VMValue, PooledAllocator<VMValue>> ArrayValues;

// Values points just past the record, into the same block (see NewArray).
struct ObjArray : Obj {
    ArrayValues* Values;
};

// Both tables file a key under its Murmur hash (see GetMapKeyHash); Keys
// holds an owned copy of each key's text. The tables lie just past the
// record, in the same block (see NewMap).
struct ObjMap : Obj {
    HashMap<VMValue>* Values;
    HashMap<char*>* Keys;
};

struct ObjStream : Obj {
    Stream* EngineStream;
    bool Writable;
    bool Closed;
};

struct ObjNamespace : Obj {
    ObjString* Name;
    uint32_t Hash;
    HashMap<VMValue>* Fields;
    bool InUse;
};

struct ObjEnum : Obj {
    ObjString* Name;
    uint32_t Hash;
    HashMap<VMValue>* Fields;
};

struct ObjModule : Obj {
    std::vector<ObjFunction*>* Functions;
    std::vector<VMValue>* Locals;
    ObjString* SourceFilename;
};

struct ObjMaterial : Obj {
    Material* EngineMaterial;
};

inline uint32_t ObjectType(VMValue value) { return value.as.Object->Type; }
inline bool IsObjectType(VMValue value, uint32_t type) {
    return value.Type == VAL_OBJECT && value.as.Object->Type == type;
}
inline bool IsString(VMValue value) { return IsObjectType(value, OBJ_STRING); }
inline bool IsFunction(VMValue value) { return IsObjectType(value, OBJ_FUNCTION); }
inline bool IsNative(VMValue value) { return IsObjectType(value, OBJ_NATIVE); }
inline bool IsBoundMethod(VMValue value) { return IsObjectType(value, OBJ_BOUND_METHOD); }
inline bool IsClass(VMValue value) { return IsObjectType(value, OBJ_CLASS); }
inline bool IsInstance(VMValue value) { return IsObjectType(value, OBJ_INSTANCE); }
inline bool IsArray(VMValue value) { return IsObjectType(value, OBJ_ARRAY); }
inline bool IsMap(VMValue value) { return IsObjectType(value, OBJ_MAP); }
inline bool IsNamespace(VMValue value) { return IsObjectType(value, OBJ_NAMESPACE); }
inline bool IsEnum(VMValue value) { return IsObjectType(value, OBJ_ENUM); }

inline ObjString* AsString(VMValue value) { return (ObjString*)value.as.Object; }
// Whether Chars lies in the string's own block rather than a taken buffer.
inline bool HasInlineChars(const ObjString* string) {
    return string->Chars == (const char*)(string + 1);
}
// Maps hash a key with Murmur over its text up to the first NUL. A string's
// text never changes once made, so the hash is computed on first use only.
uint32_t ComputeMapKeyHash(ObjString* string);
inline uint32_t GetMapKeyHash(ObjString* string) {
    return QUERN_LIKELY(string->HasMapKeyHash) ? string->MapKeyHash : ComputeMapKeyHash(string);
}
inline char* AsCString(VMValue value) { return ((ObjString*)value.as.Object)->Chars; }
inline ObjFunction* AsFunction(VMValue value) { return (ObjFunction*)value.as.Object; }
inline ObjNative* AsNative(VMValue value) { return (ObjNative*)value.as.Object; }
inline ObjBoundMethod* AsBoundMethod(VMValue value) { return (ObjBoundMethod*)value.as.Object; }
inline ObjClass* AsClass(VMValue value) { return (ObjClass*)value.as.Object; }
inline ObjInstance* AsInstance(VMValue value) { return (ObjInstance*)value.as.Object; }
inline ObjArray* AsArray(VMValue value) { return (ObjArray*)value.as.Object; }
inline ObjMap* AsMap(VMValue value) { return (ObjMap*)value.as.Object; }
inline ObjStream* AsStream(VMValue value) { return (ObjStream*)value.as.Object; }
inline ObjNamespace* AsNamespace(VMValue value) { return (ObjNamespace*)value.as.Object; }
inline ObjEnum* AsEnum(VMValue value) { return (ObjEnum*)value.as.Object; }
inline ObjModule* AsModule(VMValue value) { return (ObjModule*)value.as.Object; }
inline ObjMaterial* AsMaterial(VMValue value) { return (ObjMaterial*)value.as.Object; }

// ---- allocators ---------------------------------------------------------------

// Takes ownership of chars, which must hold a NUL at length.
ObjString* TakeString(char* chars, uint32_t length);
ObjString* TakeString(char* chars);
ObjString* CopyString(const char* chars, uint32_t length);
ObjString* CopyString(const char* chars);
// Copies the text and keeps the source's hash.
ObjString* CopyString(ObjString* string);
// A string of length bytes whose contents the caller fills; its hash stays 0.
ObjString* AllocString(uint32_t length);
ObjFunction* NewFunction();
ObjNative* NewNative(NativeFn function);
ObjUpvalue* NewUpvalue(VMValue* slot);
ObjClosure* NewClosure(ObjFunction* function);
ObjClass* NewClass(uint32_t hash);
ObjInstance* NewInstance(ObjClass* klass);
ObjBoundMethod* NewBoundMethod(VMValue receiver, ObjFunction* method);
ObjArray* NewArray();
ObjMap* NewMap();
// The owned copy of a key text that a map's Keys table holds: length bytes
// and a NUL, from the object pools. Only FreeMapKey takes it back. Like the
// object allocators, it raises std::bad_alloc when memory is exhausted.
char* CopyMapKey(const char* text, size_t length);
// Enters a copy of the key text (CopyMapKey) under hash, whose MixKey is
// mix; when the table cannot grow, the copy is freed before the failure
// goes on.
void PutNewMapKey(HashMap<char*>* keys, uint32_t hash, uint32_t mix, const char* text, size_t length);
char* CopyMapKey(const char* text);
void FreeMapKey(char* key);
ObjStream* NewStream(Stream* stream, bool writable);
ObjNamespace* NewNamespace(uint32_t hash);
ObjEnum* NewEnum(uint32_t hash);
ObjModule* NewModule();
ObjMaterial* NewMaterial(Material* material);

// Size of the record of an object kind, as counted in GarbageSize.
size_t GetObjectRecordSize(uint32_t type);

// ---- comparisons and names ----------------------------------------------------

// Strict identity, used to reuse constants: same type and payload; decimals
// when neither is less nor greater; null and linked values never equal.
bool ValuesEqual(VMValue a, VMValue b);
const char* GetTypeString(uint32_t type);
const char* GetObjectTypeString(uint32_t type);
// The object kind's name for an object, else the value type's name.
const char* GetValueTypeString(VMValue value);

#endif
