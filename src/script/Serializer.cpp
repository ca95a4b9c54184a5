/*
 * Writes a script value (numbers, strings, arrays and maps) to a stream and reads it back. Store
 * numbers every object reachable from the root depth first and gathers each distinct text, then
 * writes the root as a tag, then an object chunk of sized records, then a text chunk, then a
 * directory of chunks whose position is patched into the header. Retrieve reads the directory,
 * reads each chunk once, and then reads the root, whose object ids index the objects the chunks
 * rebuilt. Objects are rebuilt in two passes: the first makes every object, the second fills
 * arrays and maps, so a reference to a later object or to itself resolves. Strings, Objects,
 * Chunks and the chunk and record bounds are members shared by these steps, and texts are freed
 * only when the reader owns them.
 */
#include "Prelude.h"

#include "script/Serializer.h"

#include <cstring>
#include <new>

#include "core/io/Stream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "script/ObjectAllocator.h"

namespace {

// Tag byte in front of every value: an integer is followed by 8 bytes, a decimal by a float, and
// an object by a 4-byte id. TAG_END has the same value as EndMarker, so a marker found where a
// value should be is reported as an unexpected end.
enum : uint8_t {
    TAG_NULL = 0,
    TAG_INTEGER = 1,
    TAG_DECIMAL = 2,
    TAG_OBJECT = 3,
    TAG_END = 0xFF,
};

// Kind byte opening each object record. KIND_NONE marks an object with no encoding; its record has
// an empty payload.
enum : uint8_t {
    KIND_NONE = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_MAP = 3,
};

// Returned by the id lookups when an object or text has not been numbered.
const uint32_t NoID = 0xFFFFFFFF;
const uint8_t EndMarker = 0xFF;

// Packs four characters with the first in the high byte, so 'O','B','J','S' becomes 0x4F424A53. It
// is written with WriteUInt32BE so the bytes appear in name order in the stream.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return (uint32_t)(uint8_t)a << 24 | (uint32_t)(uint8_t)b << 16 | (uint32_t)(uint8_t)c << 8 | (uint32_t)(uint8_t)d;
}
const uint32_t ChunkObjects = FourCC('O', 'B', 'J', 'S');
const uint32_t ChunkText = FourCC('T', 'E', 'X', 'T');

// Smallest encodings of the items a count announces.
const size_t ObjectEntryMin = 5;   // kind and payload size
// A count read from the data is trusted only if count times its minimum fits in the bytes left.
// For example, a count of 4 billion text entries in a 100-byte chunk is cut to 25.
const size_t TextEntryMin = 4;     // length
const size_t ChunkEntrySize = 12;  // type, position, size
const size_t ValueMin = 1;         // a tag alone
const size_t StringIDSize = 4;
const size_t MapPairMin = 5;       // key hash and a tag

// Only these three kinds have an encoding. Any other object is still numbered and given a
// KIND_NONE record, but a reference to it is written as null.
bool IsStorable(Obj* object) {
    return object->Type == OBJ_STRING || object->Type == OBJ_ARRAY || object->Type == OBJ_MAP;
}

void ReportUnexpectedEnd() {
    Log::Print(LOG_ERROR, "Unexpected end of serialized data!");
}

}  // namespace

Serializer::Serializer(Stream* stream) : DataStream(stream) {}

// Frees the gathered texts only if this reader owns them.
Serializer::~Serializer() {
    FreeStrings();
}

// ==== writing =====================================================================================

void Serializer::Store(VMValue value) {
    // Header: magic, version, then a placeholder for the directory position that is patched once
    // the directory's place is known.
    DataStream->WriteUInt32(Magic);
    DataStream->WriteUInt32(Version);
    size_t directoryField = DataStream->Position();
    DataStream->WriteUInt32(0);

    // A root that is not an object needs no object walk; only its tagged value follows the header.
    if (IsObject(value))
        AddUniqueObject(AsObject(value));
    // The root refers to objects by the ids the walk just assigned, so it is written before the
    // object chunk.
    WriteValue(value);
    DataStream->WriteByte(EndMarker);
    // Empty chunks are left out, and the directory may then list none.
    if (!Objects.empty())
        WriteObjectsChunk();
    if (!Strings.empty())
        WriteTextChunk();

    // Each directory entry is 12 bytes: the type in big-endian, the offset and the size.
    size_t directory = DataStream->Position();
    DataStream->WriteUInt32((uint32_t)Chunks.size());
    for (const ChunkEntry& chunk : Chunks) {
        DataStream->WriteUInt32BE(chunk.Type);
        DataStream->WriteUInt32(chunk.Offset);
        DataStream->WriteUInt32(chunk.Size);
    }

    // Seeks back to fill the header's directory field, then returns to the end.
    size_t end = DataStream->Position();
    DataStream->Seek((int64_t)directoryField);
    DataStream->WriteUInt32((uint32_t)directory);
    DataStream->Seek((int64_t)end);
    // Retrieve checks the marker written right after the root value. This trailing byte is not
    // read there.
    DataStream->WriteByte(EndMarker);

    // Cleared so that the next Store numbers objects from 0 again.
    ObjectIDs.clear();
    Objects.clear();
}

