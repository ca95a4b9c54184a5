// The script compiler's static services that the runtime shares: the length
// of an instruction and the readable listing of compiled functions.
#ifndef QUERN_SCRIPT_COMPILER_H
#define QUERN_SCRIPT_COMPILER_H

#include "Prelude.h"

#include "core/HashMap.h"
#include "core/Token.h"

struct Chunk;

class Compiler {
public:
    // Name texts of the hashes the compiler has seen, by Murmur hash; the
    // listing shows them beside hashes. Null when there is none.
    static HashMap<Token>* TokenMap;

    // The whole instruction's length in bytes, operands included; 1 for a
    // byte that is no opcode.
    static int GetTotalOpcodeSize(uint8_t* op);

    // ---- bytecode listing (through Log::PrintSimple) -------------------------
    static void DebugChunk(Chunk* chunk, const char* name, int minArity, int maxArity);
    // Lists the instruction at offset; returns the next offset, or the code
    // length plus one when the listing must stop.
    static int DebugInstruction(Chunk* chunk, int offset);
    static int SimpleInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ByteInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ShortInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int LocalInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ConstantInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int HashInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ClassInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int EnumInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int MethodInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int InvokeInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int JumpInstruction(uint8_t opcode, int direction, Chunk* chunk, int offset);
    static int WithInstruction(uint8_t opcode, Chunk* chunk, int offset);
};

#endif
