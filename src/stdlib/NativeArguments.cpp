#include "Prelude.h"

#include "stdlib/NativeArguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/hash/Murmur.h"
#include "core/StringUtils.h"
#include "script/ScriptManager.h"

namespace LOCAL {

bool CheckArgCount(int argCount, int expected, uint32_t threadID) {
    if (argCount == expected)
        return true;
    Report(threadID, "Expected %d arguments but got %d.", expected, argCount);
    return false;
}

bool CheckAtLeastArgCount(int argCount, int minimum, uint32_t threadID) {
    if (argCount >= minimum)
        return true;
    Report(threadID, "Expected at least %d arguments but got %d.", minimum, argCount);
    return false;
}

void Report(uint32_t threadID, const char* format, ...) {
    char message[RUNTIME_MESSAGE_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ScriptManager::Threads[threadID].ThrowRuntimeError(false, "%s", message);
}

void ReportType(VMValue* args, int index, uint32_t threadID, const char* wanted) {
    Report(threadID, "Expected argument %d to be of type %s instead of %s.", index + 1, wanted,
           GetValueTypeString(args[index]));
}

VMValue ReturnString(const char* text) {
    return text ? ReturnString(text, strlen(text)) : NullVal();
}

VMValue ReturnString(const char* text, size_t length) {
    if (!text || !ScriptManager::Lock())
        return NullVal();
    VMValue result = ObjectVal(CopyString(text, (uint32_t)length));
    ScriptManager::Unlock();
    return result;
}

void PutMapValue(ObjMap* map, const char* key, size_t length, VMValue value) {
    uint32_t hash = Murmur::EncryptData(key, (uint32_t)length);
    map->Values->Put(hash, value);
    if (!map->Keys->Exists(hash))
        map->Keys->Put(hash, StringUtils::Duplicate(key, length));
}

void PutMapKey(ObjMap* map, const char* key, size_t length) {
    if (!map->Keys->Exists(Murmur::EncryptData(key, (uint32_t)length)))
        PutMapValue(map, key, length, NullVal());
}

}  // namespace LOCAL