// Depth first from the root, with a work stack rather than recursion so
// that deeply nested data cannot exhaust the native stack. Each object is
// numbered when first seen; its strings are gathered then, and its
// children are visited in order before its next sibling.
void Serializer::AddUniqueObject(Obj* root) {
    // An array or map being walked, with the index of its next element or hash table slot.
    struct Visit {
        Obj* Object;
        size_t Next;
    };
    std::vector<Visit> stack;

    auto enter = [&](Obj* object) {
        // An object already numbered is not entered again. Shared references are therefore written
        // once, and cycles end the walk.
        if (ObjectIDs.count(object))
            return;
        // An object's id is its position in Objects. For a root array holding one string s twice,
        // the array is 0 and s is 1, and the second s is skipped. Records are written in this
        // order, so the reader's list lines up with the ids.
        ObjectIDs[object] = (uint32_t)Objects.size();
        Objects.push_back(object);
        if (object->Type == OBJ_STRING) {
            ObjString* string = (ObjString*)object;
            AddUniqueString(string->Chars, string->Length);
        }
        else if (object->Type == OBJ_MAP) {
            ((ObjMap*)object)->Keys->ForAll([this](uint32_t, char* key) {
                AddUniqueString(key, (uint32_t)strlen(key));
            });
            stack.push_back({object, 0});
        }
        else if (object->Type == OBJ_ARRAY) {
            stack.push_back({object, 0});
        }
    };

    enter(root);
    while (!stack.empty()) {
        Visit& visit = stack.back();
        Obj* child = nullptr;
        if (visit.Object->Type == OBJ_ARRAY) {
            ArrayValues& values = *((ObjArray*)visit.Object)->Values;
            // Skips values that are not objects. Next already points past the child, so the walk
            // resumes after the child's whole subtree.
            while (!child && visit.Next < values.size()) {
                VMValue value = values[visit.Next++];
                if (IsObject(value))
                    child = AsObject(value);
            }
        }
        else {
            HashMap<VMValue>* values = ((ObjMap*)visit.Object)->Values;
            // Walks the raw table slots up to Capacity, skipping unused ones.
            while (!child && visit.Next < (size_t)values->Capacity) {
                HashMap<VMValue>::Element& element = values->Data[visit.Next++];
                if (element.Used && IsObject(element.Data))
                    child = AsObject(element.Data);
            }
        }
        if (child)
            enter(child);  // may push, so visit is not used after this
        else
            stack.pop_back();
    }
}

// Texts are deduplicated by content. Strings and StringIndex hold pointers to the objects'
// characters and the map key texts, not copies, so these must live until the chunks are written. A
// text's id is its index in Strings.
void Serializer::AddUniqueString(char* text, uint32_t length) {
    if (GetUniqueStringID(text, length) != NoID)
        return;
    StringIndex.emplace(std::string_view(text, length), (uint32_t)Strings.size());
    Strings.push_back({length, text});
}

uint32_t Serializer::GetUniqueObjectID(Obj* object) {
    auto it = ObjectIDs.find(object);
    return it == ObjectIDs.end() ? NoID : it->second;
}

// Looks a text up by its bytes and length, so equal texts stored at different addresses share one
// id.
uint32_t Serializer::GetUniqueStringID(char* text, uint32_t length) {
    auto it = StringIndex.find(std::string_view(text, length));
    return it == StringIndex.end() ? NoID : it->second;
}

