#include "Prelude.h"

#include "script/Types.h"

#include <cstring>
#include <new>

#include "core/hash/FNV1A.h"
#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "script/GarbageCollector.h"
#include "script/MethodClasses.h"
#include "script/ObjectAllocator.h"

namespace {

// Every allocator starts here: count the record, link it at the head of the
// object list, then name the tracked block after the allocator. The block
// has extra bytes after the record for what the object keeps inline. When
// memory is exhausted it raises std::bad_alloc, as operator new does: no
// caller could go on without the object, and the script run that asked for
// it ends there (VMThread::OutOfMemory).
template <typename T>
T* AllocateObject(ObjType type, const char* trackName, size_t extra = 0) {
    uint8_t blockClass;
    T* object = (T*)ObjectAllocator::Allocate(sizeof(T) + extra, &blockClass);
    if (QUERN_UNLIKELY(!object))
        throw std::bad_alloc();
    GarbageCollector::GarbageSize += (uint32_t)sizeof(T);
    memset((void*)object, 0, sizeof(T));
    // Through the header: ObjUpvalue has a Next of its own.
    Obj* header = object;
    header->Type = type;
    header->BlockClass = blockClass;
    header->Class = nullptr;
    header->IsDark = false;
    header->Next = GarbageCollector::RootObject;
    GarbageCollector::RootObject = header;
    if (trackName)
        Memory::Track(object, trackName);
    return object;
}

HashMap<VMValue>* NewValueTable(int capacity) {
    return new HashMap<VMValue>(Murmur::EncryptData, capacity);
}

ObjString* MakeString(char* chars, uint32_t length, uint32_t hash) {
    ObjString* string = AllocateObject<ObjString>(OBJ_STRING, "NewString");
    string->Class = StringImpl::Class;
    string->Length = length;
    string->Chars = chars;
    string->Hash = hash;
    return string;
}

// A string with room for its text and a NUL just after the record, in one
// block; the caller fills the text.
ObjString* NewInlineString(uint32_t length, uint32_t hash) {
    ObjString* string = AllocateObject<ObjString>(OBJ_STRING, "NewString", (size_t)length + 1);
    string->Class = StringImpl::Class;
    string->Length = length;
    string->Chars = (char*)(string + 1);
    string->Chars[length] = '\0';
    string->Hash = hash;
    return string;
}

}  // namespace

// ---- strings --------------------------------------------------------------------

ObjString* TakeString(char* chars, uint32_t length) {
    return MakeString(chars, length, FNV1A::EncryptData(chars, length));
}

ObjString* TakeString(char* chars) {
    return TakeString(chars, (uint32_t)strlen(chars));
}

ObjString* CopyString(const char* chars, uint32_t length) {
    ObjString* string = NewInlineString(length, FNV1A::EncryptData(chars, length));
    memcpy(string->Chars, chars, length);
    return string;
}

ObjString* CopyString(const char* chars) {
    return CopyString(chars, (uint32_t)strlen(chars));
}

ObjString* CopyString(ObjString* string) {
    ObjString* copy = NewInlineString(string->Length, string->Hash);
    memcpy(copy->Chars, string->Chars, string->Length);
    return copy;
}

ObjString* AllocString(uint32_t length) {
    return NewInlineString(length, 0);
}

uint32_t ComputeMapKeyHash(ObjString* string) {
    string->MapKeyHash = Murmur::EncryptData(string->Chars, (uint32_t)strlen(string->Chars));
    string->HasMapKeyHash = true;
    return string->MapKeyHash;
}

// The byte before the text says which pool the block came from.
char* CopyMapKey(const char* text, size_t length) {
    uint8_t blockClass;
    char* block = (char*)ObjectAllocator::Allocate(length + 2, &blockClass);
    if (!block)
        throw std::bad_alloc();
    Memory::Track(block, "char");
    block[0] = (char)blockClass;
    memcpy(block + 1, text, length);
    block[length + 1] = '\0';
    return block + 1;
}

void PutNewMapKey(HashMap<char*>* keys, uint32_t hash, uint32_t mix, const char* text, size_t length) {
    char* copy = CopyMapKey(text, length);
    try {
        keys->Put(hash, mix, copy);
    }
    catch (const std::bad_alloc&) {
        FreeMapKey(copy);
        throw;
    }
}

