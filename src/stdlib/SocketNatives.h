// The SocketClient and HTTP classes: one WebSocket connection that scripts
// poll, and URL downloads.
//
// There is a single process-wide client, without a lock: only one script
// thread may use the SocketClient natives. Without a client they do
// nothing and answer 0 or null. Closing the client, or opening a new one
// over it, sends its close frame and releases its socket at once.
//
// The engine's HTTP::GET has no client behind it yet and always fails, so
// HTTP.GetString gives null and HTTP.GetToFile writes nothing.
#ifndef QUERN_STDLIB_SOCKET_NATIVES_H
#define QUERN_STDLIB_SOCKET_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (url): 1 once a "ws://" connection is made.
VMValue SocketClient_Open(int argCount, VMValue* args, uint32_t threadID);
VMValue SocketClient_Close(int argCount, VMValue* args, uint32_t threadID);
VMValue SocketClient_IsOpen(int argCount, VMValue* args, uint32_t threadID);
// (timeout ms): waits for the socket, receives and sends; 1 with a client.
VMValue SocketClient_Poll(int argCount, VMValue* args, uint32_t threadID);
// (): the received payload bytes ready to read.
VMValue SocketClient_BytesToRead(int argCount, VMValue* args, uint32_t threadID);
// (): the next 4 bytes, little-endian.
VMValue SocketClient_ReadDecimal(int argCount, VMValue* args, uint32_t threadID);
VMValue SocketClient_ReadInteger(int argCount, VMValue* args, uint32_t threadID);
// (): the bytes up to the next NUL.
VMValue SocketClient_ReadString(int argCount, VMValue* args, uint32_t threadID);
// (value): one binary frame of 4 little-endian bytes.
VMValue SocketClient_WriteDecimal(int argCount, VMValue* args, uint32_t threadID);
VMValue SocketClient_WriteInteger(int argCount, VMValue* args, uint32_t threadID);
// (text): one text frame.
VMValue SocketClient_WriteString(int argCount, VMValue* args, uint32_t threadID);

// (url, callback): the content as a string, or null.
VMValue HTTP_GetString(int argCount, VMValue* args, uint32_t threadID);
// (url, path, wait): downloads into the file ("save://" in the save folder),
// on a thread of its own unless wait is non-zero.
VMValue HTTP_GetToFile(int argCount, VMValue* args, uint32_t threadID);

NativeList SocketClientNativeList();
NativeList HTTPNativeList();

#endif
