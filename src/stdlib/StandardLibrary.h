// The script standard library: the native classes, functions, constants and
// linked engine variables that scripts reach the engine through.
#ifndef QUERN_STDLIB_STANDARD_LIBRARY_H
#define QUERN_STDLIB_STANDARD_LIBRARY_H

#include "Prelude.h"

class StandardLibrary {
public:
    // Registers the whole library with the script manager, once, after
    // ScriptManager::Init.
    static void Link();
};

#endif
