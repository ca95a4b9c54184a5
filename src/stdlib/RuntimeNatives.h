// The natives the script runtime itself relies on: value printing, the
// serializer and script threads. Scripts call them as JSON.ToString,
// Serializer.WriteToStream, Serializer.ReadFromStream, Thread.RunEvent and Thread.Sleep.
//
// Each checks its argument count first and returns null at once when it is
// wrong.
#ifndef QUERN_STDLIB_RUNTIME_NATIVES_H
#define QUERN_STDLIB_RUNTIME_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (value, integer pretty): the value's printed form; a string as it is.
VMValue JSON_ToString(int argCount, VMValue* args, uint32_t threadID);
// (stream): the value stored in the stream from its position, or null.
VMValue Serializer_ReadFromStream(int argCount, VMValue* args, uint32_t threadID);
// (stream, value): stores the value and everything it reaches; null.
VMValue Serializer_WriteToStream(int argCount, VMValue* args, uint32_t threadID);
// (function or bound method, arguments...): runs the function with the
// arguments on a new script thread; null at once.
VMValue Thread_RunEvent(int argCount, VMValue* args, uint32_t threadID);

// (milliseconds): suspends the calling thread; a negative time sleeps not at all.
VMValue Thread_Sleep(int argCount, VMValue* args, uint32_t threadID);

// The natives of each class, in registration order.
NativeList SerializerNativeList();
NativeList ThreadNativeList();

#endif
