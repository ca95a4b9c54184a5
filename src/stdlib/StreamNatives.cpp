/*
 * Exposes engine streams to scripts as stream objects: files opened through SavePath, and game
 * resources. Every native checks its argument count and stream argument first, and only then
 * reaches the engine Stream. Most natives share one read or write path, built from templates and
 * from structs of member pointers. The ObjStream's Closed, EngineStream and Writable fields are
 * the shared state. Stream_Close sets Closed and clears EngineStream, so from then on every native
 * on that object reports a closed stream instead of calling into it.
 */
#include "Prelude.h"

#include "stdlib/StreamNatives.h"

#include <climits>
#include <cstring>

#include "core/io/FileStream.h"
#include "core/io/ResourceStream.h"
#include "core/io/SavePath.h"
#include "core/Memory.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

// ==== checks =======================================================================================

// The stream argument when it is a stream object that is still open; else
// null, after reporting the closed-stream message.
ObjStream* GetOpenStream(VMValue* args, uint32_t threadID, const char* closedMessage) {
    // A null here means the first argument gave no stream object; this function adds no
    // closed-stream report in that case.
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    if (!stream)
        return nullptr;
    // Both conditions are tested. Stream_Close sets both, and either one alone is enough to treat
    // the stream as closed.
    if (stream->Closed || !stream->EngineStream) {
        LOCAL::Report(threadID, "%s", closedMessage);
        return nullptr;
    }
    return stream;
}

// The checks of a write that come after the value was read.
Stream* GetWritableStream(ObjStream* stream, uint32_t threadID) {
    // The closed check comes before the read-only check, so a closed read-only stream reports as
    // closed.
    if (stream->Closed || !stream->EngineStream) {
        LOCAL::Report(threadID, "Cannot write to closed stream!");
        return nullptr;
    }
    // Writable is fixed when the object is made. It is true only for FromFile in write or append
    // mode; resource streams are never writable.
    if (!stream->Writable) {
        LOCAL::Report(threadID, "Cannot write to read-only stream!");
        return nullptr;
    }
    return stream->EngineStream;
}

// ==== the read and write families ==================================================================

template <typename T, T (Stream::*Read)()>
VMValue ReadInteger(int argCount, VMValue* args, uint32_t threadID) {
    // T only names the width; the member's result goes through uint32_t. ReadInt16 of -2 becomes
    // 0xFFFFFFFE and then -2 again, so the sign survives. A 64-bit read of 0x100000005 returns 5.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot read closed stream!");
    if (!stream)
        return NullVal();
    // Wider values keep their low 32 bits.
    return IntegerVal((int)(uint32_t)(stream->EngineStream->*Read)());
}

// The script integer is converted to T before the write. WriteByte of 300 stores 44 (300 mod 256),
// and WriteInt16 of 40000 stores the bits 0x9C40.
template <typename T, void (Stream::*Write)(T)>
VMValue WriteInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // The stream is fetched, then the value, and only then are the open and writable checks made.
    // A write to a closed stream therefore still reads its value argument first.
    ObjStream* object = LOCAL::GetStream(args, 0, threadID);
    if (!object)
        return NullVal();
    int value = LOCAL::GetInteger(args, 1, threadID);
    if (Stream* stream = GetWritableStream(object, threadID))
        (stream->*Write)((T)value);
    return NullVal();
}

// A move of the stream's position, and the report for a closed stream.
struct StreamMove {
    // Every move takes a 64-bit offset.
    void (Stream::*Move)(int64_t);
    const char* ClosedMessage;
};

// The addresses of these three objects are template arguments to FamilyNative in StreamNativeList,
// so they live at namespace scope for the whole run.
constexpr StreamMove Seek{&Stream::Seek, "Cannot seek closed stream!"};
constexpr StreamMove SeekEnd{&Stream::SeekEnd, "Cannot seek closed stream!"};
constexpr StreamMove Skip{&Stream::Skip, "Cannot skip closed stream!"};

