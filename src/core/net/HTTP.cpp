#include "Prelude.h"

#include "core/net/HTTP.h"

// Reports every GET as failed, ignoring the URL and callback.
bool HTTP::GET(const char*, unsigned char**, unsigned*, ObjBoundMethod*) {
    return false;
}
