// A test-only assembler: builds script functions instruction by instruction,
// with labels for jumps, and registers every name it hashes as a debug name.
#ifndef QUERN_TESTS_SCRIPT_ASSEMBLER_H
#define QUERN_TESTS_SCRIPT_ASSEMBLER_H

#include <cstdint>
#include <string>
#include <vector>

#include "script/Opcodes.h"
#include "script/Types.h"

uint32_t NameHash(const char* name);

class Assembler {
public:
    ObjFunction* Function;
    int Line = 1;

    // A function of the module (made on first use when null) with the
    // given arity; minArity -1 means equal to arity.
    explicit Assembler(const char* name = "main", int arity = 0, int minArity = -1, ObjModule* module = nullptr);

    Assembler& Op(OpCode op);
    Assembler& Byte(uint8_t value);
    Assembler& U16(uint16_t value);
    Assembler& U32(uint32_t value);
    Assembler& OpByte(OpCode op, uint8_t value) { return Op(op).Byte(value); }
    Assembler& OpHash(OpCode op, const char* name) { return Op(op).U32(NameHash(name)); }
    Assembler& Integer(int32_t value);
    Assembler& Decimal(float value);
    Assembler& String(const char* text);
    Assembler& Constant(VMValue value);
    Assembler& Call(int argCount) { return OpByte(OP_CALL, (uint8_t)argCount); }
    Assembler& Invoke(const char* name, int argCount, bool super = false);
    Assembler& GetLocal(int slot) { return OpByte(OP_GET_LOCAL, (uint8_t)slot); }
    Assembler& SetLocal(int slot) { return OpByte(OP_SET_LOCAL, (uint8_t)slot); }
    Assembler& Return() { return Op(OP_RETURN); }

    // Current code offset.
    int Here() const;
    // Emits a forward jump (or an OP_WITH start) with a placeholder; returns
    // where its 16-bit operand lies.
    int JumpForward(OpCode op);
    int WithStart(int slot = -1);
    // Points the placeholder at the current offset.
    void Patch(int operandAt);
    void JumpBack(int target);
    void WithStep(int bodyStart);
    void WithEnd();

    // Sets up the dispatch and returns the function.
    ObjFunction* Finish();
    ObjModule* Module() { return Function->Module; }
};

// Builds the bytes of a compiled script file by hand, independent of the
// engine's writer.
class ContainerBuilder {
public:
    std::vector<uint8_t> Bytes;

    void U8(uint8_t value) { Bytes.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void F32(float value);
    void Text(const char* text);
    void Raw(const std::vector<uint8_t>& bytes) { Bytes.insert(Bytes.end(), bytes.begin(), bytes.end()); }
    void Header(uint8_t version, uint8_t flags, uint32_t functionCount);
};

#endif
