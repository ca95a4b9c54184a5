// The Stream class: files and game resources opened as script stream
// objects, read and written as fixed-width numbers and strings in either
// byte order.
//
// Every native on a stream checks, in order, its argument count, the
// stream argument, the value argument of a write, that the stream is still
// open and, for writes, that it is writable; only then does the engine
// stream see the call. Offsets reach the stream sign-extended to 64 bits;
// positions, lengths and 64-bit reads come back as their low 32 bits.
#ifndef QUERN_STDLIB_STREAM_NATIVES_H
#define QUERN_STDLIB_STREAM_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- opening, closing and positioning ----------------------------------------------------
// (path, mode): a file opened with the FileStream_ access mode as given (a
// "save://" path inside the save folder, as File's natives take it);
// writable for the write and append modes.
VMValue Stream_FromFile(int argCount, VMValue* args, uint32_t threadID);
// (name): a game resource, read-only.
VMValue Stream_FromResource(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_Close(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_Position(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_Length(int argCount, VMValue* args, uint32_t threadID);

// ---- reading (stream) -----------------------------------------------------------------------
VMValue Stream_ReadByte(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadUInt16(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadUInt16BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadUInt32(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadUInt32BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadUInt64(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadInt16(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadInt16BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadInt32(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadInt32BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadInt64(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_ReadFloat(int argCount, VMValue* args, uint32_t threadID);

// ---- writing (stream, value) ------------------------------------------------------------------
VMValue Stream_WriteByte(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteUInt16(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteUInt16BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteUInt32(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteUInt32BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteUInt64(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteInt16(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteInt16BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteInt32(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteInt32BE(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteInt64(int argCount, VMValue* args, uint32_t threadID);
VMValue Stream_WriteFloat(int argCount, VMValue* args, uint32_t threadID);
// The text and one NUL after it.
VMValue Stream_WriteString(int argCount, VMValue* args, uint32_t threadID);

NativeList StreamNativeList();

#endif
