// The natives interface, the value conversions, the global script lock and
// the interpreter threads, and the release of script objects.
#include "Prelude.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Host.h"
#include "core/hash/Murmur.h"
#include "core/io/Stream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/Material.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"
#include "script/StandardLibrary.h"
#include "script/Values.h"

namespace {

// Which script-thread records are serving an OS thread; record 0 is the
// engine's and always in use.
bool s_ThreadInUse[THREAD_COUNT_MAX] = {true};

// The OS thread last started on each record, joined when the record is
// taken again or when the threads are stopped; they are never detached, so
// that shutdown can wait for every one before it frees what they use. Kept
// under the global lock, with the record each OS thread serves (0 for the
// engine's) and the flag that refuses new threads once a stop has begun.
SDL_Thread* s_ScriptThreads[THREAD_COUNT_MAX] = {};
bool s_Stopping = false;
thread_local int s_OwnRecord = 0;

void TakeGlobalLock() {
    if (ScriptManager::GlobalLock)
        SDL_LockMutex((SDL_mutex*)ScriptManager::GlobalLock);
}

void GiveGlobalLock() {
    if (ScriptManager::GlobalLock)
        SDL_UnlockMutex((SDL_mutex*)ScriptManager::GlobalLock);
}

HashMap<VMValue>* TargetTable(ObjClass* klass, HashMap<VMValue>* global) {
    return klass ? klass->Methods : global;
}

void FreeRecord(Obj* object) {
    GarbageCollector::GarbageSize -= (uint32_t)GetObjectRecordSize(object->Type);
    ObjectAllocator::Free(object, object->BlockClass);
}

// An array's vector and a map's tables live in the object's own block, so
// they are destroyed in place; the block goes with the record.
void FreeArrayContents(ObjArray* array) {
    array->Values->~ArrayValues();
    array->Values = nullptr;
}

// A map or an instance whose tables ran out of memory while it was being
// made has null in their place; the sweep frees what there is.
void FreeMapContents(ObjMap* map) {
    if (map->Keys) {
        map->Keys->ForAll([](uint32_t, char* key) { FreeMapKey(key); });
        map->Keys->~HashMap();
    }
    if (map->Values)
        map->Values->~HashMap();
    map->Keys = nullptr;
    map->Values = nullptr;
}

// The table lives in the instance's own block (see NewInstance).
void FreeInstanceFields(ObjInstance* instance) {
    if (instance->Fields)
        instance->Fields->~HashMap();
    instance->Fields = nullptr;
}

// A material belongs to its own script object: when that object goes, the
// material leaves the renderer's list and is deleted. A material already
// taken out of the list belongs to someone else and is left alone.
void ReleaseMaterial(ObjMaterial* object) {
    Material* material = object->EngineMaterial;
    object->EngineMaterial = nullptr;
    if (material && Material::Remove(material) && material->Object == object)
        delete material;
}

void CloseStream(ObjStream* stream) {
    if (!stream->Closed && stream->EngineStream)
        stream->EngineStream->Close();
    stream->EngineStream = nullptr;
    stream->Closed = true;
}

}  // namespace

// ---- threads and the global lock ------------------------------------------------------

bool ScriptManager::TakeLock() {
    if (!GlobalLock)
        return true;
    if (SDL_LockMutex((SDL_mutex*)GlobalLock) != 0)
        return false;
    LockDepth++;
    return true;
}

void ScriptManager::GiveLock() {
    if (!GlobalLock)
        return;
    LockDepth--;
    SDL_UnlockMutex((SDL_mutex*)GlobalLock);
}

int ScriptManager::ReleaseLock() {
    int depth = LockDepth;
    for (int i = 0; i < depth; i++)
        Unlock();
    return depth;
}

void ScriptManager::RetakeLock(int depth) {
    for (int i = 0; i < depth && GlobalLock; i++) {
        SDL_LockMutex((SDL_mutex*)GlobalLock);
        LockDepth++;
    }
}

