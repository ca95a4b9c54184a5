// The script standard library as the script runtime sees it: the argument
// API that every native reads its arguments with (the method classes', the
// entities' and the library's own), and the library's registration.
//
// Natives get (argCount, args, threadID): the arguments lie in order in the
// caller's value stack, a receiver first when the native is called as a
// method. A getter checks one argument's type; on a mismatch it reports
// "Expected argument %d to be of type %s instead of %s." on the calling
// thread and returns its fallback (0, 0.0 or null), so that the native always
// goes on to return some value. Script errors never unwind.
#ifndef QUERN_SCRIPT_STANDARD_LIBRARY_H
#define QUERN_SCRIPT_STANDARD_LIBRARY_H

#include "Prelude.h"

#include "script/Types.h"

class StandardLibrary {
public:
    // Registers the whole library with the script manager, once, after
    // ScriptManager::Init. Defined with the native classes it registers, in
    // stdlib/StandardLibraryLink.cpp; the getters below are the runtime's own.
    static void Link();

    // ---- argument getters (index counts from 0) ----------------------------------
    // An integer or linked integer; decimals are refused. Fallback 0.
    static int GetInteger(VMValue* args, int index, uint32_t threadID);
    // A decimal or linked decimal, or an integer converted. Fallback 0.0.
    static float GetDecimal(VMValue* args, int index, uint32_t threadID);
    // The characters of a string argument, owned by the string. Fallback null.
    static char* GetString(VMValue* args, int index, uint32_t threadID);
    static ObjString* GetVMString(VMValue* args, int index, uint32_t threadID);
    static ObjArray* GetArray(VMValue* args, int index, uint32_t threadID);
    static ObjMap* GetMap(VMValue* args, int index, uint32_t threadID);
    static ObjInstance* GetInstance(VMValue* args, int index, uint32_t threadID);
    static ObjFunction* GetFunction(VMValue* args, int index, uint32_t threadID);
    static ObjStream* GetStream(VMValue* args, int index, uint32_t threadID);

    // ---- argument counts -------------------------------------------------------------
    // Report a count other than expected (or below it) on thread 0; the
    // native goes on. Each returns whether the count was right, so that a
    // native can stop before it reads arguments it was not given.
    static bool CheckArgCount(int argCount, int expected);
    static bool CheckAtLeastArgCount(int argCount, int expected);
};

#endif