// Linked values are written as the value they point to and are read back as plain numbers.
// Integers are widened to 64 bits. Null, unnumbered and unstorable objects all fall through to
// TAG_NULL.
void Serializer::WriteValue(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        DataStream->WriteByte(TAG_INTEGER);
        DataStream->WriteInt64((int64_t)AsIntegerLike(value));
        return;
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL:
        DataStream->WriteByte(TAG_DECIMAL);
        DataStream->WriteFloat(AsDecimalLike(value));
        return;
    case VAL_OBJECT: {
        uint32_t id = GetUniqueObjectID(AsObject(value));
        if (id != NoID && IsStorable(AsObject(value))) {
            DataStream->WriteByte(TAG_OBJECT);
            DataStream->WriteUInt32(id);
            return;
        }
        break;
    }
    default:
        break;
    }
    DataStream->WriteByte(TAG_NULL);
}

// Writes the kind and a zero size placeholder. ObjectStart is a single field, so only one record
// is open at a time; WriteObject never nests records.
void Serializer::WriteObjectPreamble(uint8_t kind) {
    DataStream->WriteByte(kind);
    DataStream->WriteUInt32(0);
    ObjectStart = DataStream->Position();
}

// The size counts only the payload. A string record's payload is its 4-byte text id, so its size
// is 4 and the whole record is 9 bytes; an empty record is the 5 bytes of ObjectEntryMin.
void Serializer::PatchObjectSize() {
    size_t end = DataStream->Position();
    DataStream->Seek((int64_t)ObjectStart - 4);
    DataStream->WriteUInt32((uint32_t)(end - ObjectStart));
    DataStream->Seek((int64_t)end);
}

void Serializer::WriteObject(Obj* object) {
    switch (object->Type) {
    case OBJ_ARRAY: {
        ArrayValues& values = *((ObjArray*)object)->Values;
        WriteObjectPreamble(KIND_ARRAY);
        DataStream->WriteUInt32((uint32_t)values.size());
        for (VMValue value : values)
            WriteValue(value);
        break;
    }
    case OBJ_MAP: {
        ObjMap* map = (ObjMap*)object;
        WriteObjectPreamble(KIND_MAP);
        // Key count, value count, then the key text ids, then hash and value pairs. On reading,
        // keys and values are joined only by hash.
        DataStream->WriteUInt32((uint32_t)map->Keys->Count);
        DataStream->WriteUInt32((uint32_t)map->Values->Count);
        map->Keys->ForAll([this](uint32_t, char* key) {
            DataStream->WriteUInt32(GetUniqueStringID(key, (uint32_t)strlen(key)));
        });
        map->Values->ForAll([this](uint32_t hash, VMValue value) {
            DataStream->WriteUInt32(hash);
            WriteValue(value);
        });
        break;
    }
    case OBJ_STRING: {
        ObjString* string = (ObjString*)object;
        WriteObjectPreamble(KIND_STRING);
        DataStream->WriteUInt32(GetUniqueStringID(string->Chars, string->Length));
        break;
    }
    default:
        Log::Print(LOG_WARN, "Cannot serialize an object of type %s; ignoring", GetObjectTypeString(object->Type));
        // An object that cannot be encoded still gets a record, so the ids of later records stay
        // equal to their positions.
        WriteObjectPreamble(KIND_NONE);
        break;
    }
    PatchObjectSize();
}

void Serializer::BeginChunk(uint32_t type) {
    ChunkStart = DataStream->Position();
    ChunkType = type;
}

// Runs before the chunk's marker is written, so the recorded size covers the count and items but
// not the marker. The reader then finds the marker as the byte at the chunk's end.
void Serializer::FinishChunk() {
    CurrentChunk = {ChunkType, (uint32_t)ChunkStart, (uint32_t)(DataStream->Position() - ChunkStart)};
}

void Serializer::AddChunkToList() {
    Chunks.push_back(CurrentChunk);
}

void Serializer::WriteObjectsChunk() {
    BeginChunk(ChunkObjects);
    DataStream->WriteUInt32((uint32_t)Objects.size());
    for (Obj* object : Objects)
        WriteObject(object);
    FinishChunk();
    AddChunkToList();
    DataStream->WriteByte(EndMarker);
}