int ScriptManager::AcquireThread() {
    TakeGlobalLock();
    int id = -1;
    for (int i = 1; i < THREAD_COUNT_MAX && id < 0 && !s_Stopping; i++) {
        if (!s_ThreadInUse[i]) {
            s_ThreadInUse[i] = true;
            ThreadCount++;
            id = i;
        }
    }
    GiveGlobalLock();
    return id;
}

void ScriptManager::ReleaseThread(int id) {
    if (id <= 0 || id >= THREAD_COUNT_MAX)
        return;
    TakeGlobalLock();
    if (s_ThreadInUse[id]) {
        s_ThreadInUse[id] = false;
        ThreadCount--;
    }
    GiveGlobalLock();
}

// Thread 0 asks the host through its own poll when the stall timer has
// asked it to (LookForQuit); any thread asks the host's interface. A quit
// seen by one thread stops the runs of all, as the loop's quit would.
bool ScriptManager::OwnRunStops() {
    if (Threads[s_OwnRecord].LookForQuit())
        return true;
    if (!Host::QuitRequested())
        return false;
    VMThread::RequestQuit();
    return true;
}

namespace {

// The most bytes of a value that is not callable shown when a thread is
// asked to run it.
const size_t CalleeTextMax = 80;

// What a new script thread runs; owned by that thread.
struct ScriptThreadBlock {
    VMValue Callee;
    int ID;
    std::vector<VMValue> Args;
};

int RunScriptThread(void* data) {
    ScriptThreadBlock* block = (ScriptThreadBlock*)data;
    s_OwnRecord = block->ID;
    VMThread* thread = &ScriptManager::Threads[block->ID];
    thread->ResetStack();
    thread->FrameCount = 0;
    thread->Push(block->Callee);
    for (VMValue arg : block->Args)
        thread->Push(arg);
    thread->RunValue(block->Callee, (int)block->Args.size());
    thread->ResetStack();
    int id = block->ID;
    delete block;
    ScriptManager::ReleaseThread(id);
    Log::Print(LOG_IMPORTANT, "Thread %d closed.", ScriptManager::ThreadCount.load());
    return 0;
}

}  // namespace

bool ScriptManager::StartScriptThread(VMValue callee, int argCount, VMValue* args, uint32_t callerID) {
    VMValue function = callee;
    if (IsBoundMethod(callee))
        function = AsBoundMethod(callee)->Method ? ObjectVal(AsBoundMethod(callee)->Method) : NullVal();
    if (!IsFunction(function)) {
        // The value follows the error, and only an error the log writes: a
        // script that calls this in a loop must not fill standard output.
        // Anything may stand here, a string of a gigabyte too: its short form.
        if (Log::Print(LOG_ERROR, "No callback.")) {
            Values::Summary summary = Values::Summarize(callee, CalleeTextMax);
            if (summary.Size.empty())
                printf("%s\n", summary.Text.c_str());
            else
                printf("%s... (%s)\n", summary.Text.c_str(), summary.Size.c_str());
        }
        return false;
    }

    // The record, its OS thread and the new thread's entry are taken as one
    // step, so that a stop either finds the new thread or refuses it.
    TakeGlobalLock();
    int id = AcquireThread();
    if (id < 0) {
        bool stopping = s_Stopping;
        GiveGlobalLock();
        if (!stopping)
            Threads[callerID].ThrowRuntimeError(false, "Cannot start a script thread: all %d are running.",
                                                THREAD_COUNT_MAX - 1);
        return false;
    }
    // The record's previous thread has released it and is about to end.
    if (s_ScriptThreads[id]) {
        SDL_WaitThread(s_ScriptThreads[id], nullptr);
        s_ScriptThreads[id] = nullptr;
    }
    ScriptThreadBlock* block = new ScriptThreadBlock{function, id, std::vector<VMValue>(args, args + argCount)};
    SDL_Thread* thread = SDL_CreateThread(RunScriptThread, "_Thread_RunEvent", block);
    if (!thread) {
        delete block;
        ReleaseThread(id);
    }
    s_ScriptThreads[id] = thread;
    GiveGlobalLock();
    return thread != nullptr;
}

