/*
 * Prints a human-readable listing of a compiled chunk. DebugChunk writes a header with the
 * argument counts, walks the code through DebugInstruction, and then prints the constant pool.
 * DebugInstruction prints the offset and a source line, and checks that the opcode is known and
 * lies wholly inside the code. It then hands the instruction to a viewer, which prints the
 * operands and returns the next offset. Any check or viewer that returns Count + 1 ends the walk,
 * so a listing stops at the first byte it cannot step over.
 */
#include "Prelude.h"

#include <cstring>

#include "core/Log.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/Types.h"
#include "script/Values.h"

namespace {

// The low byte comes first.
uint16_t ReadU16(const uint8_t* bytes) {
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

// memcpy avoids an unaligned read; the bytes are taken in host order.
uint32_t ReadU32(const uint8_t* bytes) {
    uint32_t value;
    memcpy(&value, bytes, 4);
    return value;
}

// " (name)" after a hash when the compiler knows its text.
void PrintHashName(uint32_t hash) {
    // Nothing is printed when there is no map or the hash is unknown.
    if (!Compiler::TokenMap || !Compiler::TokenMap->Exists(hash))
        return;
    Token token = Compiler::TokenMap->Get(hash);
    Log::PrintSimple(" (%.*s)", (int)token.Length, token.Start);
}

// Only the low 16 bits of the stored value are shown as the line.
int LineAt(Chunk* chunk, int offset) {
    return chunk->LineAt(offset) & 0xFFFF;
}

}  // namespace

// Used by the folding code to step over one instruction.
int Compiler::GetTotalOpcodeSize(uint8_t* op) {
    return GetInstructionSize(op);
}

// ---- functions ------------------------------------------------------------------

void Compiler::DebugChunk(Chunk* chunk, const char* name, int minArity, int maxArity) {
    // Equal arities print one count. Otherwise the optional count is the difference: min 1 and max
    // 3 print argCount 3, optArgCount 2.
    if (maxArity == minArity)
        Log::PrintSimple("== %s (argCount: %d) ==\n", name, maxArity);
    else
        Log::PrintSimple("== %s (argCount: %d, optArgCount: %d) ==\n", name, maxArity,
                         maxArity - minArity);
    Log::PrintSimple("byte   ln\n");
    // Each viewer returns the next offset, and Count + 1 ends the walk early.
    for (int offset = 0; offset < chunk->Count;)
        offset = DebugInstruction(chunk, offset);

    // A chunk without a pool lists 0 constants.
    int count = chunk->Constants ? (int)chunk->Constants->size() : 0;
    Log::PrintSimple("\nConstants: (%d count)\n", count);
    for (int i = 0; i < count; i++) {
        Log::PrintSimple(" %2d '", i);
        Values::PrintValue((*chunk->Constants)[(size_t)i]);
        Log::PrintSimple("'\n");
    }
}

int Compiler::DebugInstruction(Chunk* chunk, int offset) {
    Log::PrintSimple("%04d ", offset);
    // A line number is printed only when it differs from the previous instruction's; otherwise a
    // bar is printed.
    if (offset == 0 || LineAt(chunk, offset) != LineAt(chunk, offset - 1))
        Log::PrintSimple("%4d ", LineAt(chunk, offset));
    else
        Log::PrintSimple("   | ");

    uint8_t opcode = chunk->Code[offset];
    if (opcode >= OPCODE_COUNT) {
        Log::PrintSimple("Unknown opcode %d\n", opcode);
        // Returning past the end stops the listing, since no size is known for this byte.
        return chunk->Count + 1;
    }
    // A listing never reads past the code, even of a damaged function.
    if (GetInstructionSizeBounded(chunk->Code + offset, chunk->Count - offset) < 0)
        return chunk->Count + 1;

    switch (opcode) {
    // These opcodes have no viewer, so the listing ends at them.
    case OP_ERROR:
    case OP_SUPER:
    case OP_SWITCH_TABLE:
    case OP_FAILSAFE:
    case OP_SWITCH:
        Log::PrintSimple("No viewer for opcode %s\n", opcodeNames[opcode]);
        return chunk->Count + 1;
    // OP_INTEGER and OP_DECIMAL carry their value in the operand; the other opcodes here carry a
    // pool index.
    case OP_CONSTANT:
    case OP_IMPORT:
    case OP_IMPORT_MODULE:
    case OP_INTEGER:
    case OP_DECIMAL:
        return ConstantInstruction(opcode, chunk, offset);
    case OP_DEFINE_GLOBAL:
    case OP_GET_PROPERTY:
    case OP_SET_PROPERTY:
    case OP_GET_GLOBAL:
    case OP_SET_GLOBAL:
    case OP_INHERIT:
    case OP_HAS_PROPERTY:
    case OP_USE_NAMESPACE:
    case OP_DEFINE_CONSTANT:
        return HashInstruction(opcode, chunk, offset);
    case OP_CLASS:
        return ClassInstruction(opcode, chunk, offset);
    case OP_ADD_ENUM:
    case OP_NEW_ENUM:
        return EnumInstruction(opcode, chunk, offset);
    case OP_GET_LOCAL:
    case OP_SET_LOCAL:
        return LocalInstruction(opcode, chunk, offset);
    case OP_METHOD:
        return MethodInstruction(opcode, chunk, offset);
    case OP_INVOKE:
        return InvokeInstruction(opcode, chunk, offset);
    case OP_CALL:
    case OP_COPY:
    case OP_EVENT:
    case OP_NEW:
    case OP_POPN:
        return ByteInstruction(opcode, chunk, offset);
    case OP_GET_MODULE_LOCAL:
    case OP_SET_MODULE_LOCAL:
        return ShortInstruction(opcode, chunk, offset);
    case OP_JUMP:
    case OP_JUMP_IF_FALSE:
        return JumpInstruction(opcode, 1, chunk, offset);
    case OP_JUMP_BACK:
        return JumpInstruction(opcode, -1, chunk, offset);
    case OP_WITH:
        return WithInstruction(opcode, chunk, offset);
    default:
        return SimpleInstruction(opcode, chunk, offset);
    }
}

// ---- viewers --------------------------------------------------------------------

int Compiler::SimpleInstruction(uint8_t opcode, Chunk*, int offset) {
    Log::PrintSimple("%s\n", opcodeNames[opcode]);
    return offset + 1;
}

int Compiler::ByteInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], chunk->Code[offset + 1]);
    return offset + 2;
}

