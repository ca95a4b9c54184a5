// The bytecode of one script function: code bytes, one source position per
// byte, the constant table, and the pre-decoded dispatch (one handler per
// instruction, and a map from byte offsets to instruction indices).
#ifndef QUERN_SCRIPT_CHUNK_H
#define QUERN_SCRIPT_CHUNK_H

#include "Prelude.h"

#include <cstring>
#include <vector>

struct VMValue;
struct CallFrame;
class VMThread;

// Runs one instruction of the frame: 0 to go on, -1 to stop the dispatch loop.
typedef int (*OpcodeFunc)(VMThread* thread, CallFrame* frame);

// Where one global-variable instruction last found its name: the value's
// place in the constants or globals table, valid while both tables keep the
// generations seen then (see HashMap::Generation).
struct GlobalCache {
    uint64_t ConstantsGeneration;
    uint64_t GlobalsGeneration;
    VMValue* Value;
};

// Where the class that defines a method was found by its hash, for the
// method's super calls: its places in the globals and the constants table
// (null where a table lacks it), valid while the hash is the one looked up
// and both tables keep the generations seen then.
struct ClassCache {
    uint64_t ConstantsGeneration;
    uint64_t GlobalsGeneration;
    uint32_t Hash;
    VMValue* Global;
    VMValue* Constant;
};

struct Chunk {
    int32_t Count;
    int32_t Capacity;
    uint8_t* Code;
    uint8_t* Failsafe;
    // Low 16 bits: source line; high 16 bits: position within the line.
    int32_t* Lines;
    std::vector<VMValue>* Constants;
    // Whether Code and Lines were allocated here rather than borrowed from a
    // loaded bytecode buffer.
    bool OwnsMemory;
    int32_t OpcodeCount;
    OpcodeFunc* OpcodeFuncs;
    int32_t* IPToOpcode;
    // Per code byte, how the dispatch loop runs the instruction that starts
    // there: its opcode, or a fused form of it and the instructions after.
    // The bytes under a field instruction's hash operand, which no dispatch
    // reads, cache the slot where the loop last found the field.
    uint8_t* Kinds;
    // One cache per GET_GLOBAL and SET_GLOBAL; the Kinds bytes under such an
    // instruction's hash operand hold its index here.
    GlobalCache* GlobalCaches;
    ClassCache OwnerClass;

    void Init();
    // Appends one code byte and its source position, growing to 8 bytes
    // first and doubling after.
    void Write(uint8_t byte, int line);
    // (Re)allocates Code and Lines to Capacity entries.
    void Alloc();
    int AddConstant(VMValue value);
    // Maps every instruction to its handler. The code must be well formed:
    // every instruction lies wholly inside it.
    void SetupOpfuncs();
    void Free();
    // The source position word of a code byte, 0 without line words. Loaded
    // line words may be unaligned, so they are read bytewise.
    int32_t LineAt(int offset) const {
        int32_t line = 0;
        if (Lines)
            memcpy(&line, (const uint8_t*)Lines + (size_t)offset * 4, 4);
        return line;
    }
};

#endif