// The caller may hold the global lock (an error dialog's "Exit Game" comes
// from inside a native): it is let go, or the threads could not reach the
// point where they stop. Every thread started is waited for, also one that
// has not begun to run, except the caller itself. No thread starts after
// this until ResetThreads.
void ScriptManager::StopScriptThreads() {
    ReleaseLock();
    // Asked first: a thread may hold the lock until it sees the request.
    for (int id = 1; id < THREAD_COUNT_MAX; id++)
        Threads[id].Interrupt.fetch_or(INTERRUPT_QUIT, std::memory_order_relaxed);
    SDL_Thread* running[THREAD_COUNT_MAX] = {};
    TakeGlobalLock();
    s_Stopping = true;
    for (int id = 1; id < THREAD_COUNT_MAX; id++) {
        if (id == s_OwnRecord)
            continue;
        running[id] = s_ScriptThreads[id];
        s_ScriptThreads[id] = nullptr;
    }
    GiveGlobalLock();
    for (SDL_Thread* thread : running) {
        if (thread)
            SDL_WaitThread(thread, nullptr);
    }
}

void ScriptManager::ResetThreads() {
    for (int i = 0; i < THREAD_COUNT_MAX; i++) {
        Threads[i].Reset();
        Threads[i].ID = (uint32_t)i;
        s_ThreadInUse[i] = i == 0;
    }
    ThreadCount = 1;
    s_Stopping = false;
}

// ---- registration ------------------------------------------------------------------------

void ScriptManager::DefineNative(ObjClass* klass, const char* name, NativeFn function) {
    if (!klass || !name || !function)
        return;
    uint32_t hash = Murmur::EncryptString(name);
    if (klass->Methods->Exists(hash))
        return;
    klass->Methods->Put(hash, ObjectVal(NewNative(function)));
}

void ScriptManager::GlobalLinkInteger(ObjClass* klass, const char* name, int* value) {
    if (name)
        TargetTable(klass, Globals)->Put(name, LinkedIntegerVal(value));
}

void ScriptManager::GlobalLinkDecimal(ObjClass* klass, const char* name, float* value) {
    if (name)
        TargetTable(klass, Globals)->Put(name, LinkedDecimalVal(value));
}

void ScriptManager::GlobalConstInteger(ObjClass* klass, const char* name, int value) {
    if (name)
        TargetTable(klass, Constants)->Put(name, IntegerVal(value));
}

void ScriptManager::GlobalConstDecimal(ObjClass* klass, const char* name, float value) {
    if (name)
        TargetTable(klass, Constants)->Put(name, DecimalVal(value));
}

void ScriptManager::LinkStandardLibrary() {
    StandardLibrary::Link();
}

void ScriptManager::LinkExtensions() {}

// ---- conversions -------------------------------------------------------------------------

int32_t ScriptManager::DecimalToInteger(float decimal) {
    // NaN fails both comparisons.
    if (!(decimal >= -2147483648.0f && decimal < 2147483648.0f))
        return INT32_MIN;
    return (int32_t)decimal;
}

VMValue ScriptManager::CastValueAsString(VMValue value, bool prettyPrint) {
    if (IsString(value))
        return value;
    // Storage that cannot be had ends the run as any script allocation does;
    // without it the printer would write to standard output.
    char* text = (char*)ObjectAllocator::Malloc(512);
    if (!text)
        throw std::bad_alloc();
    text[0] = '\0';
    PrintBuffer buffer = {&text, 0, 512};
    Values::PrintValue(&buffer, value, prettyPrint);
    if (!text)
        throw std::bad_alloc();
    if (buffer.Cut) {
        Memory::Free(text);
        return NullVal();
    }
    VMValue result;
    try {
        result = ObjectVal(CopyString(text, (uint32_t)buffer.WriteIndex));
    }
    catch (const std::bad_alloc&) {
        Memory::Free(text);
        throw;
    }
    Memory::Free(text);
    return result;
}

