// Symbol lookup past the caller's own definitions, for the preloaded
// tracing library that wraps SDL calls of the engine it is loaded into.
#ifndef QUERN_PLATFORM_SYMBOLS_H
#define QUERN_PLATFORM_SYMBOLS_H

#include "Prelude.h"

namespace Platform {

// The next definition of a symbol in the search order after the calling
// library's own (the one a wrapper forwards to); null when there is none.
void* FindNextSymbol(const char* name);

}  // namespace Platform

#endif
