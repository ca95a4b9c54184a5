/*
 * Implements Stream's do-nothing primitives and everything built on them. That covers fixed-width
 * readers and writers in both byte orders, and string readers that first scan ahead to size their
 * block and then seek back. It also covers a reader for compressed blocks framed by a length and a
 * big-endian size. Every helper goes only through the virtual primitives, so a subclass that
 * overrides Seek, Skip, Position, Length, ReadBytes and WriteBytes gets all of it.
 */
#include "Prelude.h"

#include "core/io/Stream.h"

#include <cstdint>
#include <cstring>

#include "core/io/ZLibStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"

// ---- primitives -------------------------------------------------------------

// The base stream holds nothing: it reads nothing and writes nothing.

Stream::~Stream() {}

void Stream::Close() {
    // Subclass Close methods release their own state and call this last, because the object is
    // gone after it.
    delete this;
}

void Stream::Seek(int64_t) {}
void Stream::SeekEnd(int64_t) {}
void Stream::Skip(int64_t) {}

size_t Stream::Position() {
    return 0;
}

size_t Stream::Length() {
    return 0;
}

size_t Stream::ReadBytes(void*, size_t) {
    return 0;
}

size_t Stream::WriteBytes(const void*, size_t) {
    return 0;
}

// ---- typed readers ------------------------------------------------------------

// Little-endian values are read with one ReadBytes into a zeroed local, so
// bytes missing at the end read as 0; big-endian ones a byte at a time.

namespace {

uint64_t FromLittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    // Bytes go from the last to the first, so bytes[0] ends lowest: {0x34, 0x12} gives 0x1234.
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | bytes[i];
    return value;
}

void ToLittleEndian(uint8_t* bytes, uint64_t value, int count) {
    for (int i = 0; i < count; i++)
        bytes[i] = (uint8_t)(value >> (8 * i));
}

}  // namespace

uint8_t Stream::ReadByte() {
    uint8_t value = 0;
    ReadBytes(&value, 1);
    return value;
}

uint16_t Stream::ReadUInt16() {
    uint8_t bytes[2] = {};
    ReadBytes(bytes, 2);
    return (uint16_t)FromLittleEndian(bytes, 2);
}

int16_t Stream::ReadInt16() {
    return (int16_t)ReadUInt16();
}

uint16_t Stream::ReadUInt16BE() {
    // The high byte is read in its own statement because the order in which the operands of | are
    // evaluated is unspecified; within one expression the two reads could swap.
    uint16_t high = ReadByte();
    return (uint16_t)(high << 8 | ReadByte());
}

int16_t Stream::ReadInt16BE() {
    return (int16_t)ReadUInt16BE();
}

uint32_t Stream::ReadUInt32() {
    uint8_t bytes[4] = {};
    ReadBytes(bytes, 4);
    return (uint32_t)FromLittleEndian(bytes, 4);
}

int32_t Stream::ReadInt32() {
    return (int32_t)ReadUInt32();
}

uint32_t Stream::ReadUInt32BE() {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++)
        value = value << 8 | ReadByte();
    return value;
}

int32_t Stream::ReadInt32BE() {
    return (int32_t)ReadUInt32BE();
}

uint64_t Stream::ReadUInt64() {
    uint8_t bytes[8] = {};
    ReadBytes(bytes, 8);
    return FromLittleEndian(bytes, 8);
}

int64_t Stream::ReadInt64() {
    return (int64_t)ReadUInt64();
}

