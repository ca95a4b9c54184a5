// Writing instructions into the function being compiled: bytes with their
// source positions, constants, name hashes, jumps and returns.
#include "Prelude.h"

#include <cstring>

#include "core/hash/Murmur.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/ScriptManager.h"

namespace {

// The interpreter reads jump operands as signed 16-bit distances, so longer
// jumps cannot be represented and are refused.
const int JumpDistanceMax = 32767;

int LineInfo(const Token& token) {
    return (token.Line & 0xFFFF) | (token.Pos << 16);
}

}  // namespace

Chunk* Compiler::CurrentChunk() {
    return &Function->Chunk;
}

int Compiler::CodePointer() {
    return CurrentChunk()->Count;
}

int Compiler::GetPosition() {
    return CurrentChunk()->Count;
}

// ---- bytes ----------------------------------------------------------------------------

void Compiler::EmitByte(uint8_t byte) {
    // Every byte carries the position of the token just consumed.
    CurrentChunk()->Write(byte, LineInfo(parser.Previous));
}

void Compiler::EmitBytes(uint8_t a, uint8_t b) {
    EmitByte(a);
    EmitByte(b);
}

void Compiler::EmitUint16(uint16_t value) {
    // Multi-byte operands are written low byte first: 0x1234 becomes 0x34, 0x12.
    EmitByte((uint8_t)(value & 0xFF));
    EmitByte((uint8_t)(value >> 8));
}

void Compiler::EmitUint32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        EmitByte((uint8_t)(value >> shift));
}

void Compiler::EmitSint32(int32_t value) {
    EmitUint32((uint32_t)value);
}

void Compiler::EmitFloat(float value) {
    uint32_t bits;
    // The float's bits are copied rather than converted, so the reader can rebuild the same value.
    memcpy(&bits, &value, 4);
    EmitUint32(bits);
}

void Compiler::EmitCopy(uint8_t count) {
    EmitBytes(OP_COPY, count);
}

void Compiler::PopMultiple(int count) {
    // A single pop uses OP_POP, and larger counts use OP_POPN in chunks of at most 255. A count of
    // 300 emits 255 then 45, and zero or less emits nothing.
    if (count == 1) {
        EmitByte(OP_POP);
        return;
    }
    while (count > 0) {
        int step = count < 255 ? count : 255;
        EmitBytes(OP_POPN, (uint8_t)step);
        count -= step;
    }
}

// ---- constants --------------------------------------------------------------------------

int Compiler::FindConstant(VMValue value) {
    // A linear search: strings compare with ValuesSortaEqual, everything else with ValuesEqual,
    // and -1 means not found.
    std::vector<VMValue>* constants = CurrentChunk()->Constants;
    for (size_t i = 0; i < constants->size(); i++) {
        VMValue entry = (*constants)[i];
        bool same = IsString(value) && IsString(entry) ? ScriptManager::ValuesSortaEqual(value, entry)
                                                        : ValuesEqual(value, entry);
        if (same)
            return (int)i;
    }
    return -1;
}

int Compiler::GetConstantIndex(VMValue value) {
    // Reuses a pooled constant when one matches, so equal values share one entry.
    int index = FindConstant(value);
    return index >= 0 ? index : MakeConstant(value);
}

int Compiler::MakeConstant(VMValue value) {
    return CurrentChunk()->AddConstant(value);
}

int Compiler::EmitConstant(VMValue value) {
    // Integers, decimals and null are written inline and return -1; only other values go to the
    // constant pool, and their index is returned. With optimizations on, 0 and 1 become OP_FALSE
    // and OP_TRUE, which GetEmittedConstant turns back into integers.
    switch (value.Type) {
    case VAL_INTEGER:
        if (DoOptimizations && (value.as.Integer == 0 || value.as.Integer == 1)) {
            EmitByte(value.as.Integer ? OP_TRUE : OP_FALSE);
            return -1;
        }
        EmitByte(OP_INTEGER);
        EmitSint32(value.as.Integer);
        return -1;
    case VAL_DECIMAL:
        EmitByte(OP_DECIMAL);
        EmitFloat(value.as.Decimal);
        return -1;
    case VAL_NULL:
        EmitByte(OP_NULL);
        return -1;
    default: {
        int index = GetConstantIndex(value);
        EmitByte(OP_CONSTANT);
        EmitUint32((uint32_t)index);
        return index;
    }
    }
}

bool Compiler::GetEmittedConstant(Chunk* chunk, int offset, VMValue* value, int* index) {
    uint8_t* code = chunk->Code + offset;
    uint32_t operand = 0;
    // The 4-byte operand is read only if the chunk holds it and otherwise stays 0; a pool index
    // past the table fails instead of reading past it.
    if (offset + 5 <= chunk->Count)
        memcpy(&operand, code + 1, 4);
    *index = -1;
    switch (code[0]) {
    case OP_NULL:
        *value = NullVal();
        return true;
    case OP_TRUE:
        *value = IntegerVal(1);
        return true;
    case OP_FALSE:
        *value = IntegerVal(0);
        return true;
    case OP_INTEGER:
        *value = IntegerVal((int32_t)operand);
        return true;
    case OP_DECIMAL: {
        float decimal;
        memcpy(&decimal, &operand, 4);
        *value = DecimalVal(decimal);
        return true;
    }
    case OP_CONSTANT:
        if (operand >= chunk->Constants->size())
            return false;
        *value = (*chunk->Constants)[operand];
        *index = (int)operand;
        return true;
    default:
        return false;
    }
}

// ---- names ------------------------------------------------------------------------------

uint32_t Compiler::GetHash(const char* text) {
    return Murmur::EncryptString(text);
}