// (stream, offset).
VMValue MoveStream(int argCount, VMValue* args, uint32_t threadID, const StreamMove* move) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, move->ClosedMessage);
    if (!stream)
        return NullVal();
    // The 32-bit script offset is sign-extended. Skip with -4 passes -4 and not 4294967292.
    int offset = LOCAL::GetInteger(args, 1, threadID);
    (stream->EngineStream->*move->Move)((int64_t)offset);
    return NullVal();
}

// Reads a NUL-terminated block with a Stream reader and returns it as a string.
VMValue ReadText(int argCount, VMValue* args, uint32_t threadID, char* (Stream::*read)()) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot read closed stream!");
    if (!stream)
        return NullVal();
    // The caller owns the returned buffer. It is freed on every path below, including when the
    // text is too long for a script string.
    char* text = (stream->EngineStream->*read)();
    VMValue result = NullVal();
    size_t length = text ? strlen(text) : 0;
    // A null read, or a length that CheckStringLength refuses, leaves result as null. The text is
    // still freed.
    if (text && ScriptManager::Threads[threadID].CheckStringLength(length))
        result = LOCAL::ReturnString(text, length);
    Memory::Free(text);
    return result;
}

// A position or length as a script integer. A file may pass 2 GiB, which
// no script integer holds: that is an error, never a count wrapped to a
// negative one that a script would take for a size.
VMValue SizeValue(size_t size, const char* what, uint32_t threadID) {
    // 2147483647 comes back as is. 2147483648 is reported and gives null.
    if (size <= (size_t)INT32_MAX)
        return IntegerVal((int32_t)size);
    LOCAL::Report(threadID, "Stream %s %zu is larger than a script integer holds (at most %d).", what, size,
                  (int)INT32_MAX);
    return NullVal();
}

// The caller hands over engineStream. When the script lock cannot be held, the stream is closed
// here, because no script object will own it.
VMValue NewStreamValue(Stream* engineStream, bool writable) {
    ScriptLock lock;
    if (!lock.Held()) {
        engineStream->Close();
        return NullVal();
    }
    return ObjectVal(NewStream(engineStream, writable));
}

}  // namespace

// ==== opening, closing and positioning =============================================================

VMValue Stream_FromFile(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // The mode is read even when the path is missing; the null path is only tested afterwards.
    char* path = LOCAL::GetString(args, 0, threadID);
    int mode = LOCAL::GetInteger(args, 1, threadID);
    if (!path)
        return NullVal();
    // The mode reaches SavePath::Open unchanged, reinterpreted as unsigned.
    FileStream* stream = SavePath::Open(path, (uint32_t)mode);
    if (!stream) {
        LOCAL::Report(threadID, "Could not open file stream \"%s\"!", path);
        return NullVal();
    }
    // Only an exact match with the write or append mode gives a writable object. Every other mode,
    // read included, gives a read-only one.
    bool writable = mode == FileStream::WRITE_ACCESS || mode == FileStream::APPEND_ACCESS;
    return NewStreamValue(stream, writable);
}

// (name): the name is reported in the failure message, and the object is always read-only.
VMValue Stream_FromResource(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    ResourceStream* stream = ResourceStream::New(name);
    if (!stream) {
        LOCAL::Report(threadID, "Could not open resource stream \"%s\"!", name);
        return NullVal();
    }
    return NewStreamValue(stream, false);
}

// Closing twice is reported through GetOpenStream, and nothing is passed to the engine stream a
// second time.
VMValue Stream_Close(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot close a stream that was already closed!");
    if (!stream)
        return NullVal();
    // The engine stream is closed before the pointer is cleared and Closed is set. After these
    // three steps, every check in this file sees the object as closed.
    stream->EngineStream->Close();
    stream->EngineStream = nullptr;
    stream->Closed = true;
    return NullVal();
}

