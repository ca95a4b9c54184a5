// The JSON class: JSON text read into script maps, arrays, strings and
// numbers, and any value written as text (JSON_ToString, with the runtime's
// natives).
#ifndef QUERN_STDLIB_JSON_NATIVES_H
#define QUERN_STDLIB_JSON_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (text): a new map of the top-level object; empty, silently, for text that
// is no object or is malformed. Keys are taken as written. Containers nested
// deeper than JSONDepthMax become null, and a script error says so.
VMValue JSON_Parse(int argCount, VMValue* args, uint32_t threadID);

enum { JSONDepthMax = 512 };

NativeList JSONNativeList();

#endif