uint32_t Compiler::GetHash(Token token) {
    return Murmur::EncryptData(token.Start, (uint32_t)token.Length);
}

void Compiler::EmitStringHash(const char* text) {
    Token token = {0, (char*)text, (int32_t)strlen(text), 0, 0};
    EmitStringHash(token);
}

void Compiler::EmitStringHash(Token token) {
    uint32_t hash = GetHash(token);
    // The first token seen for a hash is kept in TokenMap; the 4-byte hash is emitted whether or
    // not the map exists.
    if (TokenMap && !TokenMap->Exists(hash))
        TokenMap->Put(hash, token);
    EmitUint32(hash);
}

void Compiler::EmitGetOperation(uint8_t op, int index, Token name) {
    EmitByte(op);
    // Operand width depends on the opcode: a 4-byte hash for properties and globals, one byte for
    // a local slot, two bytes for a module local, and none otherwise.
    switch (op) {
    case OP_GET_PROPERTY:
    case OP_GET_GLOBAL:
        EmitStringHash(name);
        break;
    case OP_GET_LOCAL:
        EmitByte((uint8_t)index);
        break;
    case OP_GET_MODULE_LOCAL:
        EmitUint16((uint16_t)index);
        break;
    default:
        break;
    }
}

void Compiler::EmitSetOperation(uint8_t op, int index, Token name) {
    EmitByte(op);
    switch (op) {
    case OP_SET_PROPERTY:
    case OP_SET_GLOBAL:
        EmitStringHash(name);
        break;
    case OP_SET_LOCAL:
        EmitByte((uint8_t)index);
        break;
    case OP_SET_MODULE_LOCAL:
        EmitUint16((uint16_t)index);
        break;
    default:
        break;
    }
}

void Compiler::EmitAssignmentToken(Token token) {
    // Maps a compound assignment, increment or decrement token to its arithmetic opcode; other
    // tokens emit nothing.
    switch (token.Type) {
    case TOKEN_ASSIGNMENT_PLUS: EmitByte(OP_ADD); break;
    case TOKEN_ASSIGNMENT_MINUS: EmitByte(OP_SUBTRACT); break;
    case TOKEN_ASSIGNMENT_MULTIPLY: EmitByte(OP_MULTIPLY); break;
    case TOKEN_ASSIGNMENT_DIVISION: EmitByte(OP_DIVIDE); break;
    case TOKEN_ASSIGNMENT_MODULO: EmitByte(OP_MODULO); break;
    case TOKEN_ASSIGNMENT_BITWISE_LEFT: EmitByte(OP_BITSHIFT_LEFT); break;
    case TOKEN_ASSIGNMENT_BITWISE_RIGHT: EmitByte(OP_BITSHIFT_RIGHT); break;
    case TOKEN_ASSIGNMENT_BITWISE_AND: EmitByte(OP_BW_AND); break;
    case TOKEN_ASSIGNMENT_BITWISE_OR: EmitByte(OP_BW_OR); break;
    case TOKEN_ASSIGNMENT_BITWISE_XOR: EmitByte(OP_BW_XOR); break;
    case TOKEN_INCREMENT: EmitByte(OP_INCREMENT); break;
    case TOKEN_DECREMENT: EmitByte(OP_DECREMENT); break;
    default: break;
    }
}

void Compiler::EmitCall(Token name, int argCount, bool isSuper) {
    // Layout is OP_INVOKE, an argument count byte, the 4-byte method hash, then 1 for a super call
    // or 0.
    EmitBytes(OP_INVOKE, (uint8_t)argCount);
    EmitStringHash(name);
    EmitByte(isSuper ? 1 : 0);
}

// ---- jumps and returns ---------------------------------------------------------------------

int Compiler::EmitJump(uint8_t op) {
    // Writes a placeholder 0xFFFF operand and returns the offset of its first byte for PatchJump.
    EmitByte(op);
    EmitByte(0xFF);
    EmitByte(0xFF);
    return CodePointer() - 2;
}

int Compiler::GetJump(int from) {
    // Uses the same measure as PatchJumpTo, taken to the current end of code.
    int jump = CodePointer() - from - 2;
    if (jump > JumpDistanceMax)
        Error("Too much code to jump over.");
    return jump;
}

void Compiler::PatchJumpTo(int operandAt, int target) {
    // Distances count from the byte after the operand: operandAt 10 and target 20 give 20 - 12 =
    // 8, stored as 0x08, 0x00.
    int jump = target - (operandAt + 2);
    if (jump > JumpDistanceMax)
        Error("Too much code to jump over.");
    CurrentChunk()->Code[operandAt] = (uint8_t)(jump & 0xFF);
    CurrentChunk()->Code[operandAt + 1] = (uint8_t)((jump >> 8) & 0xFF);
}

void Compiler::PatchJump(int operandAt) {
    PatchJumpTo(operandAt, CodePointer());
}

int Compiler::GetLoopDistance(int start) {
    // Called after OP_JUMP_BACK is written, so +2 covers the operand still to come: start 4 with
    // code at 20 gives 18, which taken from 22 lands back on 4.
    int distance = CodePointer() + 2 - start;
    if (distance > JumpDistanceMax)
        Error("Loop body too large.");
    return distance;
}

void Compiler::EmitLoop(int start) {
    EmitByte(OP_JUMP_BACK);
    EmitUint16((uint16_t)GetLoopDistance(start));
}

void Compiler::EmitReturn() {
    // A constructor returns its receiver from slot 0; other functions return null.
    if (Type == TYPE_CONSTRUCTOR)
        EmitBytes(OP_GET_LOCAL, 0);
    else
        EmitByte(OP_NULL);
    EmitByte(OP_RETURN);
}