char* CopyMapKey(const char* text) {
    return CopyMapKey(text, strlen(text));
}

void FreeMapKey(char* key) {
    if (key)
        ObjectAllocator::Free(key - 1, (uint8_t)key[-1]);
}

// ---- other kinds ----------------------------------------------------------------

ObjFunction* NewFunction() {
    ObjFunction* function = AllocateObject<ObjFunction>(OBJ_FUNCTION, "NewFunction");
    function->Class = FunctionImpl::Class;
    function->Chunk.Init();
    function->Chunk.OpcodeCount = 0;
    function->Chunk.OwnsMemory = false;
    return function;
}

ObjNative* NewNative(NativeFn fn) {
    ObjNative* native = AllocateObject<ObjNative>(OBJ_NATIVE, "NewNative");
    native->Function = fn;
    return native;
}

ObjUpvalue* NewUpvalue(VMValue* slot) {
    ObjUpvalue* upvalue = AllocateObject<ObjUpvalue>(OBJ_UPVALUE, nullptr);
    upvalue->Value = slot;
    upvalue->Closed = NullVal();
    upvalue->Next = nullptr;
    return upvalue;
}

ObjClosure* NewClosure(ObjFunction* function) {
    int count = function->UpvalueCount;
    ObjUpvalue** upvalues = nullptr;
    if (count > 0) {
        // Every slot is filled by the instruction that made the closure.
        upvalues = (ObjUpvalue**)ObjectAllocator::Malloc((size_t)count * sizeof(ObjUpvalue*));
        if (!upvalues)
            throw std::bad_alloc();
        memset(upvalues, 0, (size_t)count * sizeof(ObjUpvalue*));
        Memory::Track(upvalues, "ObjUpvalue*");
    }
    ObjClosure* closure = AllocateObject<ObjClosure>(OBJ_CLOSURE, nullptr);
    closure->Function = function;
    closure->Upvalues = upvalues;
    closure->UpvalueCount = count;
    return closure;
}

ObjClass* NewClass(uint32_t hash) {
    ObjClass* klass = AllocateObject<ObjClass>(OBJ_CLASS, "NewClass");
    klass->Hash = hash;
    klass->Methods = NewValueTable(4);
    klass->Fields = NewValueTable(16);
    klass->Initializer = NullVal();
    return klass;
}

// The fields table lies just past the record, in the same block, and its
// slots come from the object pools.
ObjInstance* NewInstance(ObjClass* klass) {
    ObjInstance* instance = AllocateObject<ObjInstance>(OBJ_INSTANCE, "NewInstance", sizeof(HashMap<VMValue>));
    instance->Class = klass;
    instance->Fields = new (instance + 1) HashMap<VMValue>(Murmur::EncryptData, 16, ObjectAllocator::TableStorage());
    return instance;
}

ObjBoundMethod* NewBoundMethod(VMValue receiver, ObjFunction* method) {
    ObjBoundMethod* bound = AllocateObject<ObjBoundMethod>(OBJ_BOUND_METHOD, "NewBoundMethod");
    bound->Receiver = receiver;
    bound->Method = method;
    return bound;
}

ObjArray* NewArray() {
    ObjArray* array = AllocateObject<ObjArray>(OBJ_ARRAY, "NewArray", sizeof(ArrayValues));
    array->Class = ArrayImpl::Class;
    array->Values = new (array + 1) ArrayValues();
    return array;
}

// A table of 4 slots holds one key at most (a table grows before it is half
// full), and growing to 8 puts that key in its home slot, where a table of 8
// would have put it: starting at 8 slots leaves every map's layout, and so
// its printed order, as it would be, and saves two tables for maps of two
// or three keys.
const int MapTableCapacity = 8;

ObjMap* NewMap() {
    ObjMap* map = AllocateObject<ObjMap>(OBJ_MAP, "NewMap", sizeof(HashMap<VMValue>) + sizeof(HashMap<char*>));
    map->Class = MapImpl::Class;
    const HashMapStorage* storage = ObjectAllocator::TableStorage();
    map->Values = new (map + 1) HashMap<VMValue>(Murmur::EncryptData, MapTableCapacity, storage);
    map->Keys = new (map->Values + 1) HashMap<char*>(Murmur::EncryptData, MapTableCapacity, storage);
    return map;
}

