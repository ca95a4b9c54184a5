// The XML class: XML text read into nested script maps by the engine's XML
// parser. An element with only text becomes that text; repeated elements
// collect into an array; attributes become "#name" keys.
#ifndef QUERN_STDLIB_XML_NATIVES_H
#define QUERN_STDLIB_XML_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (text): the converted root node (a map or a string), or null. Text the
// parser cannot read gives null, with the syntax error's line and column
// in the log.
VMValue XML_Parse(int argCount, VMValue* args, uint32_t threadID);

NativeList XMLNativeList();

#endif
