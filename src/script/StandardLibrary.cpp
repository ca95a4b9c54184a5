// The native argument API: the getters and count checks with which natives
// of the script manager's method classes, the entities and the library read
// their arguments. They need only the script runtime, so they live with it.
#include "Prelude.h"

#include "script/StandardLibrary.h"

#include "script/ScriptManager.h"

namespace {

// ==== argument checks ==============================================================================

void ReportType(VMValue* args, int index, uint32_t threadID, const char* expected) {
    // The index is shown counted from 1. ReturnFromNative runs only when ThrowRuntimeError returns
    // true.
    VMThread* thread = &ScriptManager::Threads[threadID];
    if (thread->ThrowRuntimeError(false, "Expected argument %d to be of type %s instead of %s.", index + 1,
                                  expected, GetValueTypeString(args[index])))
        thread->ReturnFromNative();
}

// The object getters test the argument under the global script lock and
// release it exactly once on every path.
template <typename T>
T* GetObjectArgument(VMValue* args, int index, uint32_t threadID, uint32_t type) {
    // If the lock cannot be taken, the getter returns null without reporting a type error.
    if (!ScriptManager::Lock())
        return nullptr;
    T* object = nullptr;
    if (IsObjectType(args[index], type))
        object = (T*)AsObject(args[index]);
    else
        ReportType(args, index, threadID, GetObjectTypeString(type));
    ScriptManager::Unlock();
    return object;
}

bool ReportCount(const char* format, int expected, int argCount) {
    // Count checks get no thread ID, so the error always goes to thread 0, whichever thread called
    // the native.
    VMThread* thread = &ScriptManager::Threads[0];
    if (thread->ThrowRuntimeError(false, format, expected, argCount))
        thread->ReturnFromNative();
    // Always false, so that each count check can return this result directly.
    return false;
}

}  // namespace

// ==== getters ======================================================================================

int StandardLibrary::GetInteger(VMValue* args, int index, uint32_t threadID) {
    // Linked integers pass too. A decimal argument is reported and gives 0.
    if (IsIntegerLike(args[index]))
        return AsIntegerLike(args[index]);
    ReportType(args, index, threadID, GetTypeString(VAL_INTEGER));
    return 0;
}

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
    ObjString* string = GetObjectArgument<ObjString>(args, index, threadID, OBJ_STRING);
    // Null comes from a type mismatch or a failed lock, so the caller must check before using the
    // characters.
    return string ? string->Chars : nullptr;
}

ObjString* StandardLibrary::GetVMString(VMValue* args, int index, uint32_t threadID) {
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
    if (argCount == expected)
        return true;
    // For example, expected 2 with argCount 3 reports "Expected 2 arguments but got 3." and
    // returns false.
    return ReportCount("Expected %d arguments but got %d.", expected, argCount);
}

bool StandardLibrary::CheckAtLeastArgCount(int argCount, int expected) {
    if (argCount >= expected)
        return true;
    // Only a count below the minimum is reported. Expected 2 with argCount 5 passes, while
    // argCount 1 reports and returns false.
    return ReportCount("Expected at least %d arguments but got %d.", expected, argCount);
}
