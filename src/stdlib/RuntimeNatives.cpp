/*
 * Natives for JSON printing, stream serialization and script threads. Each native checks its
 * argument count and argument types through LOCAL helpers, then hands off to ScriptManager,
 * Serializer or Wait. The stream natives refuse a closed or engine-less stream with a runtime
 * error before building a Serializer over it. Sleep releases the global script lock around the
 * wait and retakes it at the depth it had.
 */
#include "Prelude.h"

#include "stdlib/RuntimeNatives.h"

#include "core/Wait.h"
#include "script/ScriptManager.h"
#include "script/Serializer.h"
#include "stdlib/NativeArguments.h"

VMValue JSON_ToString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int pretty = LOCAL::GetInteger(args, 1, threadID);
    // Any nonzero integer selects pretty printing.
    VMValue text = ScriptManager::CastValueAsString(args[0], pretty != 0);
    // When the cast gives null, the thread's string length check is run with the largest possible
    // length, and null is still returned.
    if (IsNull(text))
        ScriptManager::Threads[threadID].CheckStringLength(UINT64_MAX);
    return text;
}

VMValue Serializer_ReadFromStream(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    if (!stream)
        return NullVal();
    // Closed and engine-less streams are treated alike, with a non-fatal runtime error and a null
    // result.
    if (stream->Closed || !stream->EngineStream) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot read closed stream!");
        return NullVal();
    }
    // A fresh Serializer is built over the engine stream on each call, so no serializer state
    // carries over between calls.
    Serializer serializer(stream->EngineStream);
    return serializer.Retrieve();
}

VMValue Serializer_WriteToStream(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    if (!stream)
        return NullVal();
    if (stream->Closed || !stream->EngineStream) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot write to closed stream!");
        return NullVal();
    }
    // Read-only streams are refused only when writing.
    if (!stream->Writable) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot write to read-only stream!");
        return NullVal();
    }
    Serializer serializer(stream->EngineStream);
    serializer.Store(args[1]);
    return NullVal();
}

VMValue Thread_RunEvent(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    // The first argument is the callable and the rest follow it. Example: RunEvent(f, 1, 2) has
    // argCount 3 and passes 2 arguments starting at args + 1.
    ScriptManager::StartScriptThread(args[0], argCount - 1, args + 1, threadID);
    return NullVal();
}

// A negative time would reach SDL_Delay as some 49 days. The sleeper lets go
// of the global script lock, which the call of a native holds, so that the
// other script threads run meanwhile; the sleep ends early when the game is
// asked to quit or the thread's run is stopped, as every wait does.
VMValue Thread_Sleep(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int milliseconds = LOCAL::GetInteger(args, 0, threadID);
    // Zero or a negative time returns at once, without releasing the lock.
    if (milliseconds <= 0)
        return NullVal();
    // ReleaseLock returns the lock's depth, and RetakeLock must get that same value back after the
    // wait, or the lock would not be restored as it was.
    int depth = ScriptManager::ReleaseLock();
    Wait::Sleep(milliseconds);
    ScriptManager::RetakeLock(depth);
    return NullVal();
}

// ==== lists ========================================================================================

NativeList SerializerNativeList() {
    static const NativeEntry natives[] = {
        {"WriteToStream", Serializer_WriteToStream},
        {"ReadFromStream", Serializer_ReadFromStream},
    };
    return MakeNativeList(natives);
}

NativeList ThreadNativeList() {
    static const NativeEntry natives[] = {
        {"RunEvent", Thread_RunEvent},
        {"Sleep", Thread_Sleep},
    };
    return MakeNativeList(natives);
}
