// The compiled-file reader and writer. Containers are built byte by byte
// here, independently of the engine's writer, and damaged ones must be
// refused with a log line, never read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "script/Bytecode.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

// The fixture keeps the bytes in held after Read returns, because a read function's code points
// into the container; the tests check Code against held.data() and that the chunk does not own its
// memory.
class BytecodeTest : public ScriptTest {
protected:
    // Reads from an exact-size heap copy, so that any read past the end is
    // caught by the address sanitizer.
    bool Read(const std::vector<uint8_t>& bytes, Bytecode& bytecode, HashMap<char*>* tokens = nullptr) {
        held.assign(bytes.begin(), bytes.end());
        // An empty input passes a null data pointer, so a zero-length read has no memory to touch.
        BytecodeContainer container = {held.empty() ? nullptr : held.data(), (uint32_t)held.size()};
        return bytecode.Read(container, tokens);
    }
    std::vector<uint8_t> held;
};

// main: OP_INTEGER 7, OP_RETURN
const std::vector<uint8_t> ReturnSeven = {OP_INTEGER, 7, 0, 0, 0, OP_RETURN};

// One function record; version decides the arity and count fields.
void Record(ContainerBuilder& b, uint8_t version, const std::vector<uint8_t>& code, uint8_t arity, uint8_t minArity,
            const char* name, const std::vector<uint32_t>* lines = nullptr) {
    // Layout: code size; then arity as one 32-bit word in version 0, or arity and minimum arity as
    // two bytes; from version 3 an instruction count fixed at 2, matching ReturnSeven's two
    // instructions; the name hash; the code; and, when lines are given, one 32-bit line word per
    // code byte.
    b.U32((uint32_t)code.size());
    if (version == 0) {
        b.U32(arity);
    }
    else {
        b.U8(arity);
        b.U8(minArity);
    }
    if (version > 2)
        b.U32(2);
    b.U32(Murmur::EncryptString(name));
    b.Raw(code);
    if (lines)
        for (uint32_t line : *lines)
            b.U32(line);
}

void Constants(ContainerBuilder& b) {
    // A constant table: the count, then a type byte and payload for each of an integer, a decimal
    // and a text constant.
    b.U32(3);
    b.U8(VAL_INTEGER), b.U32(5);
    b.U8(VAL_DECIMAL), b.F32(1.5f);
    b.U8(VAL_OBJECT), b.Text("hi");
}

std::vector<uint8_t> Plain(uint8_t version) {
    ContainerBuilder b;
    // The function count of 1 lands in bytes 8 to 11, which the damaged cases edit.
    b.Header(version, 0, 1);
    Record(b, version, ReturnSeven, 2, 1, "main");
    Constants(b);
    return b.Bytes;
}

TEST_F(BytecodeTest, ReadsEveryVersion) {
    for (uint8_t version = 0; version <= 3; version++) {
        Bytecode bytecode;
        ASSERT_TRUE(Read(Plain(version), bytecode)) << (int)version;
        ASSERT_EQ(bytecode.Functions.size(), 1u);
        ObjFunction* f = bytecode.Functions[0];
        EXPECT_EQ(bytecode.Version, version);
        EXPECT_FALSE(bytecode.HasDebugInfo);
        EXPECT_EQ(f->Arity, 2);
        // Version 0 has no separate minimum arity, so it reads back as the arity.
        EXPECT_EQ(f->MinArity, version == 0 ? 2 : 1);
        EXPECT_EQ(f->Chunk.OpcodeCount, version == 3 ? 2 : 0);
        EXPECT_EQ(f->NameHash, Murmur::EncryptString("main"));
        EXPECT_EQ(f->Name, nullptr);
        EXPECT_EQ(f->Chunk.Lines, nullptr);
        EXPECT_FALSE(f->Chunk.OwnsMemory);
        // The code follows the 12-byte container header and the record fields: 4+4+4 = 12 bytes in
        // version 0, 4+1+1+4 = 10 in versions 1 and 2, and 4+1+1+4+4 = 14 in version 3.
        EXPECT_EQ(f->Chunk.Code, held.data() + 12 + (version == 0 ? 12 : version == 3 ? 14 : 10));
        ASSERT_EQ(f->Chunk.Constants->size(), 3u);
        EXPECT_EQ(AsInteger((*f->Chunk.Constants)[0]), 5);
        EXPECT_EQ(AsDecimal((*f->Chunk.Constants)[1]), 1.5f);
        EXPECT_STREQ(AsCString((*f->Chunk.Constants)[2]), "hi");
        EXPECT_EQ(bytecode.SourceFilename, nullptr);
    }
}

