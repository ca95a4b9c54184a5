/*
 * Builds test functions byte by byte. The constructor makes the function and attaches it to a
 * module, and each emitter then appends to that function's chunk, tagged with the current Line.
 * Multi-byte operands go out little-endian. Forward jumps and WITH starts write a 0xFFFF
 * placeholder and return its offset for Patch to fill once the target is known, while backward
 * distances are computed at once. Finish comes after all emission. ContainerBuilder lays out a
 * compiled-file image in the same byte order.
 */
#include "script/support/Assembler.h"

#include <cstring>

#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "script/ScriptManager.h"

// Hashes the name and, when a token table exists, stores a heap copy of the text under that hash.
// A hash already present keeps its first text.
uint32_t NameHash(const char* name) {
    uint32_t hash = Murmur::EncryptString(name);
    if (ScriptManager::Tokens && !ScriptManager::Tokens->Exists(hash)) {
        size_t length = strlen(name);
        char* copy = (char*)Memory::Malloc(length + 1);
        memcpy(copy, name, length + 1);
        ScriptManager::Tokens->Put(hash, copy);
    }
    return hash;
}

Assembler::Assembler(const char* name, int arity, int minArity, ObjModule* module) {
    Function = NewFunction();
    Function->Arity = arity;
    // Any negative minArity makes every argument required, so arity 2 gives MinArity 2.
    Function->MinArity = minArity < 0 ? arity : minArity;
    Function->NameHash = NameHash(name);
    Function->Name = CopyString(name);
    // Without a module a new one is made and appended to ModuleList, so each such assembler gets a
    // module of its own.
    if (!module) {
        module = NewModule();
        ScriptManager::ModuleList.push_back(module);
    }
    Function->Module = module;
    module->Functions->push_back(Function);
}

Assembler& Assembler::Op(OpCode op) {
    return Byte((uint8_t)op);
}

Assembler& Assembler::Byte(uint8_t value) {
    Function->Chunk.Write(value, Line);
    return *this;
}

Assembler& Assembler::U16(uint16_t value) {
    // Low byte first: 0x1234 is written as 0x34, 0x12.
    Byte((uint8_t)(value & 0xFF));
    return Byte((uint8_t)(value >> 8));
}

Assembler& Assembler::U32(uint32_t value) {
    U16((uint16_t)(value & 0xFFFF));
    return U16((uint16_t)(value >> 16));
}

Assembler& Assembler::Integer(int32_t value) {
    return Op(OP_INTEGER).U32((uint32_t)value);
}

Assembler& Assembler::Decimal(float value) {
    uint32_t bits;
    // The float's raw bit pattern goes out as the operand, not a converted integer.
    memcpy(&bits, &value, 4);
    return Op(OP_DECIMAL).U32(bits);
}

Assembler& Assembler::String(const char* text) {
    return Constant(ObjectVal(CopyString(text)));
}

Assembler& Assembler::Constant(VMValue value) {
    int index = Function->Chunk.AddConstant(value);
    return Op(OP_CONSTANT).U32((uint32_t)index);
}

Assembler& Assembler::Invoke(const char* name, int argCount, bool super) {
    Op(OP_INVOKE).Byte((uint8_t)argCount).U32(NameHash(name));
    // The super flag is a trailing byte after the hash, 1 or 0.
    return Byte(super ? 1 : 0);
}

int Assembler::Here() const {
    return Function->Chunk.Count;
}

int Assembler::JumpForward(OpCode op) {
    Op(op);
    // The returned offset is that of the operand, one past the opcode, which is what Patch
    // expects.
    int at = Here();
    U16(0xFFFF);
    return at;
}

int Assembler::WithStart(int slot) {
    Op(OP_WITH);
    if (slot >= 0)
        Byte(WITH_MODE_START_SLOT).Byte((uint8_t)slot);
    else
        Byte(WITH_MODE_START);
    int at = Here();
    U16(0xFFFF);
    return at;
}

void Assembler::Patch(int operandAt) {
    // The distance counts from the byte after the two-byte operand: operand at 10 and Here 20 give
    // 8.
    int distance = Here() - (operandAt + 2);
    Function->Chunk.Code[operandAt] = (uint8_t)(distance & 0xFF);
    Function->Chunk.Code[operandAt + 1] = (uint8_t)((distance >> 8) & 0xFF);
}

void Assembler::JumpBack(int target) {
    Op(OP_JUMP_BACK);
    // Here()+2 is the end of this operand, so target 4 with Here 11 after the opcode writes 9.
    U16((uint16_t)(Here() + 2 - target));
}

void Assembler::WithStep(int bodyStart) {
    Op(OP_WITH).Byte(WITH_MODE_STEP);
    // Same reckoning as JumpBack: the step operand counts back from its own end to bodyStart.
    U16((uint16_t)(Here() + 2 - bodyStart));
}

void Assembler::WithEnd() {
    Op(OP_WITH).Byte(WITH_MODE_END).U16(0xFFFF);
}

ObjFunction* Assembler::Finish() {
    Function->Chunk.SetupOpfuncs();
    return Function;
}

void ContainerBuilder::U16(uint16_t value) {
    U8((uint8_t)(value & 0xFF));
    U8((uint8_t)(value >> 8));
}

void ContainerBuilder::U32(uint32_t value) {
    U16((uint16_t)(value & 0xFFFF));
    U16((uint16_t)(value >> 16));
}

void ContainerBuilder::F32(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    U32(bits);
}

void ContainerBuilder::Text(const char* text) {
    Bytes.insert(Bytes.end(), text, text + strlen(text) + 1);
}

void ContainerBuilder::Header(uint8_t version, uint8_t flags, uint32_t functionCount) {
    Text("QTVM");
    // Drops the terminating zero so the magic takes exactly four bytes.
    Bytes.pop_back();
    U8(version);
    U8(flags);
    // Two zero bytes follow flags, before the function count.
    U16(0);
    U32(functionCount);
}
