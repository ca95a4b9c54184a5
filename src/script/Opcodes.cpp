/*
 * Names each opcode and measures each instruction's length in bytes. Most lengths come from a
 * fixed table, while OP_WITH, OP_SWITCH_TABLE and OP_SWITCH are sized from their operands. The
 * bounded form returns -1 rather than read or report past the given end.
 */
#include "Prelude.h"

#include "script/Opcodes.h"

#define QUERN_OPCODE_NAME(name) #name,
const char* opcodeNames[OPCODE_COUNT] = {QUERN_OPCODE_LIST(QUERN_OPCODE_NAME)};
#undef QUERN_OPCODE_NAME

namespace {

// Lengths of the instructions whose length does not depend on their operands.
// OP_WITH, OP_SWITCH_TABLE and OP_SWITCH are measured apart.
const uint8_t FixedSizes[OPCODE_COUNT] = {
    1, 5, 5, 5, 5, 5, 5, 2,
    2, 1, 5, 1, 6, 6, 2, 1,
    7, 3, 3, 3, 1, 2, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 4, 1, 1, 5,
    5, 3, 3, 2, 1, 2, 5, 5,
    2, 5, 5, 5, 5, 1, 3, 3,
    1, 5, 5, 5, 5,
};

// Low byte first, as every operand is little-endian.
uint16_t ReadUInt16At(const uint8_t* bytes) {
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

// Bytes of one OP_SWITCH entry after its kind byte and 16-bit offset.
int SwitchOperandSize(uint8_t kind) {
    switch (kind) {
    case SWITCH_CASE_CONSTANT:
    case SWITCH_CASE_LOCAL:
        return 1;
    case SWITCH_CASE_GLOBAL:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

int GetInstructionSize(const uint8_t* code) {
    return GetInstructionSizeBounded(code, INT32_MAX);
}

int GetInstructionSizeBounded(const uint8_t* code, int32_t remaining) {
    if (remaining < 1)
        return -1;
    uint8_t op = code[0];
    int size;
    if (op >= OPCODE_COUNT) {
        size = 1;
    }
    else if (op == OP_WITH) {
        if (remaining < 2)
            return -1;
        // The start-slot mode carries one more operand byte than the other modes.
        size = code[1] == WITH_MODE_START_SLOT ? 5 : 4;
    }
    else if (op == OP_SWITCH_TABLE) {
        if (remaining < 3)
            return -1;
        // Three header bytes plus three per entry: a count of 2 gives 9 bytes.
        size = 3 + 3 * ReadUInt16At(code + 1);
    }
    else if (op == OP_SWITCH) {
        if (remaining < 5)
            return -1;
        int count = ReadUInt16At(code + 3);
        size = 5;
        for (int i = 0; i < count; i++) {
            // Each entry's kind byte must lie inside the remaining bytes before it is read.
            if (size >= remaining)
                return -1;
            // A local entry takes 3 + 1 = 4 bytes, and a global one 7.
            size += 3 + SwitchOperandSize(code[size]);
        }
    }
    else {
        size = FixedSizes[op];
    }
    return size <= remaining ? size : -1;
}