// The directory lists the texts first, so that a reader knows them before
// the objects that refer to them.
void Serializer::WriteTextChunk() {
    BeginChunk(ChunkText);
    DataStream->WriteUInt32((uint32_t)Strings.size());
    for (const StringEntry& entry : Strings) {
        DataStream->WriteUInt32(entry.Length);
        DataStream->WriteBytes(entry.Text, entry.Length);
    }
    FinishChunk();
    // The object chunk was added first, so inserting the text chunk at the front puts it first in
    // the directory.
    Chunks.insert(Chunks.begin(), CurrentChunk);
    DataStream->WriteByte(EndMarker);
}

// ==== reading =====================================================================================

size_t Serializer::BytesLeft(size_t end) {
    size_t position = DataStream->Position();
    return position < end ? end - position : 0;
}

// The product is taken in 64 bits so that a huge count times an item size cannot wrap into a small
// number. On failure the callers cut the count to what the bytes left could hold.
bool Serializer::CountFits(uint32_t count, size_t itemSize, size_t end) {
    if ((uint64_t)count * itemSize <= BytesLeft(end))
        return true;
    ReportUnexpectedEnd();
    return false;
}

VMValue Serializer::Retrieve() {
    // Set first so that the texts read are freed by FreeStrings or by the destructor.
    OwnsStrings = true;
    if (DataStream->ReadUInt32() != Magic) {
        Log::Print(LOG_ERROR, "Invalid magic!");
        return NullVal();
    }
    if (DataStream->ReadUInt32() != Version) {
        Log::Print(LOG_ERROR, "Invalid version!");
        return NullVal();
    }

    // The root lies right after the header but is read last, once the chunks have rebuilt the
    // objects its ids refer to.
    uint32_t directory = DataStream->ReadUInt32();
    size_t rootStart = DataStream->Position();
    size_t streamEnd = DataStream->Length();
    DataStream->Seek(directory);
    uint32_t count = DataStream->ReadUInt32();
    // A directory count that cannot fit before the end of the stream is cut to the number of whole
    // 12-byte entries left.
    if (!CountFits(count, ChunkEntrySize, streamEnd))
        count = (uint32_t)(BytesLeft(streamEnd) / ChunkEntrySize);
    for (uint32_t i = 0; i < count; i++) {
        ChunkEntry chunk;
        chunk.Type = DataStream->ReadUInt32BE();
        chunk.Offset = DataStream->ReadUInt32();
        chunk.Size = DataStream->ReadUInt32();
        Chunks.push_back(chunk);
    }

    bool seenObjects = false;
    bool seenText = false;
    // Chunks are read in directory order, which puts texts before the string objects that use
    // them. A failed chunk is only logged, and reading goes on.
    for (const ChunkEntry& chunk : Chunks) {
        if (!ReadChunk(chunk, &seenObjects, &seenText))
            Log::Print(LOG_ERROR, "Did not read end of chunk marker where it was expected to be!");
    }

    // An object id past the rebuilt list reads as null.
    DataStream->Seek((int64_t)rootStart);
    VMValue root = ReadValue();
    if (DataStream->ReadByte() != EndMarker)
        Log::Print(LOG_ERROR, "Did not read end of file marker where it was expected to be!");
    // By now every string object and map key holds its own copy, so the texts can be freed.
    FreeStrings();
    return root;
}

// Each kind of chunk is read once: a block names each at most once, and
// reading one again would multiply the work a small block can ask for.
bool Serializer::ReadChunk(const ChunkEntry& chunk, bool* seenObjects, bool* seenText) {
    char name[4] = {(char)(chunk.Type >> 24), (char)(chunk.Type >> 16), (char)(chunk.Type >> 8), (char)chunk.Type};
    bool* seen = chunk.Type == ChunkObjects ? seenObjects : chunk.Type == ChunkText ? seenText : nullptr;
    if (!seen) {
        Log::Print(LOG_WARN, "Skipping unknown chunk type %c%c%c%c", name[0], name[1], name[2], name[3]);
        return false;
    }
    if (*seen) {
        Log::Print(LOG_WARN, "Skipping repeated chunk type %c%c%c%c", name[0], name[1], name[2], name[3]);
        return false;
    }
    *seen = true;

    uint64_t end = (uint64_t)chunk.Offset + chunk.Size;
    size_t streamEnd = DataStream->Length();
    // The chunk end is clipped to the stream length. Every count and record check inside the chunk
    // is bounded by ChunkEnd.
    ChunkEnd = end < streamEnd ? (size_t)end : streamEnd;
    DataStream->Seek(chunk.Offset);
    return chunk.Type == ChunkObjects ? ReadObjectsChunk() : ReadTextChunk();
}