std::vector<uint8_t> WithDebugInfo() {
    ContainerBuilder b;
    b.Header(3, 3, 2);
    // Six line words, one per byte of ReturnSeven; the last packs 2 in its low half and 4 in its
    // high half, and LineAt(5) must return it whole.
    std::vector<uint32_t> lines = {1, 1, 1, 1, 1, 2 | (4 << 16)};
    Record(b, 3, ReturnSeven, 0, 0, "main", &lines);
    // An empty constant table for the record just written.
    b.U32(0);
    Record(b, 3, ReturnSeven, 1, 1, "helper", &lines);
    b.U32(0);
    // Four token texts follow, then the source file name.
    b.U32(4);
    b.Text("<anonymous-fn>");
    b.Text("main");
    b.Text("helper");
    b.Text("speed");
    b.Text("Objects/Player.qsl");
    return b.Bytes;
}

TEST_F(BytecodeTest, DebugInformationNamesFunctionsAndKeepsTheFirstText) {
    HashMap<char*> tokens;
    char old[] = "kept";
    // Seeding helper's hash shows the reader keeps a text already in the table: function 1 is
    // named kept, not helper.
    tokens.Put(Murmur::EncryptString("helper"), old);
    Bytecode bytecode;
    ASSERT_TRUE(Read(WithDebugInfo(), bytecode, &tokens));
    EXPECT_TRUE(bytecode.HasDebugInfo);
    ASSERT_EQ(bytecode.Functions.size(), 2u);
    EXPECT_STREQ(bytecode.Functions[0]->Name->Chars, "main");
    EXPECT_STREQ(bytecode.Functions[1]->Name->Chars, "kept");
    EXPECT_EQ(bytecode.Functions[0]->Chunk.LineAt(5), 2 | (4 << 16));
    EXPECT_STREQ(tokens.Get(Murmur::EncryptString("speed")), "speed");
    EXPECT_STREQ(bytecode.SourceFilename, "Objects/Player.qsl");
    // The texts the reader added are freed here; the seeded stack array is skipped.
    tokens.ForAll([&](uint32_t, char* text) {
        if (text != old)
            Memory::Free(text);
    });

    // Without a token table the names are skipped and nothing is named.
    Bytecode unnamed;
    ASSERT_TRUE(Read(WithDebugInfo(), unnamed));
    EXPECT_EQ(unnamed.Functions[0]->Name, nullptr);
}

TEST_F(BytecodeTest, SourceNameFollowsTheLastRecordWithoutDebugInformation) {
    ContainerBuilder b;
    // With no debug information the record has no line words, and a zero constant count comes
    // straight before the file name.
    b.Header(1, 2, 1);
    Record(b, 1, ReturnSeven, 0, 0, "main");
    b.U32(0);
    b.Text("init.qsl");
    Bytecode bytecode;
    ASSERT_TRUE(Read(b.Bytes, bytecode));
    EXPECT_STREQ(bytecode.SourceFilename, "init.qsl");
}

