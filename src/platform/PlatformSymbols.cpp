#include "Prelude.h"

#include "platform/PlatformSymbols.h"

#include <dlfcn.h>

namespace Platform {

void* FindNextSymbol(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

}  // namespace Platform
