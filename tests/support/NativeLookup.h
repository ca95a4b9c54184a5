// Finds a native in one class's table by its script name, so that tests
// call it as scripts reach it.
#ifndef QUERN_TESTS_NATIVE_LOOKUP_H
#define QUERN_TESTS_NATIVE_LOOKUP_H

#include "stdlib/NativeArguments.h"

// The function registered under name, or null.
NativeFn FindNative(NativeList list, const char* name);

#endif