// The position goes through SizeValue. A position past INT32_MAX is reported and gives null, not
// its low bits.
VMValue Stream_Position(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot get position of closed stream!");
    return stream ? SizeValue(stream->EngineStream->Position(), "position", threadID) : NullVal();
}

// The same limit as for Position applies: a length over INT32_MAX is reported and gives null.
VMValue Stream_Length(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot get length of closed stream!");
    return stream ? SizeValue(stream->EngineStream->Length(), "length", threadID) : NullVal();
}

// ==== reading ======================================================================================

VMValue Stream_ReadByte(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint8_t, &Stream::ReadByte>(argCount, args, threadID);
}

VMValue Stream_ReadUInt16(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint16_t, &Stream::ReadUInt16>(argCount, args, threadID);
}

VMValue Stream_ReadUInt16BE(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint16_t, &Stream::ReadUInt16BE>(argCount, args, threadID);
}

VMValue Stream_ReadUInt32(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint32_t, &Stream::ReadUInt32>(argCount, args, threadID);
}

VMValue Stream_ReadUInt32BE(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint32_t, &Stream::ReadUInt32BE>(argCount, args, threadID);
}

// Only the low 32 bits reach the script: a stored 0xFFFFFFFF00000001 reads as 1.
VMValue Stream_ReadUInt64(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<uint64_t, &Stream::ReadUInt64>(argCount, args, threadID);
}

VMValue Stream_ReadInt16(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<int16_t, &Stream::ReadInt16>(argCount, args, threadID);
}

VMValue Stream_ReadInt16BE(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<int16_t, &Stream::ReadInt16BE>(argCount, args, threadID);
}

VMValue Stream_ReadInt32(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<int32_t, &Stream::ReadInt32>(argCount, args, threadID);
}

VMValue Stream_ReadInt32BE(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<int32_t, &Stream::ReadInt32BE>(argCount, args, threadID);
}

// Like ReadUInt64, the value is cut to its low 32 bits, so large negative and positive values can
// come back changed.
VMValue Stream_ReadInt64(int argCount, VMValue* args, uint32_t threadID) {
    return ReadInteger<int64_t, &Stream::ReadInt64>(argCount, args, threadID);
}

// The float read is returned as a decimal value. Nothing goes through the 32-bit integer path
// here.
VMValue Stream_ReadFloat(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjStream* stream = GetOpenStream(args, threadID, "Cannot read closed stream!");
    return stream ? DecimalVal(stream->EngineStream->ReadFloat()) : NullVal();
}

// ==== writing ======================================================================================

VMValue Stream_WriteByte(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<uint8_t, &Stream::WriteByte>(argCount, args, threadID);
}

VMValue Stream_WriteUInt16(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<uint16_t, &Stream::WriteUInt16>(argCount, args, threadID);
}

VMValue Stream_WriteUInt16BE(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<uint16_t, &Stream::WriteUInt16BE>(argCount, args, threadID);
}

VMValue Stream_WriteUInt32(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<uint32_t, &Stream::WriteUInt32>(argCount, args, threadID);
}

VMValue Stream_WriteUInt32BE(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<uint32_t, &Stream::WriteUInt32BE>(argCount, args, threadID);
}

// A script -1 becomes int64_t -1, so all eight bytes are written as 0xFF; 5 is written as 5.
VMValue Stream_WriteUInt64(int argCount, VMValue* args, uint32_t threadID) {
    // Through int64_t first, so the value is sign-extended.
    return WriteInteger<int64_t, &Stream::WriteInt64>(argCount, args, threadID);
}

VMValue Stream_WriteInt16(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<int16_t, &Stream::WriteInt16>(argCount, args, threadID);
}

VMValue Stream_WriteInt16BE(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<int16_t, &Stream::WriteInt16BE>(argCount, args, threadID);
}

