#include "Prelude.h"

#include "stdlib/RuntimeNatives.h"

#include "script/ScriptManager.h"
#include "script/Serializer.h"
#include "stdlib/StandardLibrary.h"

VMValue JSON_ToString(int argCount, VMValue* args, uint32_t threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2))
        return NullVal();
    int pretty = StandardLibrary::GetInteger(args, 1, threadID);
    return ScriptManager::CastValueAsString(args[0], pretty != 0);
}

VMValue Serializer_ReadFromStream(int argCount, VMValue* args, uint32_t threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 1))
        return NullVal();
    ObjStream* stream = StandardLibrary::GetStream(args, 0, threadID);
    if (!stream)
        return NullVal();
    if (stream->Closed || !stream->EngineStream) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot read closed stream!");
        return NullVal();
    }
    Serializer serializer(stream->EngineStream);
    return serializer.Retrieve();
}

VMValue Serializer_WriteToStream(int argCount, VMValue* args, uint32_t threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2))
        return NullVal();
    ObjStream* stream = StandardLibrary::GetStream(args, 0, threadID);
    if (!stream)
        return NullVal();
    if (stream->Closed || !stream->EngineStream) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot write to closed stream!");
        return NullVal();
    }
    if (!stream->Writable) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(false, "Cannot write to read-only stream!");
        return NullVal();
    }
    Serializer serializer(stream->EngineStream);
    serializer.Store(args[1]);
    return NullVal();
}

VMValue Thread_RunEvent(int argCount, VMValue* args, uint32_t threadID) {
    if (!StandardLibrary::CheckAtLeastArgCount(argCount, 1))
        return NullVal();
    ScriptManager::StartScriptThread(args[0], argCount - 1, args + 1, threadID);
    return NullVal();
}