ObjStream* NewStream(Stream* stream, bool writable) {
    ObjStream* object = AllocateObject<ObjStream>(OBJ_STREAM, "NewStream");
    object->EngineStream = stream;
    object->Writable = writable;
    object->Closed = false;
    return object;
}

ObjNamespace* NewNamespace(uint32_t hash) {
    ObjNamespace* ns = AllocateObject<ObjNamespace>(OBJ_NAMESPACE, "NewNamespace");
    ns->Hash = hash;
    ns->Fields = NewValueTable(16);
    return ns;
}

ObjEnum* NewEnum(uint32_t hash) {
    ObjEnum* enumeration = AllocateObject<ObjEnum>(OBJ_ENUM, "NewEnum");
    enumeration->Hash = hash;
    enumeration->Fields = NewValueTable(16);
    return enumeration;
}

ObjModule* NewModule() {
    ObjModule* module = AllocateObject<ObjModule>(OBJ_MODULE, "NewModule");
    module->Functions = new std::vector<ObjFunction*>();
    module->Locals = new std::vector<VMValue>();
    return module;
}

ObjMaterial* NewMaterial(Material* material) {
    ObjMaterial* object = AllocateObject<ObjMaterial>(OBJ_MATERIAL, "NewMaterial");
    object->Class = MaterialImpl::Class;
    object->EngineMaterial = material;
    return object;
}

size_t GetObjectRecordSize(uint32_t type) {
    switch (type) {
    case OBJ_BOUND_METHOD: return sizeof(ObjBoundMethod);
    case OBJ_CLASS: return sizeof(ObjClass);
    case OBJ_CLOSURE: return sizeof(ObjClosure);
    case OBJ_FUNCTION: return sizeof(ObjFunction);
    case OBJ_INSTANCE: return sizeof(ObjInstance);
    case OBJ_NATIVE: return sizeof(ObjNative);
    case OBJ_STRING: return sizeof(ObjString);
    case OBJ_UPVALUE: return sizeof(ObjUpvalue);
    case OBJ_ARRAY: return sizeof(ObjArray);
    case OBJ_MAP: return sizeof(ObjMap);
    case OBJ_STREAM: return sizeof(ObjStream);
    case OBJ_NAMESPACE: return sizeof(ObjNamespace);
    case OBJ_ENUM: return sizeof(ObjEnum);
    case OBJ_MODULE: return sizeof(ObjModule);
    case OBJ_MATERIAL: return sizeof(ObjMaterial);
    default: return 0;
    }
}

// ---- comparisons and names ------------------------------------------------------

bool ValuesEqual(VMValue a, VMValue b) {
    if (a.Type != b.Type)
        return false;
    switch (a.Type) {
    case VAL_INTEGER:
        return a.as.Integer == b.as.Integer;
    case VAL_DECIMAL:
        return !(a.as.Decimal < b.as.Decimal) && !(a.as.Decimal > b.as.Decimal);
    case VAL_OBJECT:
        return a.as.Object == b.as.Object;
    default:
        return false;
    }
}

const char* GetTypeString(uint32_t type) {
    switch (type) {
    case VAL_NULL: return "Null";
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER: return "Integer";
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL: return "Decimal";
    case VAL_OBJECT: return "Object";
    default: return "Unknown Type";
    }
}

const char* GetObjectTypeString(uint32_t type) {
    static const char* const names[OBJ_TYPE_COUNT] = {
        "Bound Method", "Class", "Closure", "Function", "Instance", "Native", "String", "Upvalue",
        "Array", "Map", "Stream", "Namespace", "Enumeration", "Module", "Material",
    };
    return type < OBJ_TYPE_COUNT ? names[type] : "Unknown Object Type";
}

const char* GetValueTypeString(VMValue value) {
    if (value.Type == VAL_OBJECT)
        return GetObjectTypeString(value.as.Object->Type);
    return GetTypeString(value.Type);
}
