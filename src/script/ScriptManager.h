// The script runtime: global tables, loaded bytecode, modules and classes,
// the eight interpreter threads, the natives interface, the value
// conversions shared by interpreter, compiler and natives, and the global
// script lock.
#ifndef QUERN_SCRIPT_SCRIPT_MANAGER_H
#define QUERN_SCRIPT_SCRIPT_MANAGER_H

#include "Prelude.h"

#include <atomic>
#include <set>
#include <vector>

#include "core/hash/HashMap.h"
#include "script/Bytecode.h"
#include "script/Types.h"
#include "script/VMThread.h"

class Entity;
class ObjectList;
class ScriptEntity;

class ScriptManager {
public:
    static HashMap<VMValue>* Globals;
    static HashMap<VMValue>* Constants;
    static HashMap<BytecodeContainer>*& Sources;
    static HashMap<ObjClass*>*& Classes;
    static HashMap<char*>*& Tokens;
    static std::vector<ObjModule*>& ModuleList;
    static std::vector<ObjClass*>& ClassImplList;
    static std::vector<ObjNamespace*>& AllNamespaces;
    static std::set<Obj*>& FreedGlobals;
    static bool& LoadAllClasses;

    static VMThread Threads[THREAD_COUNT_MAX];
    // Interpreter records in use: 1 (the engine's thread 0) plus the script
    // threads running. Changed under the global lock, read without it on
    // every call and property access: atomic, so that a thread that sees 1
    // also sees what the last script thread did before it ended.
    static std::atomic<int32_t> ThreadCount;
    static void*& GlobalLock;
    // How deep this OS thread holds the global lock. A Lock that finds one
    // thread running takes nothing; counting what was really taken keeps
    // every Unlock balanced even when a script thread starts or ends in
    // between.
    static inline thread_local int LockDepth = 0;

    // ---- start-up and shutdown -----------------------------------------------------
    static void Init();
    // Releases every table, module and script object the runtime made.
    static void Dispose();
    // Every member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();
    static void ResetStack();

    // ---- threads and the global lock ------------------------------------------------
    // Takes the recursive global lock while more than one thread runs; free
    // with one thread, and inline then, as every call and property access
    // asks for it. Every Lock is paired with an Unlock.
    static bool Lock() {
        if (QUERN_LIKELY(ThreadCount <= 1 && LockDepth == 0))
            return true;
        return TakeLock();
    }
    static void Unlock() {
        if (QUERN_LIKELY(LockDepth == 0))
            return;
        GiveLock();
    }
    // Lets go of the lock however deep this thread holds it, for a wait that
    // must not hold up the other threads; the depth, for RetakeLock.
    static int ReleaseLock();
    static void RetakeLock(int depth);
    // Reserves a free script-thread record (1 to 7) and counts it in
    // ThreadCount; -1 when all seven are busy.
    static int AcquireThread();
    // Frees a record taken by AcquireThread.
    static void ReleaseThread(int id);
    // Whether the calling thread's script runs are to stop: its record is
    // asked to quit, or the host is, which then stops every run. The test
    // every wait makes (core/Wait.h) on the threads that run scripts.
    static bool OwnRunStops();
    // Clears all eight records; only thread 0 stays in use, and script
    // threads may start again after a stop.
    static void ResetThreads();
    // Runs a function (or a bound method's function, without its receiver)
    // with argCount arguments on a new OS thread and a free script-thread
    // record. When all seven records are busy, reports a runtime error on the
    // calling thread and starts nothing. The arguments are copied.
    static bool StartScriptThread(VMValue callee, int argCount, VMValue* args, uint32_t callerID);
    // Asks every script thread to stop its run and waits until each has
    // ended, so that what they use can be freed; refuses new ones from then
    // on. Whatever frees what scripts use (the scene's disposal, Dispose, the
    // engine's clean-up) calls it first.
    static void StopScriptThreads();
    // Runs a tile layer's script function (its drawing, or its scan-line
    // set-up on the software renderer) on thread 0 for the view index.
    static void RunLayerFunction(VMValue function, int viewIndex);

