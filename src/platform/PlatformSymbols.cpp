/*
 * Thin wrappers over dlopen, dlsym and dlerror; dlerror clears its message when read, so each
 * failure text is returned once.
 */
#include "Prelude.h"

#include "platform/PlatformSymbols.h"

#include <dlfcn.h>

namespace Platform {

void* OpenLibrary(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

const char* LibraryError() {
    const char* error = dlerror();
    return error ? error : "";
}

void* FindNextSymbol(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

}  // namespace Platform
