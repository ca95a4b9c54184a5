// Shared libraries opened while running, and symbol lookup: libraries that
// few games need are loaded on first use rather than at process start, and
// the preloaded tracing library wraps SDL calls of the engine it is loaded
// into.
#ifndef QUERN_PLATFORM_SYMBOLS_H
#define QUERN_PLATFORM_SYMBOLS_H

#include "Prelude.h"

namespace Platform {

// The library (a file name is looked for where the dynamic loader looks),
// with every symbol bound now and kept out of the global namespace; null
// when it cannot be loaded (see LibraryError).
void* OpenLibrary(const char* name);
// The symbol's address in an opened library, or null.
void* FindLibrarySymbol(void* library, const char* name);
// The loader's text for its last failure (for a log line), or "" when there
// was none since the last call.
const char* LibraryError();

// The next definition of a symbol in the search order after the calling
// library's own (the one a wrapper forwards to); null when there is none.
void* FindNextSymbol(const char* name);

}  // namespace Platform

#endif