    // ---- registration ---------------------------------------------------------------
    static void DefineNative(ObjClass* klass, const char* name, NativeFn function);
    static void GlobalLinkInteger(ObjClass* klass, const char* name, int* value);
    static void GlobalLinkDecimal(ObjClass* klass, const char* name, float* value);
    static void GlobalConstInteger(ObjClass* klass, const char* name, int value);
    static void GlobalConstDecimal(ObjClass* klass, const char* name, float value);
    static void LinkStandardLibrary();
    static void LinkExtensions();

    // ---- value functions ------------------------------------------------------------
    // A string stays itself; any other value becomes a new string of its
    // printed form, or null when that form would pass STRING_LENGTH_MAX.
    static VMValue CastValueAsString(VMValue value, bool prettyPrint);
    static VMValue CastValueAsString(VMValue value);
    static VMValue CastValueAsInteger(VMValue value);
    static VMValue CastValueAsDecimal(VMValue value);
    static bool DoIntegerConversion(VMValue& value, uint32_t threadID);
    static bool DoDecimalConversion(VMValue& value, uint32_t threadID);
    static VMValue DelinkValue(VMValue value);
    // A new string of two strings' texts; null when it would pass
    // STRING_LENGTH_MAX.
    static VMValue Concatenate(VMValue a, VMValue b);
    static bool ValueFalsey(VMValue value);
    static bool ValuesEqual(VMValue a, VMValue b);
    static bool ValuesSortaEqual(VMValue a, VMValue b);
    // A float truncated toward zero; -2147483648 outside the 32-bit range and
    // for NaN.
    static int32_t DecimalToInteger(float decimal);

    // ---- release ----------------------------------------------------------------------
    static void FreeValue(VMValue value);
    static void FreeString(ObjString* string);
    static void FreeFunction(ObjFunction* function);
    static void FreeClass(ObjClass* klass);
    static void FreeNamespace(ObjNamespace* ns);
    static void FreeEnumeration(ObjEnum* enumeration);
    static void FreeModule(ObjModule* module);
    static void FreeNativeValue(uint32_t hash, VMValue value);
    static void FreeGlobalValue(uint32_t hash, VMValue value);
    static void DisposeGlobalValueTable(HashMap<VMValue>* table);
    // Plain values and the program's own definitions (classes, functions,
    // natives, namespaces, enumerations, modules) outlive a scene's globals.
    static bool IsGlobalable(VMValue value);
    static void RemoveNonGlobalableValue(uint32_t hash, VMValue value);

    // ---- collection triggers ----------------------------------------------------------
    static void RequestGarbageCollection();
    static void ForceGarbageCollection();

    // ---- loading ------------------------------------------------------------------------
    static bool LoadScript(char* filename);
    static bool LoadScript(const char* filename);
    static bool LoadScript(uint32_t hash);
    static uint32_t MakeFilenameHash(const char* filename);
    static BytecodeContainer GetBytecodeFromFilenameHash(uint32_t hash);
    static bool RunBytecode(BytecodeContainer container, uint32_t hash);
    static bool CallFunction(const char* functionName);
    static bool ClassExists(const char* name);
    static bool IsStandardLibraryClass(const char* name);
    static ObjClass* GetObjectClass(const char* name);
    // Without reportFailure, for a caller that reports a failure itself, why
    // the class did not load is logged only at the verbose level.
    static bool LoadObjectClass(const char* name, bool addNativeFunctions, bool reportFailure = true);
    static void LoadClasses();
    static ScriptEntity* SpawnObject(const char* objectName);
    // The spawn function of every script object list.
    static Entity* ObjectSpawnFunction(ObjectList* list);
    static void AddNativeObjectFunctions(ObjClass* klass);
    static VMValue DefineMethod(VMThread* thread, ObjFunction* function, uint32_t hash);
    // The parent class, found in the globals by its name the first time it
    // is there; null without one. Inline once known, as every walk up a
    // class chain asks.
    static ObjClass* GetClassParent(ObjClass* klass) {
        if (klass->Parent || klass->ParentHash == 0)
            return klass->Parent;
        return FindClassParent(klass);
    }
    static VMValue GetClassMethod(ObjClass* klass, uint32_t hash);

private:
    static void FreeRemainingObjects();
    // The mutex behind Lock and Unlock.
    static bool TakeLock();
    static void GiveLock();
    static ObjClass* FindClassParent(ObjClass* klass);
};

#endif