TEST_F(BytecodeTest, WriterMatchesTheHandBuiltBytesAndReadsBack) {
    Assembler code("main", 0);
    code.Integer(7).Return();
    code.Function->Chunk.AddConstant(IntegerVal(5));
    code.Function->Chunk.AddConstant(DecimalVal(1.5f));
    code.Function->Chunk.AddConstant(ObjectVal(CopyString("hi")));
    Assembler other("helper", 1);
    other.Line = 2 | (4 << 16);
    other.Integer(7).Return();

    char speed[] = "speed";
    HashMap<Token> tokenMap;
    tokenMap.Put(Murmur::EncryptString("helper"), Token{0, (char*)"helper", 6, 1, 1});
    tokenMap.Put(Murmur::EncryptString("speed"), Token{0, speed, 5, 1, 1});

    Bytecode writer;
    writer.Functions = {code.Function};
    MemoryStream* stream = MemoryStream::New((size_t)0);
    // With no file name and no token map, the output must equal the plain version 3 bytes.
    writer.Write(stream, nullptr, nullptr);
    std::vector<uint8_t> written(stream->Start, stream->Start + stream->Position());
    stream->Close();
    std::vector<uint8_t> expected = Plain(3);
    expected[17] = 0;  // the assembled function has arity 0 and 0
    expected[16] = 0;
    EXPECT_EQ(written, expected);

    Bytecode debug;
    debug.HasDebugInfo = true;
    debug.Functions = {code.Function, other.Function};
    stream = MemoryStream::New((size_t)0);
    // Written with debug information, a file name and tokens, then read back into the script
    // manager's token table.
    debug.Write(stream, "Objects/Player.qsl", &tokenMap);
    std::vector<uint8_t> bytes(stream->Start, stream->Start + stream->Position());
    stream->Close();

    Bytecode reader;
    ASSERT_TRUE(Read(bytes, reader, ScriptManager::Tokens));
    ASSERT_EQ(reader.Functions.size(), 2u);
    ObjFunction* back = reader.Functions[1];
    EXPECT_EQ(back->Arity, 1);
    // Six code bytes: OP_INTEGER, its four operand bytes and OP_RETURN.
    EXPECT_EQ(back->Chunk.Count, 6);
    EXPECT_EQ(memcmp(back->Chunk.Code, other.Function->Chunk.Code, 6), 0);
    EXPECT_EQ(back->Chunk.LineAt(3), 2 | (4 << 16));
    EXPECT_EQ(back->Chunk.OpcodeCount, 2);
    EXPECT_STREQ(back->Name->Chars, "helper");
    EXPECT_STREQ(reader.SourceFilename, "Objects/Player.qsl");
    EXPECT_STREQ(ScriptManager::Tokens->Get(Murmur::EncryptString("speed")), "speed");
    EXPECT_STREQ(AsCString((*reader.Functions[0]->Chunk.Constants)[2]), "hi");
}

// ---- damaged containers ---------------------------------------------------------------------

std::vector<uint8_t> OneFunction(const std::vector<uint8_t>& code, std::vector<uint8_t> constants = {0, 0, 0, 0},
                                 uint8_t version = 1) {
    ContainerBuilder b;
    b.Header(version, 0, 1);
    Record(b, version, code, 0, 0, "main");
    b.Raw(constants);
    return b.Bytes;
}