VMValue ScriptManager::CastValueAsString(VMValue value) {
    return CastValueAsString(value, false);
}

VMValue ScriptManager::CastValueAsInteger(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
        return value;
    case VAL_DECIMAL:
        return IntegerVal(DecimalToInteger(value.as.Decimal));
    case VAL_LINKED_INTEGER:
        return IntegerVal(*value.as.LinkedInteger);
    case VAL_LINKED_DECIMAL:
        return IntegerVal(DecimalToInteger(*value.as.LinkedDecimal));
    default:
        return NullVal();
    }
}

VMValue ScriptManager::CastValueAsDecimal(VMValue value) {
    switch (value.Type) {
    case VAL_DECIMAL:
        return value;
    case VAL_INTEGER:
        return DecimalVal((float)value.as.Integer);
    case VAL_LINKED_INTEGER:
        return DecimalVal((float)*value.as.LinkedInteger);
    case VAL_LINKED_DECIMAL:
        return DecimalVal(*value.as.LinkedDecimal);
    default:
        return NullVal();
    }
}

bool ScriptManager::DoIntegerConversion(VMValue& value, uint32_t threadID) {
    VMValue result = CastValueAsInteger(value);
    if (IsNull(result)) {
        Threads[threadID].ThrowRuntimeError(false, "Expected value to be of type %s; value was of type %s.",
                                            GetTypeString(VAL_INTEGER), GetValueTypeString(value));
        return false;
    }
    value = result;
    return true;
}

bool ScriptManager::DoDecimalConversion(VMValue& value, uint32_t threadID) {
    VMValue result = CastValueAsDecimal(value);
    if (IsNull(result)) {
        Threads[threadID].ThrowRuntimeError(false, "Expected value to be of type %s; value was of type %s.",
                                            GetTypeString(VAL_DECIMAL), GetValueTypeString(value));
        return false;
    }
    value = result;
    return true;
}

VMValue ScriptManager::DelinkValue(VMValue value) {
    if (value.Type == VAL_LINKED_INTEGER)
        return IntegerVal(*value.as.LinkedInteger);
    if (value.Type == VAL_LINKED_DECIMAL)
        return DecimalVal(*value.as.LinkedDecimal);
    return value;
}

VMValue ScriptManager::Concatenate(VMValue a, VMValue b) {
    ObjString* left = AsString(a);
    ObjString* right = AsString(b);
    if ((uint64_t)left->Length + right->Length > STRING_LENGTH_MAX)
        return NullVal();
    ObjString* result = AllocString(left->Length + right->Length);
    memcpy(result->Chars, left->Chars, left->Length);
    memcpy(result->Chars + left->Length, right->Chars, right->Length);
    return ObjectVal(result);
}

bool ScriptManager::ValueFalsey(VMValue value) {
    switch (value.Type) {
    case VAL_NULL:
        return true;
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        return AsIntegerLike(value) == 0;
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL: {
        float decimal = AsDecimalLike(value);
        return decimal == 0.0f || std::isnan(decimal);
    }
    default:
        return false;
    }
}

