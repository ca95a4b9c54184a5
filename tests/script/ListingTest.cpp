/*
 * Checks the text Compiler::DebugChunk prints for a hand-written chunk, and the byte lengths that
 * Compiler::GetTotalOpcodeSize and GetInstructionSizeBounded give for each operand layout. The
 * fixture writes opcodes and little-endian operands into a chunk under a chosen source line. It
 * registers two name hashes in the static Compiler::TokenMap so the listing can print their text,
 * and captures standard output around the listing. TokenMap is built in SetUp and deleted and
 * nulled in TearDown, so each test sees only these two entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/Compiler.h"
#include "script/support/ScriptFixture.h"

namespace {

class ListingTest : public ScriptTest {
protected:
    Chunk chunk;
    // The source line stored with every byte Bytes writes. Tests change it between instructions to
    // move the ln column.
    int line = 1;
    // The token texts are fixture members, so they stay valid while TokenMap points at them. The
    // lengths 5 and 6 given to each Token leave out the terminating zero.
    char speed[6] = "speed";
    char player[7] = "Player";

    void SetUp() override {
        ScriptTest::SetUp();
        chunk.Init();
        chunk.OwnsMemory = false;
        chunk.OpcodeCount = 0;
        Compiler::TokenMap = new HashMap<Token>();
        Compiler::TokenMap->Put(0x11111111u, Token{0, speed, 5, 1, 1});
        Compiler::TokenMap->Put(0x22222222u, Token{0, player, 6, 1, 1});
    }
    void TearDown() override {
        delete Compiler::TokenMap;
        Compiler::TokenMap = nullptr;
        chunk.Free();
        ScriptTest::TearDown();
    }

    void Bytes(std::initializer_list<int> bytes) {
        for (int byte : bytes)
            chunk.Write((uint8_t)byte, line);
    }
    // Operands are little-endian: U16(300) writes 0x2C and then 0x01, and U32 writes its lowest
    // byte first.
    void U16(int value) { Bytes({value & 0xFF, (value >> 8) & 0xFF}); }
    void U32(uint32_t value) { Bytes({(int)(value & 0xFF), (int)((value >> 8) & 0xFF), (int)((value >> 16) & 0xFF), (int)(value >> 24)}); }

    // The arity bounds only shape the header: (1, 2) prints argCount 2 and optArgCount 1, while
    // (0, 0) leaves optArgCount out.
    std::string List(int minArity, int maxArity) {
        CaptureOutput();
        Compiler::DebugChunk(&chunk, "main", minArity, maxArity);
        return CapturedOutput();
    }
};

// Offsets in the golden text add up instruction lengths. OP_CONSTANT with its 4-byte index takes 5
// bytes, so OP_INTEGER sits at 0005. OP_INVOKE at 0035 takes 7 bytes (count, hash, trailing byte),
// so OP_CALL sits at 0042.
TEST_F(ListingTest, EveryOperandLayoutListsAsGolden) {
    chunk.AddConstant(DecimalVal(1.5f));
    Bytes({OP_CONSTANT}), U32(0);
    Bytes({OP_INTEGER}), U32((uint32_t)-3);
    // A changed line number is printed in the ln column, and a repeated one prints "|".
    line = 2;
    float decimal = 2.5f;
    uint32_t bits;
    memcpy(&bits, &decimal, 4);
    Bytes({OP_DECIMAL}), U32(bits);
    // 0x11111111 is in TokenMap and lists with its text. 0x12345678 and 0xDEADBEEF are not, and
    // list as bare hex.
    Bytes({OP_GET_GLOBAL}), U32(0x11111111);
    Bytes({OP_SET_PROPERTY}), U32(0x12345678);
    line = 3;
    Bytes({OP_GET_LOCAL, 0});
    line = 3 | (5 << 16);  // same line, another position: still "|"
    Bytes({OP_SET_LOCAL, 2});
    Bytes({OP_METHOD, 1}), U32(0x11111111);
    Bytes({OP_INVOKE, 2}), U32(0xDEADBEEF), Bytes({1});
    line = 4;
    Bytes({OP_CALL, 3});
    Bytes({OP_GET_MODULE_LOCAL}), U16(300);
    // A jump lists its absolute target, counted from the end of its 3 bytes: 47 + 3 + 5 = 55
    // forward, and 50 + 3 - 10 = 43 back.
    Bytes({OP_JUMP}), U16(5);
    Bytes({OP_JUMP_BACK}), U16(10);
    line = 5;
    // OP_WITH with 3 carries a slot byte before its 16-bit target, making 5 bytes. OP_WITH with 1
    // has no slot byte, lists slot 0 as 'this' and takes 4 bytes, so OP_CLASS starts at 63 + 4 =
    // 67.
    Bytes({OP_WITH, 3, 2}), U16(9);
    Bytes({OP_WITH, 3, 0}), U16(4);
    Bytes({OP_WITH, 1}), U16(20);
    line = 6;
    Bytes({OP_CLASS}), U32(0x22222222), Bytes({0});
    Bytes({OP_ADD, OP_RETURN});
    line = 7;
    // OP_SWITCH_TABLE has no viewer, so the listing stops there: the OP_NULL after it never
    // appears, but the constant pool is still printed.
    Bytes({OP_SWITCH_TABLE}), U16(0);
    Bytes({OP_NULL});

    EXPECT_EQ(List(1, 2),
              "== main (argCount: 2, optArgCount: 1) ==\n"
              "byte   ln\n"
              "0000    1 OP_CONSTANT              0 '1.500000'\n"
              "0005    | OP_INTEGER                 '-3'\n"
              "0010    2 OP_DECIMAL                 '2.500000'\n"
              "0015    | OP_GET_GLOBAL    #11111111 (speed)\n"
              "0020    | OP_SET_PROPERTY  #12345678\n"
              "0025    3 OP_GET_LOCAL             0 'this'\n"
              "0027    | OP_SET_LOCAL             2\n"
              "0029    | OP_METHOD      1 #11111111 (speed)\n"
              "0035    | OP_INVOKE      2 #DEADBEEF\n"
              "0042    4 OP_CALL                  3\n"
              "0044    | OP_GET_MODULE_LOCAL       300\n"
              "0047    | OP_JUMP                 47 -> 55\n"
              "0050    | OP_JUMP_BACK            50 -> 43\n"
              "0053    5 OP_WITH          3       2 -> 9\n"
              "0058    | OP_WITH          3       0 'this' -> 4\n"
              "0063    | OP_WITH          1       0 'this' -> 20\n"
              "0067    6 OP_CLASS         #22222222 (Player)\n"
              "0073    | OP_ADD\n"
              "0074    | OP_RETURN\n"
              "0075    7 No viewer for opcode OP_SWITCH_TABLE\n"
              "\n"
              "Constants: (1 count)\n"
              "  0 '1.500000'\n");
}

// A byte that is no known opcode ends the listing at its offset, so OP_RETURN after it is not
// shown.
TEST_F(ListingTest, UnknownBytesStopTheListing) {
    Bytes({OP_NULL, 200, OP_RETURN});
    EXPECT_EQ(List(0, 0),
              "== main (argCount: 0) ==\n"
              "byte   ln\n"
              "0000    1 OP_NULL\n"
              "0001    | Unknown opcode 200\n"
              "\n"
              "Constants: (0 count)\n");
}

// A switch table adds 3 bytes per entry to a 3-byte header, so 2 entries give 9. OP_SWITCH adds
// its entries to a 5-byte header: 5 + 7 + 3 = 15.
TEST(InstructionSize, OperandDependentLengths) {
    const uint8_t withStart[] = {OP_WITH, 0, 0, 0};
    const uint8_t withSlot[] = {OP_WITH, 3, 1, 0, 0};
    const uint8_t table[] = {OP_SWITCH_TABLE, 0, 0};
    const uint8_t tableTwo[] = {OP_SWITCH_TABLE, 2, 0};
    // Kind 2 entry (7 bytes) and kind 3 entry (3 bytes).
    const uint8_t sw[] = {OP_SWITCH, 10, 0, 2, 0, 2, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD, 3, 2, 0};
    const uint8_t unknown[] = {77};
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)withStart), 4);
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)withSlot), 5);
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)table), 3);
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)tableTwo), 9);
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)sw), 15);
    EXPECT_EQ(Compiler::GetTotalOpcodeSize((uint8_t*)unknown), 1);
    // The bounded form returns -1 when the buffer is shorter than the instruction: sw needs 15
    // bytes and withSlot needs 5.
    EXPECT_EQ(GetInstructionSizeBounded(sw, 14), -1);
    EXPECT_EQ(GetInstructionSizeBounded(withSlot, 4), -1);

    const int fixed[][2] = {{OP_ERROR, 1},  {OP_CONSTANT, 5}, {OP_GET_LOCAL, 2}, {OP_METHOD, 6},
                            {OP_CLASS, 6},  {OP_INVOKE, 7},   {OP_JUMP, 3},      {OP_NEW_ARRAY, 5},
                            {OP_FAILSAFE, 3}, {OP_EVENT, 2},  {OP_POPN, 2},      {OP_GET_MODULE_LOCAL, 3},
                            {OP_DEFINE_MODULE_LOCAL, 1}, {OP_INTEGER, 5}, {OP_DECIMAL, 5}, {255, 1}};
    for (const auto& entry : fixed) {
        // The buffer is zero-filled to 8 bytes. The longest layout listed here is OP_INVOKE at 7
        // bytes, so no size read goes past the array.
        uint8_t code[8] = {(uint8_t)entry[0]};
        EXPECT_EQ(Compiler::GetTotalOpcodeSize(code), entry[1]) << entry[0];
    }
}

}  // namespace