bool Serializer::ReadTextChunk() {
    uint32_t count = DataStream->ReadUInt32();
    if (!CountFits(count, TextEntryMin, ChunkEnd))
        count = (uint32_t)(BytesLeft(ChunkEnd) / TextEntryMin);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length = DataStream->ReadUInt32();
        // A length running past the chunk stops the text reading. Ids of the texts not read are
        // then out of range.
        if (length > BytesLeft(ChunkEnd)) {
            ReportUnexpectedEnd();
            break;
        }
        // A text longer than scripts may hold reads back as null.
        if (length > STRING_LENGTH_MAX) {
            Log::Print(LOG_ERROR, STRING_LENGTH_MESSAGE, (int)STRING_LENGTH_MAX);
            DataStream->Skip(length);
            // A null entry keeps the ids of later texts equal to their positions. Objects and keys
            // referring to it become null or are skipped.
            Strings.push_back({length, nullptr});
            continue;
        }
        // One zero byte more than the text, so that an empty text is a
        // buffer too and every text ends in a NUL.
        // A text that memory cannot hold ends the run, as the objects made
        // from it would (the texts read so far are freed with the reader).
        char* text = (char*)ObjectAllocator::Malloc((size_t)length + 1);
        if (!text)
            throw std::bad_alloc();
        text[length] = '\0';
        DataStream->ReadBytes(text, length);
        try {
            Strings.push_back({length, text});
        }
        catch (const std::bad_alloc&) {
            Memory::Free(text);
            throw;
        }
    }
    return DataStream->ReadByte() == EndMarker;
}

bool Serializer::GetObject() {
    // First pass: makes an empty object for each record and skips its payload by the size. A null
    // is pushed when nothing is made, so an id still equals the object's index.
    uint8_t kind = DataStream->ReadByte();
    uint32_t size = DataStream->ReadUInt32();
    size_t payload = DataStream->Position();
    // The size is checked against the chunk before the seek past it, so the second pass can trust
    // it.
    if (size > BytesLeft(ChunkEnd)) {
        ReportUnexpectedEnd();
        return false;
    }

    Obj* object = nullptr;
    switch (kind) {
    case KIND_ARRAY:
        // Arrays and maps are created empty here and filled in the second pass.
        object = NewArray();
        break;
    case KIND_MAP:
        object = NewMap();
        break;
    case KIND_STRING: {
        uint32_t id = DataStream->ReadUInt32();
        // An id out of range, or a text dropped as too long, leaves the object null.
        if (id >= Strings.size()) {
            Log::Print(LOG_ERROR, "Attempted to read an invalid string ID!");
        }
        else if (Strings[id].Text) {
            ObjString* string = AllocString(Strings[id].Length);
            memcpy(string->Chars, Strings[id].Text, Strings[id].Length);
            object = string;
        }
        break;
    }
    case KIND_NONE:
        Log::Print(LOG_WARN, "Ignoring unimplemented object type");
        break;
    default:
        Log::Print(LOG_ERROR, "Attempted to deserialize an invalid object type!");
        break;
    }
    Objects.push_back(object);
    DataStream->Seek((int64_t)(payload + size));
    return true;
}

bool Serializer::ReadObjectsChunk() {
    uint32_t count = DataStream->ReadUInt32();
    if (!CountFits(count, ObjectEntryMin, ChunkEnd))
        count = (uint32_t)(BytesLeft(ChunkEnd) / ObjectEntryMin);
    size_t first = DataStream->Position();
    size_t base = Objects.size();
    for (uint32_t i = 0; i < count; i++) {
        if (!GetObject())
            break;
    }
    // The second pass begins only if the first pass ended exactly on the chunk's marker.
    if (DataStream->ReadByte() != EndMarker)
        return false;

    size_t made = Objects.size() - base;
    DataStream->Seek((int64_t)first);
    // Only the records the first pass made are revisited, starting again from the first record.
    for (size_t i = 0; i < made; i++)
        ReadObject(Objects[base + i]);
    return DataStream->ReadByte() == EndMarker;
}

