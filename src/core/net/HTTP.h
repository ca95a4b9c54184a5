// The class behind the script HTTP natives. The engine has no HTTP
// transport, so every request fails.
#ifndef QUERN_CORE_NET_HTTP_H
#define QUERN_CORE_NET_HTTP_H

#include "Prelude.h"

struct ObjBoundMethod;

class HTTP {
public:
    // Returns false and touches none of its outputs.
    static bool GET(const char* url, unsigned char** data, unsigned* length, ObjBoundMethod* callback);
};

#endif
