/*
 * Holds one function's bytecode. Init empties it, and Write appends bytes and source positions,
 * first copying borrowed code into buffers of its own. SetupOpfuncs runs once the code is final
 * and pre-decodes it into one handler per instruction plus a byte-offset-to-instruction map. Free
 * releases the buffers. OwnsMemory decides whether Code and Lines are freed or only dropped.
 */
#include "Prelude.h"

#include "script/Chunk.h"

#include "core/Memory.h"
#include "script/Opcodes.h"
#include "script/Types.h"
#include "script/VMThread.h"

void Chunk::Init() {
    Count = 0;
    Capacity = 0;
    Code = nullptr;
    Lines = nullptr;
    OpcodeFuncs = nullptr;
    IPToOpcode = nullptr;
    Kinds = nullptr;
    GlobalCaches = nullptr;
    // Generations start at 1, so a zeroed cache matches no table.
    OwnerClass = {};
    Constants = new std::vector<VMValue>();
}

void Chunk::Write(uint8_t byte, int line) {
    // Capacity goes 0 to 8, then doubles; e.g. writing the ninth byte at Count 8 and Capacity 8
    // grows both arrays to 16.
    if (Count >= Capacity) {
        Capacity = Capacity < 8 ? 8 : Capacity * 2;
        if (!OwnsMemory) {
            // Borrowed code is copied before it is changed.
            uint8_t* code = (uint8_t*)Memory::TrackedMalloc("Chunk::Code", (size_t)Capacity);
            int32_t* lines = (int32_t*)Memory::TrackedMalloc("Chunk::Lines", (size_t)Capacity * sizeof(int32_t));
            for (int i = 0; i < Count; i++) {
                code[i] = Code[i];
                // LineAt reads the borrowed line words bytewise because they may be unaligned, and
                // yields 0 when there are none.
                lines[i] = LineAt(i);
            }
            Code = code;
            Lines = lines;
        }
        else {
            Code = (uint8_t*)Memory::Realloc(Code, (size_t)Capacity);
            Lines = (int32_t*)Memory::Realloc(Lines, (size_t)Capacity * sizeof(int32_t));
        }
        OwnsMemory = true;
    }
    Code[Count] = byte;
    Lines[Count] = line;
    Count++;
}

void Chunk::Alloc() {
    // Borrowed buffers must not reach Realloc, so the pointers are dropped and any earlier
    // contents are not carried over.
    if (!OwnsMemory) {
        Code = nullptr;
        Lines = nullptr;
    }
    Code = (uint8_t*)Memory::Realloc(Code, (size_t)Capacity);
    Lines = (int32_t*)Memory::Realloc(Lines, (size_t)Capacity * sizeof(int32_t));
    OwnsMemory = true;
}

int Chunk::AddConstant(VMValue value) {
    Constants->push_back(value);
    return (int)Constants->size() - 1;
}

void Chunk::SetupOpfuncs() {
    // The instructions are counted only when no count is set yet; e.g. sizes 1, 3 and 5 with Count
    // 9 give OpcodeCount 3.
    if (OpcodeCount == 0) {
        for (int offset = 0; offset < Count; OpcodeCount++)
            offset += GetInstructionSize(Code + offset);
    }

    OpcodeFuncs = (OpcodeFunc*)Memory::TrackedMalloc("Chunk::OpcodeFuncs",
                                                    (size_t)(OpcodeCount > 0 ? OpcodeCount : 1) * sizeof(OpcodeFunc));
    // Zero-filled so offsets inside an instruction map to 0; at least one entry exists even for
    // empty code.
    IPToOpcode = (int32_t*)Memory::TrackedCalloc("Chunk::IPToOpcode", (size_t)(Count > 0 ? Count : 1),
                                                 sizeof(int32_t));
    int offset = 0;
    for (int i = 0; i < OpcodeCount; i++) {
        IPToOpcode[offset] = i;
        uint8_t opcode = Code[offset];
        OpcodeFuncs[i] = VMThread::GetOpcodeFunc(opcode);
        offset += GetInstructionSize(Code + offset);
    }
    Memory::Free(Kinds);
    Kinds = (uint8_t*)Memory::TrackedCalloc("Chunk::Kinds", (size_t)(Count > 0 ? Count : 1), 1);
    VMThread::SetupDispatchKinds(this);
}

void Chunk::Free() {
    // Borrowed code is only dropped, and its Count and Capacity stay as they were.
    if (OwnsMemory) {
        Memory::Free(Code);
        Memory::Free(Lines);
        Count = 0;
        Capacity = 0;
    }
    Code = nullptr;
    Lines = nullptr;
    delete Constants;
    Constants = nullptr;
    if (OpcodeFuncs)
        Memory::Free(OpcodeFuncs);
    if (IPToOpcode)
        Memory::Free(IPToOpcode);
    OpcodeFuncs = nullptr;
    IPToOpcode = nullptr;
    Memory::Free(Kinds);
    Kinds = nullptr;
    Memory::Free(GlobalCaches);
    GlobalCaches = nullptr;
    // Reset so the next SetupOpfuncs counts the instructions again.
    OpcodeCount = 0;
}