TEST_F(BytecodeTest, DamagedContainersAreRefusedWithALogLine) {
    // Offsets into Plain(1): byte 0 is the magic, 4 the version, 8 to 11 the function count, low
    // byte first, so 0x80 in byte 11 makes it negative; byte 12 is the code size, and 200 runs
    // past the end. In Plain(3), byte 18 is the instruction count, set to 3 against two
    // instructions.
    std::vector<uint8_t> magic = Plain(1);
    magic[0] = 'X';
    std::vector<uint8_t> version = Plain(1);
    version[4] = 4;
    std::vector<uint8_t> noFunctions = Plain(1);
    noFunctions[8] = 0;
    std::vector<uint8_t> negative = Plain(1);
    negative[11] = 0x80;
    std::vector<uint8_t> longCode = Plain(1);
    longCode[12] = 200;
    std::vector<uint8_t> manyFunctions = Plain(1);
    manyFunctions[8] = 2;
    std::vector<uint8_t> countMismatch = Plain(3);
    countMismatch[18] = 3;
    const uint8_t one[] = {1, 0, 0, 0};
    std::vector<uint8_t> oneConstant(one, one + 4);

    // A null Message means the bytes are refused with nothing logged, an empty one means they must
    // read, and any other must appear in the log.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {"wrong magic", magic, "Incorrect magic!"},
        {"short magic", {'Q', 'T'}, "Incorrect magic!"},
        {"version 4", version, "Unsupported bytecode version 0x04!"},
        {"no functions", noFunctions, nullptr},
        {"negative count", negative, nullptr},
        {"code past the end", longCode, "Bytecode ends inside function code!"},
        {"missing record", manyFunctions, "Bytecode ends inside a function header!"},
        {"instruction count", countMismatch, "instruction count does not match the code"},
        {"constant type 0", OneFunction(ReturnSeven, {1, 0, 0, 0, 0}), "unknown constant type 0!"},
        {"constant type 4", OneFunction(ReturnSeven, {1, 0, 0, 0, 4}), "unknown constant type 4!"},
        {"constant type 5", OneFunction(ReturnSeven, {1, 0, 0, 0, 5}), "unknown constant type 5!"},
        {"constant count", OneFunction(ReturnSeven, {0xFF, 0xFF, 0xFF, 0x7F, 1}), "Bytecode ends inside the constants!"},
        {"string without end", OneFunction(ReturnSeven, {1, 0, 0, 0, 3, 'a', 'b'}),
         "Bytecode ends inside a string constant!"},
        {"constant index", OneFunction({OP_CONSTANT, 1, 0, 0, 0, OP_RETURN}, {1, 0, 0, 0, 1, 9, 0, 0, 0}),
         "constant index out of range at offset 0"},
        {"constant -1", OneFunction({OP_CONSTANT, 0xFF, 0xFF, 0xFF, 0xFF, OP_RETURN}), "constant index out of range"},
        {"import index", OneFunction({OP_NULL, OP_IMPORT, 0, 0, 0, 0, OP_RETURN}), "constant index out of range at offset 1"},
        {"jump into an operand", OneFunction({OP_JUMP, 1, 0, OP_INTEGER, 1, 2, 3, 4, OP_RETURN}),
         "jump target is not an instruction at offset 0"},
        {"jump past the end", OneFunction({OP_JUMP, 9, 0, OP_RETURN}), "jump target is not an instruction"},
        {"jump before the start", OneFunction({OP_NULL, OP_JUMP_BACK, 9, 0, OP_RETURN}),
         "jump target is not an instruction at offset 1"},
        {"with past the end", OneFunction({OP_NULL, OP_WITH, 0, 50, 0, OP_RETURN}), "jump target is not an instruction"},
        {"switch table constant", OneFunction({OP_NULL, OP_SWITCH_TABLE, 1, 0, 0, 0, 0, OP_NULL, OP_NULL, OP_NULL, OP_RETURN}),
         "constant index out of range at offset 1"},
        {"unknown opcode", OneFunction({OP_NULL, 90, OP_RETURN}), "unknown opcode at offset 1"},
        {"cut instruction", OneFunction({OP_NULL, OP_INTEGER, 1, 2}), "instruction runs past the end of the code at offset 1"},
        {"falls off the end", OneFunction({OP_NULL}), "code does not end with a return at offset 0"},
        {"empty code", OneFunction({}), "empty code"},
        {"local slot is fine", OneFunction({OP_GET_LOCAL, 200, OP_RETURN}), ""},
    };
    // The constant-count case claims 0x7FFFFFFF constants with one byte left. The jump and with
    // cases aim at an operand byte, past the end or before the start. GET_LOCAL 200 must be
    // accepted, since its slot is checked against nothing in the container.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytecode bytecode;
        // NewLog is called before and after Read so that the text searched is what Read logged.
        NewLog();
        bool read = Read(c.Bytes, bytecode);
        std::string log = NewLog();
        if (c.Message && !*c.Message) {
            EXPECT_TRUE(read);
            continue;
        }
        EXPECT_FALSE(read);
        if (c.Message)
            EXPECT_NE(log.find(c.Message), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

TEST_F(BytecodeTest, EveryTruncationIsRefused) {
    std::vector<uint8_t> full = WithDebugInfo();
    // Every prefix, from zero bytes up to one byte short, must be refused, and the whole container
    // must then read, so each refusal comes from the cut.
    for (size_t length = 0; length < full.size(); length++) {
        Bytecode bytecode;
        std::vector<uint8_t> cut(full.begin(), full.begin() + (long)length);
        EXPECT_FALSE(Read(cut, bytecode)) << length;
    }
    Bytecode whole;
    EXPECT_TRUE(Read(full, whole));
}

}  // namespace
