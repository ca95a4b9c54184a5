// Stores one script value, with every string, array and map it reaches, as
// a self-contained block in a stream, and reads such a block back into new
// script objects. Null, integers, decimals, strings, arrays and maps survive
// the trip; other objects are stored as empty entries and come back as null.
//
// The block (little-endian unless noted; positions are the stream's own):
//   magic F0 9F 93 9D, version 1, directory position (u32),
//   the root as a tagged value, 0xFF,
//   the OBJS chunk (when objects were collected), the TEXT chunk (when
//   strings were), the directory: a count and per chunk its type (written
//   big-endian, so "TEXT" and "OBJS" read in order), position and content
//   size, TEXT listed first; then a final 0xFF.
// Tagged values: 0 null, 1 integer (as signed 64-bit), 2 decimal (float),
// 3 object ID (index of an OBJS entry). OBJS: a count, then per object its
// kind (0 none, 1 string, 2 array, 3 map), payload size and payload, then
// 0xFF. TEXT: a count, then per text its length and bytes, then 0xFF.
//
// Shared and cyclic references are stored once and come back shared. The
// reader trusts no count or size in the block: each is checked against the
// bytes left in its chunk and in the stream, so damaged data is reported
// and read as null or empty without reading or allocating beyond it.
//
// A serializer serves one Store or one Retrieve.
#ifndef QUERN_SCRIPT_SERIALIZER_H
#define QUERN_SCRIPT_SERIALIZER_H

#include "Prelude.h"

#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/Types.h"

class Stream;

class Serializer {
public:
    static const uint32_t Magic = 0x9D939FF0;  // the bytes F0 9F 93 9D
    static const uint32_t Version = 1;

    struct ChunkEntry {
        uint32_t Type;
        uint32_t Offset;
        uint32_t Size;
    };
    struct StringEntry {
        uint32_t Length;
        char* Text;
    };

    std::map<Obj*, uint32_t> ObjectIDs;
    std::vector<Obj*> Objects;
    Stream* DataStream;
    size_t ObjectStart = 0;
    size_t ChunkStart = 0;
    uint32_t ChunkType = 0;
    std::vector<ChunkEntry> Chunks;
    ChunkEntry CurrentChunk = {0, 0, 0};
    std::vector<StringEntry> Strings;

    explicit Serializer(Stream* stream);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    // Writes the block for the value at the stream's position.
    void Store(VMValue value);
    // Reads a block from the stream's position; its root value, or null
    // when the block has no valid magic and version.
    VMValue Retrieve();

    // ---- writing steps ---------------------------------------------------------------
    void AddUniqueObject(Obj* object);
    void AddUniqueString(char* text, uint32_t length);
    // The ID of a collected object, or all bits set.
    uint32_t GetUniqueObjectID(Obj* object);
    // The index of the text in Strings, or all bits set.
    uint32_t GetUniqueStringID(char* text, uint32_t length);
    void WriteValue(VMValue value);
    void WriteObject(Obj* object);
    void WriteObjectPreamble(uint8_t kind);
    void PatchObjectSize();
    void BeginChunk(uint32_t type);
    void FinishChunk();
    void AddChunkToList();
    void WriteObjectsChunk();
    void WriteTextChunk();

    // ---- reading steps ---------------------------------------------------------------
    VMValue ReadValue();
    // First pass over one object entry: makes its object (or null).
    bool GetObject();
    // Second pass: fills the object made by the first.
    void ReadObject(Obj* object);
    // Each returns whether the chunk's end byte followed it.
    bool ReadObjectsChunk();
    bool ReadTextChunk();

private:
    // Texts already in Strings, to find a repeated text at once. The views
    // point into the objects being stored.
    std::unordered_map<std::string_view, uint32_t> StringIndex;
    // Retrieve owns the texts it reads; Store only points at the objects'.
    bool OwnsStrings = false;
    // Where the chunk being read ends: its content size or the stream's
    // end, whichever comes first.
    size_t ChunkEnd = 0;

    size_t BytesLeft(size_t end);
    // Whether count items of at least itemSize bytes each fit before end;
    // reports damaged data when they do not.
    bool CountFits(uint32_t count, size_t itemSize, size_t end);
    bool ReadChunk(const ChunkEntry& chunk, bool* seenObjects, bool* seenText);
    void ReadArray(ObjArray* array, size_t end);
    void ReadMap(ObjMap* map, size_t end);
    void PutMapKey(ObjMap* map, uint32_t stringID);
    void FreeStrings();
};

#endif