bool ScriptManager::ValuesEqual(VMValue a, VMValue b) {
    a = DelinkValue(a);
    b = DelinkValue(b);
    if (a.Type != b.Type)
        return false;
    switch (a.Type) {
    case VAL_NULL:
        return true;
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

bool ScriptManager::ValuesSortaEqual(VMValue a, VMValue b) {
    a = DelinkValue(a);
    b = DelinkValue(b);
    if (IsNull(a))
        return IsNull(b);
    if (IsNumber(a)) {
        if (IsInteger(a) && IsInteger(b))
            return a.as.Integer == b.as.Integer;
        if (!IsNumber(b))
            return false;
        float x = AsDecimal(CastValueAsDecimal(a));
        float y = AsDecimal(CastValueAsDecimal(b));
        return !(x < y) && !(x > y);
    }
    if (!IsObject(a) || !IsObject(b))
        return false;

    Obj* left = AsObject(a);
    Obj* right = AsObject(b);
    if (left->Type == OBJ_STRING && right->Type == OBJ_STRING) {
        ObjString* x = (ObjString*)left;
        ObjString* y = (ObjString*)right;
        return x->Length == y->Length && memcmp(x->Chars, y->Chars, x->Length) == 0;
    }
    if (left->Type == OBJ_BOUND_METHOD && right->Type == OBJ_BOUND_METHOD) {
        ObjBoundMethod* x = (ObjBoundMethod*)left;
        ObjBoundMethod* y = (ObjBoundMethod*)right;
        return ValuesEqual(x->Receiver, y->Receiver) && x->Method == y->Method;
    }
    return left == right;
}

// ---- release --------------------------------------------------------------------------------

void ScriptManager::FreeValue(VMValue value) {
    if (!IsObject(value))
        return;
    Obj* object = AsObject(value);
    switch (object->Type) {
    case OBJ_BOUND_METHOD:
        FreeRecord(object);
        break;
    case OBJ_STRING:
        FreeString((ObjString*)object);
        break;
    case OBJ_INSTANCE:
        FreeInstanceFields((ObjInstance*)object);
        FreeRecord(object);
        break;
    case OBJ_ARRAY:
        FreeArrayContents((ObjArray*)object);
        FreeRecord(object);
        break;
    case OBJ_MAP:
        FreeMapContents((ObjMap*)object);
        FreeRecord(object);
        break;
    case OBJ_STREAM:
        CloseStream((ObjStream*)object);
        FreeRecord(object);
        break;
    case OBJ_MATERIAL:
        ReleaseMaterial((ObjMaterial*)object);
        FreeRecord(object);
        break;
    default:
        break;
    }
}

void ScriptManager::FreeString(ObjString* string) {
    if (!HasInlineChars(string))
        Memory::Free(string->Chars);
    FreeRecord(string);
}

void ScriptManager::FreeFunction(ObjFunction* function) {
    if (function->Name)
        FreeValue(ObjectVal(function->Name));
    if (function->ClassName)
        FreeValue(ObjectVal(function->ClassName));
    if (function->Chunk.Constants) {
        for (VMValue constant : *function->Chunk.Constants)
            FreeValue(constant);
    }
    function->Chunk.Free();
    FreeRecord(function);
}

void ScriptManager::FreeClass(ObjClass* klass) {
    klass->Methods->ForAll([](uint32_t hash, VMValue value) { FreeNativeValue(hash, value); });
    delete klass->Methods;
    delete klass->Fields;
    if (klass->Name)
        FreeValue(ObjectVal(klass->Name));
    FreeRecord(klass);
}

void ScriptManager::FreeNamespace(ObjNamespace* ns) {
    delete ns->Fields;
    if (ns->Name)
        FreeValue(ObjectVal(ns->Name));
    FreeRecord(ns);
}

void ScriptManager::FreeEnumeration(ObjEnum* enumeration) {
    delete enumeration->Fields;
    if (enumeration->Name)
        FreeValue(ObjectVal(enumeration->Name));
    FreeRecord(enumeration);
}

void ScriptManager::FreeModule(ObjModule* module) {
    delete module->Functions;
    delete module->Locals;
    module->Functions = nullptr;
    module->Locals = nullptr;
}

void ScriptManager::FreeNativeValue(uint32_t, VMValue value) {
    if (IsNative(value))
        FreeRecord(AsObject(value));
}

void ScriptManager::FreeGlobalValue(uint32_t, VMValue value) {
    if (!IsObject(value))
        return;
    Obj* object = AsObject(value);
    if (FreedGlobals.count(object))
        return;
    switch (object->Type) {
    case OBJ_CLASS:
        FreeClass((ObjClass*)object);
        break;
    case OBJ_NATIVE:
        FreeRecord(object);
        break;
    case OBJ_NAMESPACE:
        delete ((ObjNamespace*)object)->Fields;
        FreeRecord(object);
        break;
    case OBJ_ENUM:
        delete ((ObjEnum*)object)->Fields;
        FreeRecord(object);
        break;
    default:
        return;
    }
    FreedGlobals.insert(object);
}

void ScriptManager::DisposeGlobalValueTable(HashMap<VMValue>* table) {
    table->ForAll([](uint32_t hash, VMValue value) { FreeGlobalValue(hash, value); });
    delete table;
}

bool ScriptManager::IsGlobalable(VMValue value) {
    if (!IsObject(value))
        return true;
    switch (ObjectType(value)) {
    case OBJ_CLASS:
    case OBJ_FUNCTION:
    case OBJ_NATIVE:
    case OBJ_NAMESPACE:
    case OBJ_ENUM:
    case OBJ_MODULE:
        return true;
    default:
        return false;
    }
}

void ScriptManager::RemoveNonGlobalableValue(uint32_t hash, VMValue value) {
    if (hash != 0 && !IsGlobalable(value))
        Globals->Remove(hash);
}

// Releases every object still on the collector's list, with everything it
// owns. Objects refer to one another only through this list, so each record
// frees only its own buffers and tables here.
void ScriptManager::FreeRemainingObjects() {
    Obj* object = GarbageCollector::RootObject;
    while (object) {
        Obj* next = object->Next;
        switch (object->Type) {
        case OBJ_CLASS:
            delete ((ObjClass*)object)->Methods;
            delete ((ObjClass*)object)->Fields;
            break;
        case OBJ_CLOSURE:
            Memory::Free(((ObjClosure*)object)->Upvalues);
            break;
        case OBJ_FUNCTION:
            ((ObjFunction*)object)->Chunk.Free();
            break;
        case OBJ_INSTANCE:
            FreeInstanceFields((ObjInstance*)object);
            break;
        case OBJ_STRING:
            if (!HasInlineChars((ObjString*)object))
                Memory::Free(((ObjString*)object)->Chars);
            break;
        case OBJ_ARRAY:
            FreeArrayContents((ObjArray*)object);
            break;
        case OBJ_MAP:
            FreeMapContents((ObjMap*)object);
            break;
        case OBJ_STREAM:
            CloseStream((ObjStream*)object);
            break;
        case OBJ_NAMESPACE:
            delete ((ObjNamespace*)object)->Fields;
            break;
        case OBJ_ENUM:
            delete ((ObjEnum*)object)->Fields;
            break;
        case OBJ_MODULE:
            FreeModule((ObjModule*)object);
            break;
        case OBJ_MATERIAL:
            ReleaseMaterial((ObjMaterial*)object);
            break;
        default:
            break;
        }
        FreeRecord(object);
        object = next;
    }
    GarbageCollector::RootObject = nullptr;
}

// ---- collection triggers -------------------------------------------------------------------

// Script threads allocate, and so count, under the global lock: the count
// is read under it too.
void ScriptManager::RequestGarbageCollection() {
    Lock();
    if (GarbageCollector::CollectionDue()) {
        uint32_t before = GarbageCollector::GarbageSize;
        ForceGarbageCollection();
        uint32_t after = GarbageCollector::GarbageSize;
        Log::Print(LOG_INFO, "%04X: Freed garbage from %u to %u (%d), next GC at %d", (unsigned)Scene::Frame,
                   before, after, (int)(after - before), (int)GarbageCollector::NextGC);
    }
    Unlock();
}

void ScriptManager::ForceGarbageCollection() {
    if (ThreadCount == 1) {
        GarbageCollector::Collect();
        return;
    }
    if (!GlobalLock || SDL_LockMutex((SDL_mutex*)GlobalLock) != 0)
        return;
    if (ThreadCount <= 1)
        GarbageCollector::Collect();
    SDL_UnlockMutex((SDL_mutex*)GlobalLock);
}