void Serializer::ReadObject(Obj* object) {
    uint8_t kind = DataStream->ReadByte();
    uint32_t size = DataStream->ReadUInt32();
    size_t payload = DataStream->Position();
    // The first pass checked that the payload lies within the chunk.
    size_t end = payload + size;
    // A record is filled only if its kind matches the object made for it. Null objects and strings
    // need no second pass.
    if (kind == KIND_ARRAY && object && object->Type == OBJ_ARRAY)
        ReadArray((ObjArray*)object, end);
    else if (kind == KIND_MAP && object && object->Type == OBJ_MAP)
        ReadMap((ObjMap*)object, end);
    // Seeks to the record's end whatever the fill consumed, so the next record starts in line.
    DataStream->Seek((int64_t)end);
}

void Serializer::ReadArray(ObjArray* array, size_t end) {
    uint32_t count = DataStream->ReadUInt32();
    // Each value takes at least its tag byte, so the count is cut to the bytes left in the record.
    // The reservation after the cut is bounded by the record's size.
    if (!CountFits(count, ValueMin, end))
        count = (uint32_t)(BytesLeft(end) / ValueMin);
    array->Values->reserve(count);
    for (uint32_t i = 0; i < count; i++)
        array->Values->push_back(ReadValue());
}

void Serializer::ReadMap(ObjMap* map, size_t end) {
    uint32_t keyCount = DataStream->ReadUInt32();
    uint32_t valueCount = DataStream->ReadUInt32();
    // Key ids take 4 bytes each, and pairs take at least 5, a hash and a tag.
    if (!CountFits(keyCount, StringIDSize, end))
        keyCount = (uint32_t)(BytesLeft(end) / StringIDSize);
    for (uint32_t i = 0; i < keyCount; i++)
        PutMapKey(map, DataStream->ReadUInt32());
    if (!CountFits(valueCount, MapPairMin, end))
        valueCount = (uint32_t)(BytesLeft(end) / MapPairMin);
    for (uint32_t i = 0; i < valueCount; i++) {
        uint32_t hash = DataStream->ReadUInt32();
        // The value is stored under the hash from the data. Keys were stored under hashes
        // recomputed from their text.
        map->Values->Put(hash, ReadValue());
    }
}

// The map owns a copy of each key text, stored under the key table's hash
// of the text; a copy already stored under that hash is replaced, not
// leaked.
void Serializer::PutMapKey(ObjMap* map, uint32_t stringID) {
    if (stringID >= Strings.size()) {
        Log::Print(LOG_ERROR, "Attempted to read an invalid string ID!");
        return;
    }
    if (!Strings[stringID].Text)
        return;
    char* key = CopyMapKey(Strings[stringID].Text, Strings[stringID].Length);
    if (!key)
        return;
    // The hash comes from the key table's own Hash over the copied text, not from the data.
    uint32_t hash = map->Keys->Hash(key, (uint32_t)strlen(key));
    if (map->Keys->Exists(hash))
        FreeMapKey(map->Keys->Get(hash));
    map->Keys->Put(hash, key);
}

VMValue Serializer::ReadValue() {
    uint8_t tag = DataStream->ReadByte();
    switch (tag) {
    case TAG_NULL:
        return NullVal();
    case TAG_INTEGER:
        // Reads 64 bits and keeps the low 32 bits. Since the writer sign-extends, -1 written as
        // 0xFFFFFFFFFFFFFFFF comes back as -1, while 0x100000005 comes back as 5.
        return IntegerVal((int32_t)(uint32_t)DataStream->ReadUInt64());
    case TAG_DECIMAL:
        return DecimalVal(DataStream->ReadFloat());
    case TAG_OBJECT: {
        uint32_t id = DataStream->ReadUInt32();
        if (id < Objects.size())
            return Objects[id] ? ObjectVal(Objects[id]) : NullVal();
        Log::Print(LOG_ERROR, "Attempted to read an invalid object ID!");
        return NullVal();
    }
    case TAG_END:
        ReportUnexpectedEnd();
        return NullVal();
    default:
        Log::Print(LOG_ERROR, "Attempted to deserialize an invalid value type!");
        return NullVal();
    }
}

// When writing, Strings points into live objects and is not owned, so nothing is freed then.
void Serializer::FreeStrings() {
    if (!OwnsStrings)
        return;
    for (StringEntry& entry : Strings)
        Memory::Free(entry.Text);
    Strings.clear();
}
