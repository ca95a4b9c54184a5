/*
 * Exercises the script value layer: string and object allocation, strict and loose equality,
 * bytecode chunk growth, and the value printer with its cycle markers. It also covers map table
 * order, the growable PrintBuffer with its limit and cut, casts and conversions, and the
 * registration of natives, constants and linked globals. The allocators link each new object at
 * the head of the garbage collector's list, which the tests read directly. LoweredTextLimit lowers
 * PrintBuffer::DefaultLimit for one test, so that walks over huge shared graphs meet the limit
 * after kilobytes and must stop there, reporting once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/hash/FNV1A.h"
#include "core/hash/Murmur.h"
#include "media/Material.h"
#include "script/GarbageCollector.h"
#include "script/MethodClasses.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"
#include "script/Values.h"
#include "stdlib/RuntimeNatives.h"

namespace {

// Uses the shared script fixture unchanged.
class ValuesTest : public ScriptTest {};

// Makes a fresh string object from NUL-terminated text.
VMValue Str(const char* text) {
    return ObjectVal(CopyString(text));
}

TEST_F(ValuesTest, StringsKeepLengthHashAndBytes) {
    // Copies only the first 2 bytes; the hash is FNV-1a over exactly those bytes, and the class is
    // the string class.
    ObjString* ab = CopyString("abc", 2);
    EXPECT_EQ(ab->Length, 2u);
    EXPECT_STREQ(ab->Chars, "ab");
    EXPECT_EQ(ab->Hash, FNV1A::EncryptData("ab", 2));
    EXPECT_EQ(ab->Class, StringImpl::Class);

    ObjString* zero = CopyString("a\0b", 3);
    EXPECT_EQ(zero->Length, 3u);
    // Length is 3, but the printer stops at the embedded NUL and shows only "a".
    EXPECT_EQ(PrintedValue(ObjectVal(zero)), "\"a\"");

    // An empty allocation still has its terminator, and its hash is 0.
    ObjString* empty = AllocString(0);
    EXPECT_EQ(empty->Length, 0u);
    EXPECT_EQ(empty->Chars[0], '\0');
    EXPECT_EQ(empty->Hash, 0u);

    ObjString* copy = CopyString(ab);
    // A copy gets its own buffer and carries the hash over.
    EXPECT_NE(copy->Chars, ab->Chars);
    EXPECT_EQ(copy->Hash, ab->Hash);
}

TEST_F(ValuesTest, AllocatorsLinkObjectsAndCountTheirRecords) {
    uint32_t before = GarbageCollector::GarbageSize;
    ObjArray* array = NewArray();
    // Each new object becomes the collector's root, and the byte count grows by the record's size
    // alone.
    EXPECT_EQ(GarbageCollector::RootObject, array);
    EXPECT_EQ(GarbageCollector::GarbageSize, before + sizeof(ObjArray));
    ObjMap* map = NewMap();
    EXPECT_EQ(GarbageCollector::RootObject, map);
    // Objects chain newest-first through Next.
    EXPECT_EQ(map->Next, array);
    EXPECT_EQ(map->Class, MapImpl::Class);
    ObjUpvalue* upvalue = NewUpvalue(nullptr);
    // An upvalue has a Next of its own besides the object header's; the cast reads the header's
    // link, while the upvalue's own link stays null.
    EXPECT_EQ(((Obj*)upvalue)->Next, map);
    EXPECT_EQ(upvalue->Next, nullptr);
    ObjClass* klass = NewClass(7);
    EXPECT_EQ(klass->Hash, 7u);
    // A new class has no initializer, and an instance's Class is the class it was made from.
    EXPECT_TRUE(IsNull(klass->Initializer));
    EXPECT_EQ(NewInstance(klass)->Class, klass);
}

TEST_F(ValuesTest, StrictEqualityAndTypeNames) {
    // ValuesEqual is strict: two nulls are not equal, and an integer never equals a decimal of the
    // same amount.
    EXPECT_FALSE(ValuesEqual(NullVal(), NullVal()));
    EXPECT_FALSE(ValuesEqual(IntegerVal(1), DecimalVal(1.0f)));
    EXPECT_TRUE(ValuesEqual(IntegerVal(4), IntegerVal(4)));
    EXPECT_TRUE(ValuesEqual(DecimalVal(NAN), DecimalVal(2.0f)));
    VMValue a = Str("x");
    // Strings compare by object, not content: a copy with the same text is unequal, while the same
    // object is equal.
    EXPECT_FALSE(ValuesEqual(a, ObjectVal(CopyString(AsString(a)))));
    EXPECT_TRUE(ValuesEqual(a, a));
    int linked = 1;
    // Two linked integers over one variable are still unequal.
    EXPECT_FALSE(ValuesEqual(LinkedIntegerVal(&linked), LinkedIntegerVal(&linked)));

    // Type codes map to names, with a fallback text for codes that have none.
    EXPECT_STREQ(GetTypeString(4), "Integer");
    EXPECT_STREQ(GetTypeString(6), "Unknown Type");
    EXPECT_STREQ(GetObjectTypeString(12), "Enumeration");
    EXPECT_STREQ(GetObjectTypeString(15), "Unknown Object Type");
    EXPECT_STREQ(GetValueTypeString(Str("s")), "String");
    EXPECT_STREQ(GetValueTypeString(DecimalVal(1)), "Decimal");
}

TEST_F(ValuesTest, ChunkGrowsToEightThenDoubles) {
    Chunk chunk;
    chunk.Init();
    // Starting from a chunk that owns no memory, the first write allocates 8 bytes and takes
    // ownership.
    chunk.OwnsMemory = false;
    chunk.OpcodeCount = 0;
    chunk.Write(1, 10);
    EXPECT_EQ(chunk.Capacity, 8);
    EXPECT_TRUE(chunk.OwnsMemory);
    for (int i = 0; i < 8; i++)
        chunk.Write((uint8_t)i, 20 + i);
    EXPECT_EQ(chunk.Capacity, 16);
    EXPECT_EQ(chunk.Count, 9);
    EXPECT_EQ(chunk.LineAt(0), 10);
    EXPECT_EQ(chunk.LineAt(8), 27);
    // Constants are appended without merging equal values, so a second 5 gets index 1.
    EXPECT_EQ(chunk.AddConstant(IntegerVal(5)), 0);
    EXPECT_EQ(chunk.AddConstant(IntegerVal(5)), 1);
    chunk.Free();
    // Free leaves the chunk empty.
    EXPECT_EQ(chunk.Count, 0);
}

TEST_F(ValuesTest, PrinterTextsOfScalarsAndObjects) {
    int linkedInteger = -12;
    float linkedDecimal = 0.25f;
    ObjClass* klass = NewClass(1);
    klass->Name = CopyString("Player");
    ObjFunction* function = NewFunction();
    function->Name = CopyString("Update");
    ObjNamespace* ns = NewNamespace(2);
    ns->Name = CopyString("RSDK");
    ObjModule* module = NewModule();
    module->SourceFilename = CopyString("init.qsl");
    // One material gets a name and the other none, so both name forms print.
    Material* material = Material::Create(strdup("Metal"));
    Material* unnamed = Material::Create(nullptr);
    VMValue unknown = IntegerVal(0);
    // 9 is a value type the printer has no case for; it prints the code in hex.
    unknown.Type = 9;

    struct Case {
        VMValue Value;
        const char* Text;
    } cases[] = {
        {NullVal(), "null"},
        {IntegerVal(-5), "-5"},
        {LinkedIntegerVal(&linkedInteger), "-12"},
        {DecimalVal(1.5f), "1.500000"},
        {LinkedDecimalVal(&linkedDecimal), "0.250000"},
        {unknown, "<unknown value type 0x09>"},
        {Str("hi \"x\""), "\"hi \"x\"\""},
        {ObjectVal(klass), "<class Player>"},
        {ObjectVal(NewClass(3)), "<class (null)>"},
        {ObjectVal(function), "<fn Update>"},
        {ObjectVal(NewFunction()), "<fn (null)>"},
        {ObjectVal(NewBoundMethod(NullVal(), function)), "<bound method Update>"},
        {ObjectVal(NewClosure(function)), "<closure Update>"},
        {ObjectVal(NewInstance(klass)), "<class Player> instance"},
        {ObjectVal(NewNative(nullptr)), "<native fn>"},
        {ObjectVal(NewUpvalue(nullptr)), "<upvalue>"},
        {ObjectVal(NewStream(nullptr, false)), "<stream>"},
        {ObjectVal(ns), "<namespace RSDK>"},
        {ObjectVal(NewNamespace(4)), "<namespace (null)>"},
        {ObjectVal(NewEnum(5)), "<unknown object type 0x0C>"},
        {ObjectVal(module), "<module init.qsl>"},
        {ObjectVal(material->Object), "<material Metal>"},
        {ObjectVal(unnamed->Object), "<material (null)>"},
        {ObjectVal(NewMaterial(nullptr)), "<material (null)>"},
    };
    // Decimals print with six fraction digits, quotes inside strings are not escaped, and an
    // unnamed class, function or namespace prints (null). An enumeration goes through the
    // unknown-object form with its type code 0x0C.
    for (const Case& c : cases)
        EXPECT_EQ(PrintedValue(c.Value), c.Text);
    // The materials go with their script objects when the runtime is disposed.
}

TEST_F(ValuesTest, ArraysPrintCompactAndPretty) {
    ObjArray* array = NewArray();
    array->Values->push_back(IntegerVal(1));
    array->Values->push_back(DecimalVal(2.5f));
    array->Values->push_back(Str("a"));
    // Compact arrays use commas without spaces; pretty arrays put each element on its own line,
    // indented four spaces per level.
    EXPECT_EQ(PrintedValue(ObjectVal(array)), "[1,2.500000,\"a\"]");
    EXPECT_EQ(PrintedValue(ObjectVal(array), true), "[\n    1,\n    2.500000,\n    \"a\"\n]");

    ObjArray* empty = NewArray();
    EXPECT_EQ(PrintedValue(ObjectVal(empty)), "[]");
    // A pretty empty array prints a blank line between its brackets, nested or not.
    EXPECT_EQ(PrintedValue(ObjectVal(empty), true), "[\n\n]");

    ObjArray* outer = NewArray();
    outer->Values->push_back(ObjectVal(empty));
    outer->Values->push_back(IntegerVal(3));
    EXPECT_EQ(PrintedValue(ObjectVal(outer), true), "[\n    [\n\n    ],\n    3\n]");
}

TEST_F(ValuesTest, ContainersMetAgainInsideThemselvesPrintAsMarkers) {
    // [1, {"back": <the array>}]
    ObjArray* array = NewArray();
    ObjMap* map = NewMap();
    array->Values->push_back(IntegerVal(1));
    array->Values->push_back(ObjectVal(map));
    uint32_t hash = GetMapKeyHash(CopyString("back"));
    map->Values->Put(hash, ObjectVal(array));
    map->Keys->Put(hash, CopyMapKey("back"));
    // Only a container already open on the current path prints as a marker. From the array, the
    // map's value is the outer array, which prints as [...]. From the map, the array's inner map
    // prints as {...}.
    EXPECT_EQ(PrintedValue(ObjectVal(array)), "[1,{\"back\": [...]}]");
    EXPECT_EQ(PrintedValue(ObjectVal(array), true), "[\n    1,\n    {\n        \"back\": [...]\n    }\n]");
    EXPECT_EQ(PrintedValue(ObjectVal(map)), "{\"back\": [1,{...}]}");

    // An array holding itself twice, and a map that is only shared.
    ObjArray* self = NewArray();
    self->Values->push_back(ObjectVal(self));
    self->Values->push_back(ObjectVal(self));
    // Both elements are the array itself, so both print as markers.
    EXPECT_EQ(PrintedValue(ObjectVal(self)), "[[...],[...]]");
    ObjArray* twice = NewArray();
    twice->Values->push_back(ObjectVal(map));
    twice->Values->push_back(ObjectVal(map));
    // A map reached twice, but never inside itself, prints in full both times.
    EXPECT_EQ(PrintedValue(ObjectVal(twice)), "[{\"back\": [1,{...}]},{\"back\": [1,{...}]}]");
}

// Nesting as deep as the heap allows prints without native recursion, and
// the cycle check stays constant per container: 200,001 levels alternating
// arrays and maps, the innermost holding the outermost again.
TEST_F(ValuesTest, DeepNestingPrintsWithoutRecursionInLinearTime) {
    // Odd levels are maps and even levels arrays; 200,001 is odd, so the innermost level (200,000)
    // is an array, and it holds the outermost to close the cycle.
    const int depth = 200001;
    // The maps have no key texts, so each prints its key as "0x", eight hex digits and ": ".
    uint32_t hash = GetMapKeyHash(CopyString("k"));
    ObjArray* outermost = NewArray();
    Obj* inner = (Obj*)outermost;
    for (int level = 1; level < depth; level++) {
        Obj* next = level % 2 ? (Obj*)NewMap() : (Obj*)NewArray();
        if (inner->Type == OBJ_ARRAY)
            ((ObjArray*)inner)->Values->push_back(ObjectVal(next));
        else
            ((ObjMap*)inner)->Values->Put(hash, ObjectVal(next));
        inner = next;
    }
    ((ObjArray*)inner)->Values->push_back(ObjectVal(outermost));

    std::string expected;
    for (int level = 0; level < depth; level++)
        expected += level % 2 ? "{0x" : "[";
    std::string text = PrintedValue(ObjectVal(outermost));
    char key[16];
    snprintf(key, sizeof key, "%08X: ", hash);
    size_t keyLength = strlen(key);
    // Check the shape: openers with their hashed keys, the marker, closers.
    std::string opened;
    size_t at = 0;
    for (int level = 0; level < depth && at < text.size(); level++) {
        opened += text[at] == '{' ? "{0x" : std::string(1, text[at]);
        // A map opener spans '{', "0x" and the 10-character key text; an array opener is one
        // character.
        at += text[at] == '{' ? 1 + 2 + keyLength : 1;
    }
    EXPECT_TRUE(opened == expected);
    // After all the openers comes the innermost array's marker for the outermost.
    EXPECT_EQ(text.compare(at, 5, "[...]"), 0) << text.substr(at > 20 ? at - 20 : 0, 40);
    std::string closers;
    for (int level = depth - 1; level >= 0; level--)
        closers += level % 2 ? "}" : "]";
    // The closers follow the marker in reverse level order, with no separators, since each
    // container holds one value.
    EXPECT_TRUE(text.compare(at + 5, std::string::npos, closers) == 0);
}

TEST_F(ValuesTest, MapsPrintInSlotOrderWithKeysOrHashes) {
    ObjMap* map = NewMap();
    // "k" gets a key text; 0x00ABCDEF gets none, so it prints as its hash.
    uint32_t hash = Murmur::EncryptString("k");
    map->Values->Put(hash, IntegerVal(1));
    map->Keys->Put(hash, CopyMapKey("k"));
    map->Values->Put(0x00ABCDEFu, Str("v"));
    std::string expected;
    std::string pretty;
    // The expected text is built in ForAll's order, which is the table's slot order that the
    // printer follows.
    map->Values->ForAll([&](uint32_t key, VMValue) {
        std::string entry = key == hash ? "\"k\": 1" : "0x00ABCDEF: \"v\"";
        expected += (expected.empty() ? "" : ",") + entry;
        pretty += (pretty.empty() ? "    " : ",\n    ") + entry;
    });
    EXPECT_EQ(PrintedValue(ObjectVal(map)), "{" + expected + "}");
    EXPECT_EQ(PrintedValue(ObjectVal(map), true), "{\n" + pretty + "\n}");
    // Empty maps print like empty arrays.
    EXPECT_EQ(PrintedValue(ObjectVal(NewMap())), "{}");
    EXPECT_EQ(PrintedValue(ObjectVal(NewMap()), true), "{\n\n}");
    // Key texts are owned by the map, which frees them with FreeMapKey.
}

// Maps print in slot order, so their tables must lay keys out as tables
// that start at 4 slots do, whatever size a new map's tables start at.
TEST_F(ValuesTest, MapTablesLayKeysOutAsTablesOfFourSlots) {
    uint32_t random = 12345;
    // A linear congruential generator with a fixed start, so every round repeats.
    auto next = [&random]() { return random = random * 1103515245u + 12345u; };
    for (int count = 1; count <= 12; count++) {
        for (int round = 0; round < 40; round++) {
            ObjMap* map = NewMap();
            // The reference table starts at 4 slots; the map's table must put the same keys in the
            // same slot order.
            HashMap<VMValue> reference(Murmur::EncryptData, 4);
            std::vector<uint32_t> keys;
            for (int i = 0; i < count; i++) {
                // Few distinct keys make collisions and repeated keys common.
                uint32_t key = next() % 64;
                map->Values->Put(key, IntegerVal(i));
                reference.Put(key, IntegerVal(i));
                keys.push_back(key);
                if (next() % 5 == 0) {
                    // Removes a key already put, which may have been removed before.
                    uint32_t gone = keys[next() % keys.size()];
                    map->Values->Remove(gone);
                    reference.Remove(gone);
                }
            }
            std::vector<uint32_t> order, expected;
            map->Values->ForAll([&](uint32_t key, VMValue) { order.push_back(key); });
            reference.ForAll([&](uint32_t key, VMValue) { expected.push_back(key); });
            // Stops at the first mismatch, reporting the key count and round.
            ASSERT_EQ(order, expected) << count << " keys, round " << round;
        }
    }
}

TEST_F(ValuesTest, PrintBufferDoublesUntilTheTextFits) {
    char* text = (char*)malloc(512);
    // The fields are the text pointer's address, the write index and the buffer size.
    PrintBuffer buffer = {&text, 0, 512};
    std::string big(600, 'x');
    EXPECT_EQ(buffer_printf(&buffer, "%s", big.c_str()), 0);
    // 600 characters and a terminator need more than 512 bytes; one doubling to 1024 is enough.
    EXPECT_EQ(buffer.BufferSize, 1024);
    EXPECT_EQ(buffer.WriteIndex, 600);
    EXPECT_EQ(std::string(text), big);
    free(text);
}

// A text that would pass the string limit (here claimed by the counts, the
// storage being small) drops the piece and every later one, and keeps the
// text so far: nothing grows past the limit and no count wraps.
TEST_F(ValuesTest, PrintBufferStopsAtTheStringLimit) {
    char* text = (char*)malloc(64);
    strcpy(text, "kept");
    // The counts claim a text at the limit, over storage of just 64 bytes.
    PrintBuffer buffer = {&text, STRING_LENGTH_MAX - 1, STRING_LENGTH_MAX + 1};
    EXPECT_EQ(buffer_printf(&buffer, "%s", "abcd"), -1);
    EXPECT_EQ(buffer_printf(&buffer, "x"), -1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "kept");
    // Both counts are left as they were.
    EXPECT_EQ(buffer.WriteIndex, STRING_LENGTH_MAX - 1);
    EXPECT_EQ(buffer.BufferSize, STRING_LENGTH_MAX + 1);
    free(text);
}

// A text longer than the room left keeps what fits and is cut there, and
// is read no further than one byte past the room: the text below has no
// NUL at all, so a read past its bytes is a fault (under AddressSanitizer).
TEST_F(ValuesTest, PrintBufferKeepsWhatFitsOfALongText) {
    char* text = (char*)malloc(16);
    text[0] = '\0';
    PrintBuffer buffer = {&text, 0, 16};
    // Caps the text at 10 characters, below the 16 allocated.
    buffer.Limit = 10;
    // The text is taken up to its first NUL, so "abc" is kept and WriteIndex becomes 3.
    EXPECT_EQ(buffer_print_text(&buffer, "abc\0def", 7), 0);
    std::vector<char> unterminated(8, 'x');
    // Room is 10 - 3 = 7, so seven 'x' are kept; the eighth byte, one past the room, is the last
    // the call may read, and the vector holds exactly eight.
    EXPECT_EQ(buffer_print_text(&buffer, unterminated.data(), SIZE_MAX), -1);
    EXPECT_TRUE(buffer.Cut);
    // Once Cut is set, later pieces are refused by either function.
    EXPECT_EQ(buffer_print_text(&buffer, "y", 1), -1);
    EXPECT_EQ(buffer_printf(&buffer, "z"), -1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abcxxxxxxx");
    EXPECT_EQ(buffer.WriteIndex, 10);
    free(text);
}

// Like SharedArrays, with maps that hold the one below under two keys.
VMValue SharedMaps(int levels, VMValue leaf) {
    // Each level adds a map whose two keys both hold the level below, so the leaf is reached along
    // 2^levels paths while only `levels` maps exist.
    VMValue below = leaf;
    for (int level = 0; level < levels; level++) {
        ObjMap* map = NewMap();
        for (const char* key : {"left", "right"}) {
            uint32_t hash = Murmur::EncryptString(key);
            map->Values->Put(hash, below);
            map->Keys->Put(hash, CopyMapKey(key));
        }
        below = ObjectVal(map);
    }
    return below;
}

// Lowers the limit of every text that values are printed into, so that the
// walks meet it after kilobytes rather than after a gigabyte.
class LoweredTextLimit {
public:
    // Saves the current limit and restores it on destruction, so a failing test does not leave the
    // limit lowered.
    explicit LoweredTextLimit(uint32_t limit) : saved(PrintBuffer::DefaultLimit) { PrintBuffer::DefaultLimit = limit; }
    ~LoweredTextLimit() { PrintBuffer::DefaultLimit = saved; }

private:
    uint32_t saved;
};

// Every walk that builds text from a value ends as soon as the text passes
// the limit and reports it once, however much of the value is left: 2^61
// copies of a leaf through shared arrays or maps would take longer than
// anyone waits. A walk that went on past the cut never returns here.
TEST_F(ValuesTest, WalksThatBuildTextStopAtTheLimit) {
    // A 64 KiB limit.
    LoweredTextLimit lowered(1 << 16);
    ObjArray* leaf = NewArray();
    leaf->Values->push_back(ObjectVal(CopyString("leaf")));
    leaf->Values->push_back(DecimalVal(1.5f));
    // 61 levels give 2^61 paths to the leaf; the string case needs fewer levels because each leaf
    // is a megabyte, already past the lowered limit on its own.
    VMValue arrays = SharedArrays(61, ObjectVal(leaf));
    VMValue maps = SharedMaps(61, IntegerVal(7));
    std::string megabyte(1 << 20, 'm');
    VMValue strings = SharedArrays(11, ObjectVal(CopyString(megabyte.c_str())));

    // Calls the JSON.ToString native with two arguments: the value and the pretty flag.
    auto json = [](VMValue value, int pretty) {
        VMValue args[] = {value, IntegerVal(pretty)};
        return JSON_ToString(2, args, 0);
    };
    // Assembles bytecode and runs it through the fixture.
    auto run = [this](std::function<void(Assembler&)> emit) {
        Assembler code;
        emit(code);
        return Run(code.Finish());
    };
    // The cases reach the limit through JSON text, OP_ADD with the string as either operand, and
    // OP_PRINT.
    struct Case {
        const char* walk;
        std::function<VMValue()> call;
    } cases[] = {
        {"JSON.ToString of arrays", [&] { return json(arrays, 0); }},
        {"JSON.ToString of arrays, pretty", [&] { return json(arrays, 1); }},
        {"JSON.ToString of maps, pretty", [&] { return json(maps, 1); }},
        {"JSON.ToString of megabyte strings", [&] { return json(strings, 0); }},
        {"string + arrays", [&] { return run([&](Assembler& c) { c.String("x").Constant(arrays).Op(OP_ADD).Return(); }); }},
        {"maps + string", [&] { return run([&](Assembler& c) { c.Constant(maps).String("x").Op(OP_ADD).Return(); }); }},
        {"strings + string", [&] { return run([&](Assembler& c) { c.Constant(strings).String("x").Op(OP_ADD).Return(); }); }},
        {"print arrays", [&] { return run([&](Assembler& c) { c.Constant(arrays).Op(OP_PRINT).Op(OP_NULL).Return(); }); }},
        {"print maps", [&] { return run([&](Assembler& c) { c.Constant(maps).Op(OP_PRINT).Op(OP_NULL).Return(); }); }},
    };
    // The message names 1073741824 even under the lowered limit, and the test looks for exactly
    // that text.
    const std::string message = "Cannot make a string longer than 1073741824 bytes.";
    for (const Case& c : cases) {
        NewLog();
        VMThread::ForgetReports();
        VMValue result = c.call();
        std::string log = NewLog();
        // Each walk gives null, logs the message exactly once and logs no INFO line.
        EXPECT_TRUE(IsNull(result)) << c.walk;
        EXPECT_EQ(Count(log, message), 1) << c.walk << "\n" << log.substr(0, 2000);
        EXPECT_EQ(Count(log, "INFO: "), 0) << c.walk;
    }
}

// A report shows a value by its text when that is short, and by the start
// of it, its kind and its size when it is not, at the cost of the start
// only, whatever the value holds.
TEST_F(ValuesTest, SummariesShowLongValuesByTheirStartKindAndSize) {
    std::string megabyte(1 << 20, 'm');
    ObjMap* wide = NewMap();
    // A thousand entries with hash keys and no key texts, so the text starts with "{0x".
    for (int i = 0; i < 1000; i++)
        wide->Values->Put((uint32_t)i, IntegerVal(i));
    struct Case {
        VMValue value;
        const char* text;
        const char* size;
    } cases[] = {
        {IntegerVal(45), "45", ""},
        {Str("short"), "\"short\"", ""},
        {ObjectVal(CopyString(megabyte.c_str())), "\"mmmmmmmmmmmmmmmmmmm", "String, 1048576 bytes"},
        {SharedArrays(61, IntegerVal(1)), "[[[[[[[[[[[[[[[[[[[[", "Array, 2 elements"},
        {ObjectVal(wide), "{0x", "Map, 1000 entries"},
    };
    for (const Case& c : cases) {
        // Summaries are cut to 20 characters. Size stays empty when the whole text fits; otherwise
        // it names the kind with a byte, element or entry count: 1048576 bytes, 2 elements at the
        // top of the shared arrays, 1000 entries.
        Values::Summary summary = Values::Summarize(c.value, 20);
        EXPECT_EQ(summary.Text.compare(0, strlen(c.text), c.text), 0) << summary.Text;
        EXPECT_LE(summary.Text.size(), 20u) << summary.Text;
        EXPECT_EQ(summary.Size, c.size) << c.text;
    }
}

// ---- casts, truthiness and loose equality ---------------------------------------------------------

TEST_F(ValuesTest, CastsConvertOrAnswerNull) {
    // Decimals truncate toward zero, so -2.7 becomes -2.
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(DecimalVal(-2.7f))), -2);
    // Values outside the int32 range, and NaN, all give INT32_MIN.
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(DecimalVal(3.0e9f))), INT32_MIN);
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(DecimalVal(-3.0e9f))), INT32_MIN);
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(DecimalVal(NAN))), INT32_MIN);
    // 2147483520 is the largest float below 2^31, so it converts exactly.
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(DecimalVal(2147483520.0f))), 2147483520);
    // Strings are not parsed, so casting one to an integer gives null.
    EXPECT_TRUE(IsNull(ScriptManager::CastValueAsInteger(Str("1"))));
    float linked = 7.9f;
    // A linked decimal is read through its pointer, then truncated.
    EXPECT_EQ(AsInteger(ScriptManager::CastValueAsInteger(LinkedDecimalVal(&linked))), 7);
    EXPECT_EQ(AsDecimal(ScriptManager::CastValueAsDecimal(IntegerVal(3))), 3.0f);
    EXPECT_TRUE(IsNull(ScriptManager::CastValueAsDecimal(NullVal())));

    VMValue text = Str("same");
    // Casting a string to a string returns the same object.
    EXPECT_EQ(AsObject(ScriptManager::CastValueAsString(text)), AsObject(text));
    EXPECT_STREQ(AsCString(ScriptManager::CastValueAsString(IntegerVal(42))), "42");
    EXPECT_STREQ(AsCString(ScriptManager::CastValueAsString(DecimalVal(1.5f))), "1.500000");
    ObjArray* array = NewArray();
    array->Values->push_back(Str("in"));
    // Other values cast to their compact printed text.
    EXPECT_STREQ(AsCString(ScriptManager::CastValueAsString(ObjectVal(array))), "[\"in\"]");
}

TEST_F(ValuesTest, ConversionErrorsNameBothTypesAndKeepTheValue) {
    VMValue value = Str("x");
    // A failed conversion leaves the value untouched and logs both type names.
    EXPECT_FALSE(ScriptManager::DoDecimalConversion(value, 0));
    EXPECT_TRUE(IsString(value));
    EXPECT_NE(NewLog().find("Expected value to be of type Decimal; value was of type String."), std::string::npos);
    VMValue number = DecimalVal(4.5f);
    EXPECT_TRUE(ScriptManager::DoIntegerConversion(number, 0));
    // A successful conversion replaces the value in place, truncating 4.5 to 4.
    EXPECT_EQ(AsInteger(number), 4);
}

TEST_F(ValuesTest, FalseyAndLooseEquality) {
    // An empty string is truthy; NaN, zero, null and a linked zero are falsey.
    EXPECT_FALSE(ScriptManager::ValueFalsey(Str("")));
    EXPECT_TRUE(ScriptManager::ValueFalsey(DecimalVal(NAN)));
    EXPECT_TRUE(ScriptManager::ValueFalsey(DecimalVal(0.0f)));
    EXPECT_TRUE(ScriptManager::ValueFalsey(NullVal()));
    int zero = 0;
    EXPECT_TRUE(ScriptManager::ValueFalsey(LinkedIntegerVal(&zero)));

    // Loose equality compares integers and decimals by amount, in either order.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(IntegerVal(1), DecimalVal(1.0f)));
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(DecimalVal(1.0f), IntegerVal(1)));
    // 16777217 is 2^24 + 1, which a float cannot hold; as a float it becomes 16777216, so the two
    // compare equal.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(IntegerVal(16777217), DecimalVal(16777216.0f)));
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(IntegerVal(3), DecimalVal(NAN)));
    // A string never loosely equals a number.
    EXPECT_FALSE(ScriptManager::ValuesSortaEqual(Str("1"), IntegerVal(1)));
    // Unlike ValuesEqual, this makes two nulls equal, though null still does not equal 0.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(NullVal(), NullVal()));
    EXPECT_FALSE(ScriptManager::ValuesSortaEqual(NullVal(), IntegerVal(0)));
    // Strings compare by content, while arrays still compare by object.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(Str("ab"), Str("ab")));
    EXPECT_FALSE(ScriptManager::ValuesSortaEqual(ObjectVal(NewArray()), ObjectVal(NewArray())));
    ObjFunction* method = NewFunction();
    VMValue receiver = Str("r");
    // Two bound-method objects made from the same receiver and function are equal.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(ObjectVal(NewBoundMethod(receiver, method)),
                                                ObjectVal(NewBoundMethod(receiver, method))));
    int two = 2;
    // A linked integer is compared by the value it points at.
    EXPECT_TRUE(ScriptManager::ValuesSortaEqual(LinkedIntegerVal(&two), DecimalVal(2.0f)));
}

// ---- registration --------------------------------------------------------------------------------------

VMValue NativeA(int, VMValue*, uint32_t) {
    // Returns 1, which tells it apart from NativeB.
    return IntegerVal(1);
}
VMValue NativeB(int, VMValue*, uint32_t) {
    return IntegerVal(2);
}

TEST_F(ValuesTest, RegistrationKeepsFirstNativeAndLastConstant) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Lib"));
    // A second definition of F is ignored, so the first native stays; a null name adds nothing,
    // which leaves one method.
    ScriptManager::DefineNative(klass, "F", NativeA);
    ScriptManager::DefineNative(klass, "F", NativeB);
    ScriptManager::DefineNative(klass, nullptr, NativeB);
    VMValue f = klass->Methods->Get("F");
    ASSERT_TRUE(IsNative(f));
    EXPECT_EQ(AsNative(f)->Function, NativeA);
    EXPECT_EQ(klass->Methods->Count, 1);

    // With no class, a constant goes to ScriptManager::Constants, and a later constant of the same
    // name replaces the earlier one.
    ScriptManager::GlobalConstInteger(nullptr, "K", 1);
    ScriptManager::GlobalConstInteger(nullptr, "K", 2);
    EXPECT_EQ(AsInteger(ScriptManager::Constants->Get("K")), 2);
    // Given a class, the constant is stored among its Methods.
    ScriptManager::GlobalConstDecimal(klass, "D", 0.5f);
    EXPECT_EQ(AsDecimal(klass->Methods->Get("D")), 0.5f);

    int variable = 3;
    float decimal = 1.0f;
    // Linked globals keep the variable's address, not its value; with a class they go into its
    // Methods, otherwise into ScriptManager::Globals.
    ScriptManager::GlobalLinkInteger(nullptr, "V", &variable);
    ScriptManager::GlobalLinkDecimal(klass, "W", &decimal);
    ScriptManager::GlobalLinkInteger(nullptr, nullptr, &variable);
    EXPECT_TRUE(IsLinkedInteger(ScriptManager::Globals->Get("V")));
    EXPECT_EQ(ScriptManager::Globals->Get("V").as.LinkedInteger, &variable);
    EXPECT_EQ(klass->Methods->Get("W").as.LinkedDecimal, &decimal);
    // DelinkValue reads the variable, turning the link into the plain integer 3.
    EXPECT_EQ(AsInteger(ScriptManager::DelinkValue(ScriptManager::Globals->Get("V"))), 3);
}

}  // namespace