int Compiler::ShortInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], ReadU16(chunk->Code + offset + 1));
    return offset + 3;
}

int Compiler::LocalInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    uint8_t slot = chunk->Code[offset + 1];
    // Slot 0 is labelled 'this'.
    if (slot > 0)
        Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], slot);
    else
        Log::PrintSimple("%-16s %9d 'this'\n", opcodeNames[opcode], 0);
    return offset + 2;
}

int Compiler::ConstantInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    uint32_t operand = ReadU32(chunk->Code + offset + 1);
    // The same four operand bytes are shown as an int or reinterpreted as float bits.
    if (opcode == OP_INTEGER || opcode == OP_DECIMAL) {
        Log::PrintSimple("%-16s           '", opcodeNames[opcode]);
        float decimal;
        memcpy(&decimal, &operand, 4);
        Values::PrintValue(opcode == OP_INTEGER ? IntegerVal((int32_t)operand) : DecimalVal(decimal));
        Log::PrintSimple("'\n");
        return offset + 5;
    }

    // An index that names no constant shows no value.
    if (operand == 0xFFFFFFFFu)
        Log::PrintSimple("%-16s           '", opcodeNames[opcode]);
    else
        Log::PrintSimple("%-16s %9d '", opcodeNames[opcode], (int)operand);
    // A value is printed only when the index lies within the pool.
    if (chunk->Constants && operand < chunk->Constants->size())
        Values::PrintValue((*chunk->Constants)[operand]);
    Log::PrintSimple("'\n");
    return offset + 5;
}

int Compiler::HashInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    uint32_t hash = ReadU32(chunk->Code + offset + 1);
    Log::PrintSimple("%-16s #%08X", opcodeNames[opcode], hash);
    PrintHashName(hash);
    Log::PrintSimple("\n");
    // The size comes from GetInstructionSize rather than a fixed 5, so any extra operand bytes of
    // the opcodes sharing this viewer are skipped unprinted.
    return offset + GetInstructionSize(chunk->Code + offset);
}

int Compiler::ClassInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    return HashInstruction(opcode, chunk, offset);
}

int Compiler::EnumInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    return HashInstruction(opcode, chunk, offset);
}

int Compiler::MethodInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    // One byte at offset + 1 is printed first, then a hash read from offset + 2.
    uint32_t hash = ReadU32(chunk->Code + offset + 2);
    Log::PrintSimple("%-13s %2d", opcodeNames[opcode], chunk->Code[offset + 1]);
    Log::PrintSimple(" #%08X", hash);
    PrintHashName(hash);
    Log::PrintSimple("\n");
    return offset + GetInstructionSize(chunk->Code + offset);
}

int Compiler::InvokeInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    return MethodInstruction(opcode, chunk, offset);
}

int Compiler::JumpInstruction(uint8_t opcode, int direction, Chunk* chunk, int offset) {
    uint16_t jump = ReadU16(chunk->Code + offset + 1);
    // The target is the offset after the 3-byte instruction, plus or minus the distance: at offset
    // 10, a forward jump of 5 shows 18 and a backward one shows 8.
    Log::PrintSimple("%-16s %9d -> %d\n", opcodeNames[opcode], offset, offset + 3 + direction * jump);
    return offset + 3;
}

int Compiler::WithInstruction(uint8_t opcode, Chunk* chunk, int offset) {
    uint8_t mode = chunk->Code[offset + 1];
    // Outside the start-slot mode the instruction is 4 bytes, and its 16-bit operand is printed
    // raw. In that mode a slot byte comes first, and the instruction is 5 bytes.
    if (mode != WITH_MODE_START_SLOT) {
        uint16_t jump = ReadU16(chunk->Code + offset + 2);
        Log::PrintSimple("%-16s %1d %7d 'this' -> %d\n", opcodeNames[opcode], mode, 0, jump);
        return offset + 4;
    }
    uint8_t slot = chunk->Code[offset + 2];
    uint16_t jump = ReadU16(chunk->Code + offset + 3);
    if (slot > 0)
        Log::PrintSimple("%-16s %1d %7d -> %d\n", opcodeNames[opcode], mode, slot, jump);
    else
        Log::PrintSimple("%-16s %1d %7d 'this' -> %d\n", opcodeNames[opcode], mode, 0, jump);
    return offset + 5;
}
