// The abstract byte stream. Subclasses provide the primitives (seek, tell,
// size, raw read and write, close); the typed readers and writers in both
// byte orders, the string readers and writers and the compressed-block
// reader are built once on top of them.
//
// A stream is ended with Close, which releases the handle or block and then
// deletes the object; it is never deleted directly.
#ifndef QUERN_CORE_IO_STREAM_H
#define QUERN_CORE_IO_STREAM_H

#include "Prelude.h"

class Stream {
public:
    // Releases what the stream holds and deletes it.
    virtual void Close();
    // Moves to offset bytes from the start.
    virtual void Seek(int64_t offset);
    // Moves to offset bytes from the end (offset is 0 or negative).
    virtual void SeekEnd(int64_t offset);
    // Moves by offset bytes from the current position.
    virtual void Skip(int64_t offset);
    virtual size_t Position();
    virtual size_t Length();
    // Reads up to n bytes; returns the count read (fewer at the end).
    virtual size_t ReadBytes(void* data, size_t n);
    // Reads one compressed block into out, which must hold its uncompressed
    // size; returns that size, or 0 when the block is refused.
    virtual size_t ReadCompressed(void* out);
    // Reads one compressed block into an output of outSize bytes; returns
    // outSize, or 0 when the block is refused (its uncompressed size
    // exceeding outSize included).
    virtual size_t ReadCompressed(void* out, size_t outSize);
    // Writes n bytes; returns the count written.
    virtual size_t WriteBytes(const void* data, size_t n);

    // Typed readers: bytes missing at the end of the data read as 0.
    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int16_t ReadInt16();
    uint16_t ReadUInt16BE();
    int16_t ReadInt16BE();
    uint32_t ReadUInt32();
    int32_t ReadInt32();
    uint32_t ReadUInt32BE();
    int32_t ReadInt32BE();
    uint64_t ReadUInt64();
    int64_t ReadInt64();
    float ReadFloat();

    // String readers: each result is a new tracked block that the caller
    // releases with Memory::Free. They need working Position and Skip.
    // Bytes up to and including the next 0 byte; NUL-terminated.
    char* ReadString();
    void SkipString();
    // Bytes up to and including the next "\n" or 0 byte; NUL-terminated.
    char* ReadLine();
    // As ReadString and ReadLine, for text whose length the caller bounds:
    // a text longer than limit bytes is neither scanned past the limit nor
    // read; it gives null with *tooLong set and the position kept.
    char* ReadString(size_t limit, bool* tooLong);
    char* ReadLine(size_t limit, bool* tooLong);
    // 16-bit units up to and including a 0 unit, always followed by a 0 unit.
    char* ReadUnicodeString();
    // An 8-bit count n and n bytes, followed by a NUL.
    char* ReadHeaderedString();

    void WriteByte(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt16(int16_t value);
    void WriteUInt16BE(uint16_t value);
    void WriteInt16BE(int16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value);
    void WriteUInt32BE(uint32_t value);
    void WriteInt32BE(int32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt64(int64_t value);
    void WriteFloat(float value);
    // The text and its NUL.
    void WriteString(const char* text);
    // A count byte of strlen + 1, the text and its NUL. A text of more than
    // 254 bytes does not fit the count: it is refused and nothing is written.
    bool WriteHeaderedString(const char* text);
    // Copies everything from the current position to the end into dest;
    // returns the count written.
    size_t CopyTo(Stream* dest);

protected:
    virtual ~Stream();

    // Reads the two header fields of a compressed block and checks them
    // against the bytes left and the output room. On success the data
    // length is in *dataSize and the uncompressed size in *size; otherwise
    // the failure is logged and the stream is left after the block.
    bool ReadCompressedHeader(size_t room, uint32_t* dataSize, uint32_t* size);
    // Inflates one block's data, which must give exactly size bytes; logs a
    // failure.
    static bool InflateBlock(void* out, uint32_t size, const void* data, uint32_t dataSize);

private:
    // The general block reader: the data goes through a temporary block.
    bool ReadAndInflate(void* out, uint32_t size, uint32_t dataSize);
};

// Closes a stream when it goes out of scope, so that a reader that running
// out of memory unwinds (LoadGuard) still gives back the whole file it
// holds. Release hands the stream back to the caller.
class StreamHolder {
public:
    explicit StreamHolder(Stream* stream) : held(stream) {}
    ~StreamHolder() {
        if (held)
            held->Close();
    }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    Stream* Release() {
        Stream* stream = held;
        held = nullptr;
        return stream;
    }

private:
    Stream* held;
};

#endif