VMValue Stream_WriteInt32(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<int32_t, &Stream::WriteInt32>(argCount, args, threadID);
}

VMValue Stream_WriteInt32BE(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<int32_t, &Stream::WriteInt32BE>(argCount, args, threadID);
}

VMValue Stream_WriteInt64(int argCount, VMValue* args, uint32_t threadID) {
    return WriteInteger<int64_t, &Stream::WriteInt64>(argCount, args, threadID);
}

// The decimal argument is narrowed to float before the write. As with the integer writes, it is
// read before the open and writable checks.
VMValue Stream_WriteFloat(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjStream* object = LOCAL::GetStream(args, 0, threadID);
    if (!object)
        return NullVal();
    float value = LOCAL::GetDecimal(args, 1, threadID);
    if (Stream* stream = GetWritableStream(object, threadID))
        stream->WriteFloat(value);
    return NullVal();
}

// When the value is not a string, the call returns before the closed and read-only checks, so
// neither of those is reported.
VMValue Stream_WriteString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjStream* object = LOCAL::GetStream(args, 0, threadID);
    if (!object)
        return NullVal();
    char* text = LOCAL::GetString(args, 1, threadID);
    if (!text)
        return NullVal();
    if (Stream* stream = GetWritableStream(object, threadID))
        stream->WriteString(text);
    return NullVal();
}

// ==== list =========================================================================================

NativeList StreamNativeList() {
    // The table is built once and kept for the whole run. FamilyNative binds the second template
    // argument as the last parameter of the shared function, so one body serves Seek, SeekEnd and
    // Skip, and another serves ReadString and ReadLine.
    static const NativeEntry natives[] = {
        {"FromResource", Stream_FromResource},
        {"FromFile", Stream_FromFile},
        {"Close", Stream_Close},
        {"Seek", FamilyNative<MoveStream, &Seek>},
        {"SeekEnd", FamilyNative<MoveStream, &SeekEnd>},
        {"Skip", FamilyNative<MoveStream, &Skip>},
        {"Position", Stream_Position},
        {"Length", Stream_Length},
        {"ReadByte", Stream_ReadByte},
        {"ReadUInt16", Stream_ReadUInt16},
        {"ReadUInt16BE", Stream_ReadUInt16BE},
        {"ReadUInt32", Stream_ReadUInt32},
        {"ReadUInt32BE", Stream_ReadUInt32BE},
        {"ReadUInt64", Stream_ReadUInt64},
        {"ReadInt16", Stream_ReadInt16},
        {"ReadInt16BE", Stream_ReadInt16BE},
        {"ReadInt32", Stream_ReadInt32},
        {"ReadInt32BE", Stream_ReadInt32BE},
        {"ReadInt64", Stream_ReadInt64},
        {"ReadFloat", Stream_ReadFloat},
        // The bytes before the next NUL; the NUL is consumed.
        {"ReadString", FamilyNative<ReadText, &Stream::ReadString>},
        // The bytes up to and including the next line feed.
        {"ReadLine", FamilyNative<ReadText, &Stream::ReadLine>},
        {"WriteByte", Stream_WriteByte},
        {"WriteUInt16", Stream_WriteUInt16},
        {"WriteUInt16BE", Stream_WriteUInt16BE},
        {"WriteUInt32", Stream_WriteUInt32},
        {"WriteUInt32BE", Stream_WriteUInt32BE},
        {"WriteUInt64", Stream_WriteUInt64},
        {"WriteInt16", Stream_WriteInt16},
        {"WriteInt16BE", Stream_WriteInt16BE},
        {"WriteInt32", Stream_WriteInt32},
        {"WriteInt32BE", Stream_WriteInt32BE},
        {"WriteInt64", Stream_WriteInt64},
        {"WriteFloat", Stream_WriteFloat},
        {"WriteString", Stream_WriteString},
    };
    // The list is built from the static table, so no entries are copied for each call.
    return MakeNativeList(natives);
}