float Stream::ReadFloat() {
    uint32_t bits = ReadUInt32();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- string readers -------------------------------------------------------------

namespace {

// Reads units of unitSize bytes until a unit of zeroes (or, for lines, a
// newline byte) or the end of the data, then moves back to where it began.
// Returns the count of bytes passed over, the terminator included.
size_t ScanAndReturn(Stream* stream, size_t unitSize, bool stopAtNewline) {
    size_t count = 0;
    uint8_t unit[2];
    for (;;) {
        size_t got = stream->ReadBytes(unit, unitSize);
        count += got;
        // A partial unit at the end is still counted, so the later read takes those bytes too.
        if (got < unitSize)
            break;
        if (unit[0] == 0 && (unitSize == 1 || unit[1] == 0))
            break;
        if (stopAtNewline && unit[0] == '\n')
            break;
    }
    // The scan has consumed count bytes; moving back lets the caller read them again into a block
    // of the right size.
    stream->Skip(-(int64_t)count);
    return count;
}

// A tracked block of count bytes read from the stream, then zeroes.
char* ReadIntoBlock(Stream* stream, const char* name, size_t count, size_t zeroes) {
    // Calloc zeroes the block, so the trailing zeroes and any bytes a short read leaves are
    // already 0.
    char* block = (char*)Memory::TrackedCalloc(name, count + zeroes, 1);
    if (!block)
        return nullptr;
    stream->ReadBytes(block, count);
    return block;
}

}  // namespace

char* Stream::ReadString() {
    // Example: "ab\0" gives count 3 and a 4-byte block. Data ending in "ab" with no 0 gives count
    // 2, and "ab" is still terminated.
    size_t count = ScanAndReturn(this, 1, false);
    return ReadIntoBlock(this, "Stream::ReadString", count, 1);
}

void Stream::SkipString() {
    uint8_t byte;
    while (ReadBytes(&byte, 1) == 1 && byte != 0)
        continue;
}

char* Stream::ReadLine() {
    size_t count = ScanAndReturn(this, 1, true);
    return ReadIntoBlock(this, "Stream::ReadLine", count, 1);
}

char* Stream::ReadUnicodeString() {
    // Example: 5 bytes with no 0 unit leave count 5, and 3 zeroes give an 8-byte block.
    size_t count = ScanAndReturn(this, 2, false);
    // A lone byte at the end still gets a whole 0 unit after it.
    return ReadIntoBlock(this, "Stream::ReadUnicodeString", count, 2 + (count & 1));
}

char* Stream::ReadHeaderedString() {
    // The count byte caps the text at 255 bytes. A string written by WriteHeaderedString carries
    // its own NUL, so it reads back with two.
    size_t count = ReadByte();
    return ReadIntoBlock(this, "Stream::ReadHeaderedString", count, 1);
}

// ---- writers ----------------------------------------------------------------------

void Stream::WriteByte(uint8_t value) {
    WriteBytes(&value, 1);
}

void Stream::WriteUInt16(uint16_t value) {
    uint8_t bytes[2];
    ToLittleEndian(bytes, value, 2);
    WriteBytes(bytes, 2);
}

void Stream::WriteInt16(int16_t value) {
    WriteUInt16((uint16_t)value);
}

void Stream::WriteUInt16BE(uint16_t value) {
    WriteByte((uint8_t)(value >> 8));
    WriteByte((uint8_t)value);
}

void Stream::WriteInt16BE(int16_t value) {
    WriteUInt16BE((uint16_t)value);
}

void Stream::WriteUInt32(uint32_t value) {
    uint8_t bytes[4];
    ToLittleEndian(bytes, value, 4);
    WriteBytes(bytes, 4);
}

void Stream::WriteInt32(int32_t value) {
    WriteUInt32((uint32_t)value);
}

void Stream::WriteUInt32BE(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        WriteByte((uint8_t)(value >> shift));
}

void Stream::WriteInt32BE(int32_t value) {
    WriteUInt32BE((uint32_t)value);
}

void Stream::WriteUInt64(uint64_t value) {
    uint8_t bytes[8];
    ToLittleEndian(bytes, value, 8);
    WriteBytes(bytes, 8);
}

void Stream::WriteInt64(int64_t value) {
    WriteUInt64((uint64_t)value);
}

void Stream::WriteFloat(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    WriteUInt32(bits);
}

void Stream::WriteString(const char* text) {
    WriteBytes(text, strlen(text) + 1);
}

bool Stream::WriteHeaderedString(const char* text) {
    size_t count = strlen(text) + 1;
    if (count > UINT8_MAX) {
        Log::Print(LOG_ERROR, "String of %zu bytes is too long for a headered string!", count - 1);
        return false;
    }
    WriteByte((uint8_t)count);
    WriteBytes(text, count);
    return true;
}

size_t Stream::CopyTo(Stream* dest) {
    size_t position = Position();
    size_t length = Length();
    if (!dest || position >= length)
        return 0;
    size_t count = length - position;
    void* block = Memory::Malloc(count);
    if (!block)
        return 0;
    size_t read = ReadBytes(block, count);
    // Only what was actually read is passed on. The count returned is what dest accepted, which
    // may be less.
    size_t written = dest->WriteBytes(block, read);
    Memory::Free(block);
    return written;
}

// ---- compressed blocks ------------------------------------------------------------

bool Stream::ReadCompressedHeader(size_t room, uint32_t* dataSize, uint32_t* size) {
    size_t start = Position();
    // The length field counts the 4-byte size field after it plus the compressed data, so a length
    // of 10 leaves 6 data bytes.
    uint32_t length = ReadUInt32();
    *size = ReadUInt32BE();
    if (length < 4) {
        LoadingFile::Report(LOG_ERROR, "Compressed block length %u is too short!", length);
        // The seek lands where length says the block ends, so the next read starts after it.
        Seek((int64_t)(start + 4 + length));
        return false;
    }
    *dataSize = length - 4;
    size_t position = Position();
    size_t left = Length() > position ? Length() - position : 0;
    if (*dataSize > left) {
        LoadingFile::Report(LOG_ERROR, "Compressed block of %u bytes runs past the end of the data!", *dataSize);
        // With too few bytes left, the whole rest is taken as the block, so the stream ends up at
        // its end.
        SeekEnd(0);
        return false;
    }
    if (*size > room) {
        LoadingFile::Report(LOG_ERROR, "Compressed block of %u bytes does not fit its buffer of %zu bytes!", *size,
                            room);
        Skip(*dataSize);
        return false;
    }
    return true;
}

bool Stream::InflateBlock(void* out, uint32_t size, const void* data, uint32_t dataSize) {
    if (ZLibStream::Decompress(out, size, data, dataSize))
        return true;
    LoadingFile::Report(LOG_ERROR, "Compressed block is corrupt or does not hold %u bytes!", size);
    return false;
}

bool Stream::ReadAndInflate(void* out, uint32_t size, uint32_t dataSize) {
    // At least one byte is asked for, so an empty block does not look like an allocation failure.
    void* data = Memory::Malloc(dataSize ? dataSize : 1);
    if (!data) {
        Skip(dataSize);
        return false;
    }
    bool inflated = ReadBytes(data, dataSize) == dataSize && InflateBlock(out, size, data, dataSize);
    Memory::Free(data);
    return inflated;
}

size_t Stream::ReadCompressed(void* out) {
    uint32_t dataSize, size;
    // SIZE_MAX as room means the uncompressed size is never refused here, so out must already be
    // large enough.
    if (!ReadCompressedHeader(SIZE_MAX, &dataSize, &size))
        return 0;
    return ReadAndInflate(out, size, dataSize) ? size : 0;
}

size_t Stream::ReadCompressed(void* out, size_t outSize) {
    uint32_t dataSize, size;
    if (!ReadCompressedHeader(outSize, &dataSize, &size))
        return 0;
    // InflateBlock needs exactly size bytes, which may be fewer than outSize; the result is still
    // outSize.
    return ReadAndInflate(out, size, dataSize) ? outSize : 0;
}
