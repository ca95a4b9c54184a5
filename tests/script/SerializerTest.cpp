/*
 * Checks the script value serializer against a byte layout built independently in Python. It then
 * round-trips scalars, strings, arrays, maps and shared or cyclic graphs, and feeds in damaged,
 * truncated and oversized blocks. The fixture's Store writes one value into a fresh memory stream
 * and returns the bytes; Retrieve reads them back from an exact-size copy, optionally from an
 * offset, so each test goes value, bytes, value. ChunkAt walks the block's directory to find where
 * a named chunk starts, which lets the damage tests aim at count, length, ID and marker fields.
 * Captured log text shows which errors and warnings each read reports.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/hash/Murmur.h"
#include "core/io/FileStream.h"
#include "core/io/MemoryStream.h"
#include "script/GarbageCollector.h"
#include "script/Serializer.h"
#include "script/support/ScriptFixture.h"
#include "support/PythonTool.h"

namespace {

// Streams end with Close, never with delete.
struct CloseStream {
    // Called by unique_ptr on scope exit, including when a failed ASSERT returns early from a
    // test.
    void operator()(Stream* stream) const { stream->Close(); }
};
// StreamPtr<T> owns a stream of type T and ends it through CloseStream.
template <typename T>
using StreamPtr = std::unique_ptr<T, CloseStream>;

class SerializerTest : public ScriptTest {
protected:
    // The block for the value, written at position `at` of a fresh stream
    // (the bytes before it are zero).
    static std::string Store(VMValue value, size_t at = 0) {
        // Room ahead: a memory stream grows by exactly what each write needs.
        StreamPtr<MemoryStream> stream(MemoryStream::New((size_t)1 << 23));
        // The zero prefix makes every offset the serializer writes count from the stream's start
        // rather than the block's, which ABlockFurtherIntoAStreamKeepsStreamPositions relies on.
        for (size_t i = 0; i < at; i++)
            stream->WriteByte(0);
        Serializer serializer(stream.get());
        serializer.Store(value);
        // Position is the end of the last write, so the returned string holds the `at` zero bytes
        // followed by the block.
        return std::string((const char*)stream->Start, stream->Position());
    }

    // Reads from an exact-size copy, so that a read past the bytes is caught
    // by the sanitizer build.
    static VMValue Retrieve(const std::string& bytes, size_t at = 0) {
        // An empty input still gets a one-byte allocation so the stream is handed a real pointer;
        // the length given to it stays zero.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        memcpy(copy.get(), bytes.data(), bytes.size());
        StreamPtr<MemoryStream> stream(MemoryStream::New(copy.get(), bytes.size()));
        // Skips the prefix that Store(value, at) wrote, so the reader starts at the block's magic.
        stream->Seek((int64_t)at);
        Serializer serializer(stream.get());
        return serializer.Retrieve();
    }

    // Builds an array holding exactly the given values, in order.
    static ObjArray* Array(std::initializer_list<VMValue> values) {
        ObjArray* array = NewArray();
        array->Values->assign(values);
        return array;
    }

    // Sets the value under the key's hash and records the key text in Keys; when the key was
    // already there, its old key copy is freed before the new one replaces it, so repeated puts
    // leave one copy.
    static void Put(ObjMap* map, const char* key, VMValue value) {
        uint32_t hash = map->Values->Hash(key, (uint32_t)strlen(key));
        map->Values->Put(hash, value);
        if (map->Keys->Exists(hash))
            FreeMapKey(map->Keys->Get(hash));
        map->Keys->Put(hash, CopyMapKey(key));
    }

    static VMValue Get(ObjMap* map, const char* key) { return map->Values->Get(key); }

    // The EXPECT records a failure for a non-string, and the empty result lets the test go on
    // instead of reading through a wrong pointer.
    static std::string Text(VMValue value) {
        EXPECT_TRUE(IsString(value));
        return IsString(value) ? std::string(AsString(value)->Chars, AsString(value)->Length) : "";
    }

    // memcpy reads the four bytes at any offset, aligned or not; the value comes out in host byte
    // order.
    static uint32_t U32(const std::string& bytes, size_t at) {
        uint32_t value;
        memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    // Overwrites the four bytes at `at`, used to corrupt count, length, ID and offset fields.
    static void SetU32(std::string& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }

    // Whether the value and all it reaches are of the kinds a block holds:
    // null, integers, decimals, strings, arrays and maps. Shared and cyclic
    // objects are visited once.
    static bool Storable(VMValue root) {
        // Uses an explicit stack rather than recursion, so deeply nested results cannot exhaust
        // the native stack.
        std::vector<VMValue> pending = {root};
        std::set<Obj*> seen;
        while (!pending.empty()) {
            VMValue value = pending.back();
            pending.pop_back();
            if (value.Type == VAL_NULL || value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL)
                continue;
            if (!IsObject(value))
                return false;
            // insert's second member is false for an object already visited, which ends cycles and
            // skips repeats.
            if (!seen.insert(AsObject(value)).second)
                continue;
            if (IsArray(value))
                pending.insert(pending.end(), AsArray(value)->Values->begin(), AsArray(value)->Values->end());
            else if (IsMap(value))
                AsMap(value)->Values->ForAll([&](uint32_t, VMValue element) { pending.push_back(element); });
            else if (!IsString(value))
                return false;
        }
        return true;
    }

    // Where the directory says a chunk starts; npos when it lists none.
    static size_t ChunkAt(const std::string& bytes, const char* type) {
        // Header bytes 8 to 11 hold the directory's offset. The directory is a 4-byte entry count
        // followed by 12-byte entries: a 4-character type, the chunk's start and its size. In the
        // "ab" block, the directory at 43 lists TEXT at 32 and OBJS at 18.
        size_t directory = U32(bytes, 8);
        uint32_t count = U32(bytes, directory);
        for (uint32_t i = 0; i < count; i++) {
            size_t entry = directory + 4 + 12 * i;
            // Compares the 4 type characters only; an entry carries no terminator.
            if (bytes.compare(entry, 4, type) == 0)
                return U32(bytes, entry + 4);
        }
        return std::string::npos;
    }
};

// ==== the format ====================================================================================

TEST_F(SerializerTest, BlocksMatchTheFormatByteForByte) {
    // The layouts written out with Python's struct, independent of the engine.
    std::string expected = RunPython(R"(
import struct, sys
magic = bytes([0xF0, 0x9F, 0x93, 0x9D])
def head(directory): return magic + struct.pack('<II', 1, directory)
null = head(14) + b'\x00\xff' + struct.pack('<I', 0) + b'\xff'
five = head(22) + b'\x01' + struct.pack('<q', 5) + b'\xff' + struct.pack('<I', 0) + b'\xff'
ab = (head(43) + b'\x03' + struct.pack('<I', 0) + b'\xff'
      + struct.pack('<I', 1) + b'\x01' + struct.pack('<II', 4, 0) + b'\xff'
      + struct.pack('<II', 1, 2) + b'ab' + b'\xff'
      + struct.pack('<I', 2) + b'TEXT' + struct.pack('<II', 32, 10) + b'OBJS' + struct.pack('<II', 18, 13)
      + b'\xff')
# An array holding itself and -1: one entry whose first element is its own ID.
loop = (head(46) + b'\x03' + struct.pack('<I', 0) + b'\xff'
        + struct.pack('<I', 1) + b'\x02' + struct.pack('<I', 18) + struct.pack('<I', 2)
        + b'\x03' + struct.pack('<I', 0) + b'\x01' + struct.pack('<q', -1) + b'\xff'
        + struct.pack('<I', 1) + b'OBJS' + struct.pack('<II', 18, 27) + b'\xff')
sys.stdout.write('\n'.join(block.hex() for block in (null, five, ab, loop)))
)");
    // Each block is a 12-byte header (four magic bytes, version 1, directory offset), the root as
    // a tag byte with its payload and a 0xFF end-of-file marker, each chunk closed by 0xFF, then
    // the directory closed by 0xFF. Sizes exclude the marker: the "ab" OBJS chunk at 18 is count 4
    // + kind 1 + payload size 4 + string ID 4 = 13 bytes, so TEXT starts at 18 + 13 + 1 = 32.
    std::vector<std::string> blocks;
    // `<=` lets the last line, which has no trailing newline, be read; a trailing newline would
    // add an empty fifth block and fail the size check.
    for (size_t start = 0; start <= expected.size();) {
        size_t end = expected.find('\n', start);
        if (end == std::string::npos)
            end = expected.size();
        std::string hex = expected.substr(start, end - start);
        std::string block;
        // Two hex digits make one byte.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            block += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
        blocks.push_back(block);
        start = end + 1;
    }
    ASSERT_EQ(blocks.size(), 4u);

    // The array's first element is the array itself, so the stored entry must refer back to ID 0,
    // as the expected loop block does; no string is reached, so that block has no TEXT chunk.
    ObjArray* loop = NewArray();
    loop->Values->push_back(ObjectVal(loop));
    loop->Values->push_back(IntegerVal(-1));

    EXPECT_EQ(Store(NullVal()), blocks[0]);
    // 19 = 12 header bytes + tag 0 + end marker + the empty directory's 4-byte count + its marker.
    EXPECT_EQ(blocks[0].size(), 19u);
    EXPECT_EQ(Store(IntegerVal(5)), blocks[1]);
    // 27 = 12 + tag + 8-byte integer + marker + 4 + marker.
    EXPECT_EQ(blocks[1].size(), 27u);
    EXPECT_EQ(Store(ObjectVal(CopyString("ab"))), blocks[2]);
    // 72 = 18 up to the root's marker + 14 for OBJS with its marker + 11 for TEXT + 29 for a
    // two-entry directory.
    EXPECT_EQ(blocks[2].size(), 72u);
    EXPECT_EQ(Store(ObjectVal(loop)), blocks[3]);

    VMValue five = Retrieve(blocks[1]);
    ASSERT_TRUE(IsInteger(five));
    EXPECT_EQ(AsInteger(five), 5);
    EXPECT_TRUE(IsNull(Retrieve(blocks[0])));
    EXPECT_EQ(Text(Retrieve(blocks[2])), "ab");
    // None of these reads logs an error.
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

TEST_F(SerializerTest, ScalarsAndLinkedValuesRoundTrip) {
    // Linked values point at host variables; their current contents are written, so they come back
    // as plain integers and decimals.
    int linkedInteger = -42;
    float linkedDecimal = 0.5f;
    struct Case {
        VMValue Value;
        VMValue Expected;
    } cases[] = {
        {IntegerVal(INT32_MIN), IntegerVal(INT32_MIN)},
        {IntegerVal(INT32_MAX), IntegerVal(INT32_MAX)},
        {DecimalVal(-1.25f), DecimalVal(-1.25f)},
        {LinkedIntegerVal(&linkedInteger), IntegerVal(-42)},
        {LinkedDecimalVal(&linkedDecimal), DecimalVal(0.5f)},
    };
    for (const Case& c : cases) {
        VMValue back = Retrieve(Store(c.Value));
        // The type check shows that linked inputs come back as plain values, not linked ones.
        EXPECT_EQ(back.Type, c.Expected.Type);
        EXPECT_TRUE(ScriptManager::ValuesEqual(back, c.Expected)) << PrintedValue(back);
    }
    // Integers are written sign-extended to 64 bits; only the low half is read.
    std::string block = Store(IntegerVal(-2));
    // The integer follows the tag at byte 12, so bytes 13 to 20 hold -2 as 64 bits, low byte
    // first: 0xFE, then seven 0xFF.
    EXPECT_EQ(block.substr(13, 8), std::string(1, '\xfe') + std::string(7, '\xff'));
    // Byte 17 starts the high half; the value read stays -2 after it changes, so only bytes 13 to
    // 16 are used.
    block[17] = 0x12;
    EXPECT_EQ(AsInteger(Retrieve(block)), -2);
}

TEST_F(SerializerTest, StringsKeepTheirBytesAndComeBackWithoutAHash) {
    // Covers an empty text, an embedded NUL and bytes outside ASCII.
    VMValue texts[] = {ObjectVal(CopyString("")), ObjectVal(CopyString("a\0b", 3)),
                       ObjectVal(CopyString("\xff\xfe long text"))};
    for (VMValue text : texts) {
        VMValue back = Retrieve(Store(text));
        ASSERT_TRUE(IsString(back));
        EXPECT_EQ(AsString(back)->Length, AsString(text)->Length);
        // Comparing Length + 1 bytes also checks that the read string is NUL-terminated.
        EXPECT_EQ(memcmp(AsString(back)->Chars, AsString(text)->Chars, AsString(text)->Length + 1), 0);
        // A read string has Hash 0 rather than a computed hash.
        EXPECT_EQ(AsString(back)->Hash, 0u);
    }
}

// ==== objects ========================================================================================

TEST_F(SerializerTest, NestedArraysAndMapsRoundTrip) {
    ObjMap* inner = NewMap();
    Put(inner, "x", DecimalVal(1.5f));
    Put(inner, "tags", ObjectVal(Array({ObjectVal(CopyString("red")), NullVal()})));
    // A map inside an array, an array inside a map, and an empty container of each kind.
    ObjArray* root = Array({IntegerVal(7), ObjectVal(inner), ObjectVal(Array({})), ObjectVal(NewMap())});

    VMValue back = Retrieve(Store(ObjectVal(root)));
    ASSERT_TRUE(IsArray(back));
    ArrayValues& values = *AsArray(back)->Values;
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(AsInteger(values[0]), 7);
    ASSERT_TRUE(IsMap(values[1]));
    ObjMap* map = AsMap(values[1]);
    EXPECT_EQ(AsDecimal(Get(map, "x")), 1.5f);
    ASSERT_TRUE(IsArray(Get(map, "tags")));
    EXPECT_EQ(Text((*AsArray(Get(map, "tags"))->Values)[0]), "red");
    // Key texts come back too, not only the hashed values.
    EXPECT_STREQ(map->Keys->Get("tags"), "tags");
    EXPECT_TRUE(AsArray(values[2])->Values->empty());
    EXPECT_EQ(AsMap(values[3])->Values->Count, 0);
    // Equal printed forms compare the whole graph in one check.
    EXPECT_EQ(PrintedValue(back), PrintedValue(ObjectVal(root)));
}

TEST_F(SerializerTest, MapsComeBackInTheStoredTableOrder) {
    ObjMap* map = NewMap();
    const char* keys[] = {"b", "a", "c", "delta", "echo", "f"};
    for (int i = 0; i < 6; i++)
        Put(map, keys[i], IntegerVal(i));
    std::vector<uint32_t> stored;
    // ForAll gives the original table's hashes in slot order.
    map->Values->ForAll([&](uint32_t hash, VMValue) { stored.push_back(hash); });

    ObjMap* back = AsMap(Retrieve(Store(ObjectVal(map))));
    std::vector<uint32_t> inserted;
    // Visited with WithAll, the read map must yield the hashes in that same sequence.
    back->Values->WithAll([&](uint32_t hash, VMValue) { inserted.push_back(hash); });
    EXPECT_EQ(inserted, stored);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(AsInteger(Get(back, keys[i])), i);
        EXPECT_STREQ(back->Keys->Get(keys[i]), keys[i]);
    }
}

TEST_F(SerializerTest, SharedAndCyclicReferencesStayShared) {
    ObjString* shared = CopyString("same");
    ObjArray* array = Array({ObjectVal(shared), ObjectVal(shared)});
    std::string block = Store(ObjectVal(array));
    // OBJS counts 2, one entry for the array and one for the string both elements refer to; TEXT
    // holds its single text.
    EXPECT_EQ(U32(block, ChunkAt(block, "OBJS")), 2u);
    EXPECT_EQ(U32(block, ChunkAt(block, "TEXT")), 1u);
    ObjArray* back = AsArray(Retrieve(block));
    EXPECT_EQ(AsObject((*back->Values)[0]), AsObject((*back->Values)[1]));

    // Two string objects with one text: two entries, one text.
    array = Array({ObjectVal(CopyString("same")), ObjectVal(CopyString("same"))});
    block = Store(ObjectVal(array));
    // Two distinct string objects get two entries (3 with the array) but share the one TEXT entry,
    // and after reading they are still two objects.
    EXPECT_EQ(U32(block, ChunkAt(block, "OBJS")), 3u);
    EXPECT_EQ(U32(block, ChunkAt(block, "TEXT")), 1u);
    back = AsArray(Retrieve(block));
    EXPECT_NE(AsObject((*back->Values)[0]), AsObject((*back->Values)[1]));

    // A map and an array that hold each other, and a map that holds itself.
    ObjMap* map = NewMap();
    ObjArray* list = Array({ObjectVal(map)});
    Put(map, "list", ObjectVal(list));
    Put(map, "self", ObjectVal(map));
    // Both cycles are rebuilt: "self" holds the read map itself, and the list's only element
    // points back to it.
    ObjMap* mapBack = AsMap(Retrieve(Store(ObjectVal(map))));
    EXPECT_EQ(AsObject(Get(mapBack, "self")), mapBack);
    ObjArray* listBack = AsArray(Get(mapBack, "list"));
    EXPECT_EQ(AsObject((*listBack->Values)[0]), mapBack);
}

TEST_F(SerializerTest, OtherObjectsAreStoredEmptyAndReadBackAsNull) {
    ObjInstance* instance = NewInstance(NewClass(1));
    // An instance and a native have no block form; storing each logs one warning.
    ObjArray* array = Array({IntegerVal(1), ObjectVal(instance), ObjectVal(NewNative(nullptr))});
    NewLog();
    std::string block = Store(ObjectVal(array));
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "  WARNING: Cannot serialize an object of type Instance; ignoring"), 1);
    EXPECT_EQ(Count(log, "  WARNING: Cannot serialize an object of type Native; ignoring"), 1);
    // The elements themselves are written as null (after the integer's tag
    // and eight bytes).
    EXPECT_EQ(block.substr(40, 2), std::string(2, '\0'));

    // Reading logs one unimplemented-type warning for each of the two objects, and their elements
    // print as null.
    VMValue back = Retrieve(block);
    EXPECT_EQ(PrintedValue(back), "[1,null,null]");
    EXPECT_EQ(Count(NewLog(), "  WARNING: Ignoring unimplemented object type"), 2);
    // A root of such a kind reads back as null as well.
    EXPECT_TRUE(IsNull(Retrieve(Store(ObjectVal(instance)))));
}

TEST_F(SerializerTest, ABlockFurtherIntoAStreamKeepsStreamPositions) {
    ObjArray* array = Array({ObjectVal(CopyString("far")), IntegerVal(3)});
    std::string block = Store(ObjectVal(array), 100);
    // Bytes 108 to 111 are the directory field of a header starting at 100. The directory lists
    // TEXT and OBJS, so it starts 4 + 2 × 12 bytes plus its marker before the end; matching that
    // shows offsets count from the stream's start, not the block's.
    EXPECT_EQ(U32(block, 108), block.size() - 1 - 4 - 24);
    EXPECT_EQ(PrintedValue(Retrieve(block, 100)), "[\"far\",3]");
}

TEST_F(SerializerTest, DeepNestingNeedsNoDeepNativeStack) {
    // 200,000 arrays each hold the next; the innermost holds 9.
    ObjArray* root = NewArray();
    ObjArray* tail = root;
    for (int i = 0; i < 200000; i++) {
        ObjArray* next = NewArray();
        tail->Values->push_back(ObjectVal(next));
        tail = next;
    }
    tail->Values->push_back(IntegerVal(9));
    VMValue back = Retrieve(Store(ObjectVal(root)));
    int depth = 0;
    // Descends through first elements while they are arrays, counting levels, until it reaches the
    // 9.
    while (IsArray(back) && !AsArray(back)->Values->empty() && IsArray((*AsArray(back)->Values)[0])) {
        back = (*AsArray(back)->Values)[0];
        depth++;
    }
    EXPECT_EQ(depth, 200000);
    EXPECT_EQ(AsInteger((*AsArray(back)->Values)[0]), 9);
}

// ==== damaged data ===================================================================================

TEST_F(SerializerTest, AWrongMagicOrVersionReadsNothing) {
    std::string block = Store(IntegerVal(5));
    std::string magic = block;
    // The magic occupies bytes 0 to 3, and the version bytes 4 to 7.
    magic[0] = 'X';
    NewLog();
    EXPECT_TRUE(IsNull(Retrieve(magic)));
    EXPECT_EQ(Count(NewLog(), "    ERROR: Invalid magic!"), 1);
    std::string version = block;
    // Puts version 2 in the low byte of the version field.
    version[4] = 2;
    EXPECT_TRUE(IsNull(Retrieve(version)));
    EXPECT_EQ(Count(NewLog(), "    ERROR: Invalid version!"), 1);
    // An empty input has no header at all and also reads as null.
    EXPECT_TRUE(IsNull(Retrieve("")));
}

TEST_F(SerializerTest, DamagedItemsAreReportedAndReadAsNull) {
    ObjMap* map = NewMap();
    Put(map, "k", ObjectVal(CopyString("v")));
    ObjArray* root = Array({ObjectVal(map), IntegerVal(4)});
    std::string block = Store(ObjectVal(root));
    // OBJS starts with its entry count, and the root array's entry follows with its kind at +4,
    // payload size at +5 and element count at +9. TEXT starts with its count, with the first
    // text's length at +4.
    size_t objects = ChunkAt(block, "OBJS");
    size_t text = ChunkAt(block, "TEXT");
    size_t directory = U32(block, 8);
    NewLog();

    // Each case corrupts one field of a fresh copy and names the log line the read must produce.
    // The root tag is byte 12, the root ID bytes 13 to 16 and the end-of-file marker byte 17. A
    // tag of 0xFF is the marker value, so it reads as data ending. text - 1 is the OBJS chunk's
    // closing marker, which sits right before TEXT. The chunk-type cases rewrite the first
    // directory entry (TEXT), either to an unknown type or to a copy of the second (OBJS) entry.
    struct Case {
        const char* Name;
        std::function<void(std::string&)> Damage;
        const char* Line;
    } cases[] = {
        {"root object ID", [](std::string& b) { SetU32(b, 13, 99); }, "ERROR: Attempted to read an invalid object ID!"},
        {"root tag", [](std::string& b) { b[12] = 7; }, "ERROR: Attempted to deserialize an invalid value type!"},
        {"root tag 255", [](std::string& b) { b[12] = (char)0xFF; }, "ERROR: Unexpected end of serialized data!"},
        {"end of file", [](std::string& b) { b[17] = 0; },
         "ERROR: Did not read end of file marker where it was expected to be!"},
        {"object kind", [&](std::string& b) { b[objects + 4] = 9; },
         "ERROR: Attempted to deserialize an invalid object type!"},
        {"string ID", [&](std::string& b) { SetU32(b, text, 0); },
         "ERROR: Attempted to read an invalid string ID!"},
        {"chunk end", [&](std::string& b) { b[text - 1] = 0; },
         "ERROR: Did not read end of chunk marker where it was expected to be!"},
        {"chunk type", [&](std::string& b) { b.replace(directory + 4, 4, "ABCD"); },
         "WARNING: Skipping unknown chunk type ABCD"},
        {"repeated chunk", [&](std::string& b) { b.replace(directory + 4, 12, b.substr(directory + 16, 12)); },
         "WARNING: Skipping repeated chunk type OBJS"},
        {"object count", [&](std::string& b) { SetU32(b, objects, 0xFFFFFFFF); },
         "ERROR: Unexpected end of serialized data!"},
        {"text count", [&](std::string& b) { SetU32(b, text, 0x40000000); },
         "ERROR: Unexpected end of serialized data!"},
        {"text length", [&](std::string& b) { SetU32(b, text + 4, 0x7FFFFFFF); },
         "ERROR: Unexpected end of serialized data!"},
        {"payload size", [&](std::string& b) { SetU32(b, objects + 5, 0xFFFFFFF0); },
         "ERROR: Unexpected end of serialized data!"},
        {"array count", [&](std::string& b) { SetU32(b, objects + 9, 0xFFFFFFFF); },
         "ERROR: Unexpected end of serialized data!"},
        {"directory count", [&](std::string& b) { SetU32(b, directory, 0x10000000); },
         "ERROR: Unexpected end of serialized data!"},
        {"chunk offset", [&](std::string& b) { SetU32(b, directory + 8, 0xFFFFFF00); },
         "ERROR: Did not read end of chunk marker where it was expected to be!"},
    };
    for (const Case& c : cases) {
        std::string damaged = block;
        c.Damage(damaged);
        // Measured per case, so only this read's allocations count.
        uint32_t before = GarbageCollector::GarbageSize;
        Retrieve(damaged);
        EXPECT_NE(NewLog().find(c.Line), std::string::npos) << c.Name;
        // No count drives an allocation beyond what the bytes can hold.
        EXPECT_LT(GarbageCollector::GarbageSize - before, 16u * 1024u) << c.Name;
    }
}

// A stored text one byte past the string limit, with all its bytes there (a
// sparse file, which takes no disk), is reported and reads back as null:
// no such string is made.
TEST_F(SerializerTest, TextsPastTheStringLimitReadAsNull) {
    // Points the directory's first entry (TEXT) at offset 4096 with size 8 + length: a count of 1,
    // a length one past STRING_LENGTH_MAX, the claimed bytes, then the chunk's 0xFF marker.
    std::string block = Store(ObjectVal(CopyString("ab")));
    const size_t text = 4096;
    const uint64_t length = (uint64_t)STRING_LENGTH_MAX + 1;
    size_t directory = U32(block, 8);
    ASSERT_EQ(block.compare(directory + 4, 4, "TEXT"), 0);
    SetU32(block, directory + 8, (uint32_t)text);
    SetU32(block, directory + 12, (uint32_t)(8 + length));
    {
        // Only the 8-byte header at 4096 and the marker after the claimed text are written; the
        // gap between them reads as zeros.
        std::ofstream file("long.bin", std::ios::binary);
        file.write(block.data(), (std::streamsize)block.size());
        file.seekp((std::streamoff)text);
        // A count of 1, then the length, in host order as U32 reads them.
        const uint32_t header[] = {1, (uint32_t)length};
        file.write((const char*)header, sizeof header);
        file.seekp((std::streamoff)(text + 8 + length));
        file.put((char)0xFF);
    }
    // Read from the file, so the claimed gigabyte is never held in memory.
    StreamPtr<FileStream> stream(FileStream::New("long.bin", FileStream::READ_ACCESS));
    ASSERT_TRUE(stream);
    NewLog();
    Serializer serializer(stream.get());
    VMValue root = serializer.Retrieve();
    EXPECT_TRUE(IsNull(root));
    std::string log = NewLog();
    EXPECT_NE(log.find("ERROR: Cannot make a string longer than 1073741824 bytes."), std::string::npos) << log;
    // No end-of-chunk error shows the reader reaches the real marker after the claimed bytes
    // rather than stopping inside them.
    EXPECT_EQ(log.find("end of chunk marker"), std::string::npos) << log;
    // Closes the file before removing it.
    stream.reset();
    std::filesystem::remove("long.bin");
}

TEST_F(SerializerTest, EveryTruncationAndRandomDamageIsReadSafely) {
    ObjMap* map = NewMap();
    Put(map, "name", ObjectVal(CopyString("block")));
    // The map reaches itself through its list, so the block holds a cycle alongside strings, a
    // decimal, a negative integer and null.
    Put(map, "list", ObjectVal(Array({DecimalVal(2.0f), ObjectVal(map), ObjectVal(CopyString("x"))})));
    std::string block = Store(ObjectVal(Array({ObjectVal(map), IntegerVal(-3), NullVal()})));

    // A block cut anywhere before its final marker has lost bytes that its
    // value needs: it reads as null, and says so.
    NewLog();
    // Tries every prefix, from empty up to one byte short of the final marker.
    for (size_t length = 0; length + 1 < block.size(); length++) {
        EXPECT_TRUE(IsNull(Retrieve(block.substr(0, length)))) << length;
        EXPECT_GE(Count(NewLog(), "    ERROR: "), 1) << length;
    }
    // Random damage may still read as some value, but never as one that
    // reaches an object a block cannot hold, nor one that takes more memory
    // than the bytes could describe.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; round++) {
        std::string damaged = block;
        // Each round overwrites 1 to 4 random bytes with random values; the fixed seed makes a
        // failing round repeat.
        int flips = 1 + (int)(random() % 4);
        for (int i = 0; i < flips; i++)
            damaged[random() % damaged.size()] = (char)(random() & 0xFF);
        uint32_t before = GarbageCollector::GarbageSize;
        VMValue value = Retrieve(damaged);
        // Whatever is read back may contain only the kinds a block can hold.
        EXPECT_TRUE(Storable(value)) << round;
        EXPECT_LT(GarbageCollector::GarbageSize - before, 16u * 1024u) << round;
    }
    // Collects the objects that the 3000 reads left behind.
    ScriptManager::ForceGarbageCollection();
}

}  // namespace
