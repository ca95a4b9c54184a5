#include "Prelude.h"

#include "script/DispatchKinds.h"

#include <cstring>

#include "core/Memory.h"
#include "script/Chunk.h"
#include "script/VMThread.h"

int FusedOperatorOf(uint8_t op) {
    switch (op) {
#define QUERN_FUSED_CASE(name) case OP_##name: return FUSED_##name;
    QUERN_FUSED_OPERATORS(QUERN_FUSED_CASE)
    default: return -1;
    }
}

int FusedComparisonOf(uint8_t op) {
    switch (op) {
    QUERN_FUSED_COMPARISONS(QUERN_FUSED_CASE)
#undef QUERN_FUSED_CASE
    default: return -1;
    }
}

namespace {

// The instructions with a GlobalCache (their hash operand is four bytes).
bool IsGlobalAccess(uint8_t op) {
    return op == OP_GET_GLOBAL || op == OP_SET_GLOBAL;
}

// The instructions that push an integer written in the code: INTEGER k,
// and TRUE and FALSE, the compiler's 1 and 0.
bool IsLiteral(uint8_t op) {
    return op == OP_INTEGER || op == OP_TRUE || op == OP_FALSE;
}

// The index of a kind in a family of comparison kinds; -1 outside it.
int ComparisonIndex(int kind, int family) {
    return kind >= family && kind < family + FUSED_COMPARISON_COUNT ? kind - family : -1;
}

// The comparison of the loop test that the jump back at an offset lands
// on, when the test is an earlier COMPARE_LOCALS_JUMP (or for a literal
// test a COMPARE_LOCAL_INTEGER_JUMP or COMPARE_LOCAL_SMALL_JUMP) of the
// local that the sequence at start steps; -1 otherwise. The test lies
// before the step, so its kind is known already.
int LoopTestIndex(const Chunk* chunk, int start, int offset, uint16_t step) {
    const uint8_t* code = chunk->Code;
    int target = offset + 3 - (int16_t)(code[offset + 1] | (code[offset + 2] << 8));
    if (target < 0 || target >= start || code[target] != OP_GET_LOCAL || code[target + 1] != code[start + 1])
        return -1;
    int kind = chunk->Kinds[target];
    if (step == MATCH_BACK_TO_LOCALS_TEST)
        return ComparisonIndex(kind, KIND_COMPARE_LOCALS_JUMP);
    int index = ComparisonIndex(kind, KIND_COMPARE_LOCAL_INTEGER_JUMP);
    return index >= 0 ? index : ComparisonIndex(kind, KIND_COMPARE_LOCAL_SMALL_JUMP);
}

// Whether the whole instruction at an offset is a step of the pattern
// that starts at start; an operator or comparison step sets the index of
// the kind in its family.
bool MatchStep(const Chunk* chunk, int start, int offset, uint16_t step, int* index) {
    const uint8_t* code = chunk->Code + offset;
    uint8_t op = code[0];
    switch (step) {
    case MATCH_LITERAL: return IsLiteral(op);
    case MATCH_SMALL_LITERAL: return op == OP_TRUE || op == OP_FALSE;
    case MATCH_COMPARISON: *index = FusedComparisonOf(op); return *index >= 0;
    case MATCH_OPERATOR: *index = FusedOperatorOf(op); return *index >= 0;
    case MATCH_ARITHMETIC: *index = IsArithmetic(op) ? FusedOperatorOf(op) : -1; return *index >= 0;
    case MATCH_STEP: return op == OP_INCREMENT || op == OP_DECREMENT;
    case MATCH_CONDITION_END: return op == OP_POP || op == OP_JUMP;
    case MATCH_COPY_TOP: return op == OP_COPY && code[1] == 1;
    case MATCH_SET_SAME_LOCAL: return op == OP_SET_LOCAL && code[1] == chunk->Code[start + 1];
    case MATCH_BACK_TO_LOCALS_TEST:
    case MATCH_BACK_TO_LITERAL_TEST:
        if (op != OP_JUMP_BACK)
            return false;
        *index = LoopTestIndex(chunk, start, offset, step);
        return *index >= 0;
    default: return op == step;
    }
}

// The instructions that a pattern runs from an offset, 0 when it does not
// match there.
int MatchPattern(const Chunk* chunk, int start, const uint16_t* steps, int* index) {
    int offset = start;
    int weight = 0;
    for (; *steps != PATTERN_END; steps++) {
        if (offset >= chunk->Count)
            return 0;
        int size = GetInstructionSize(chunk->Code + offset);
        if (offset + size > chunk->Count || !MatchStep(chunk, start, offset, *steps, index))
            return 0;
        weight += *steps >= MATCH_BACK_TO_LOCALS_TEST ? 2 : 1;
        offset += size;
    }
    return weight;
}

struct Fusion {
    uint8_t Kind;       // the family's first kind
    uint16_t Steps[10]; // its pattern, ended by PATTERN_END
};

#define QUERN_UNPAREN(...) __VA_ARGS__
#define QUERN_FUSION_ROW(family, unused, pattern) {KIND_##family, {QUERN_UNPAREN pattern}},
const Fusion Fusions[] = {
    QUERN_SINGLE_FUSIONS(QUERN_FUSION_ROW, )
    QUERN_COMPARISON_FUSIONS(QUERN_FUSION_ROW, )
    QUERN_OPERATOR_FUSIONS(QUERN_FUSION_ROW, )
    QUERN_ARITHMETIC_FUSIONS(QUERN_FUSION_ROW, )
};
#undef QUERN_FUSION_ROW
#undef QUERN_UNPAREN

// The kind of the instruction at an offset: the fused family whose
// pattern runs the most instructions from there, else its opcode.
int KindAt(const Chunk* chunk, int offset) {
    int kind = chunk->Code[offset];
    int best = 0;
    for (const Fusion& fusion : Fusions) {
        int index = 0;
        int weight = MatchPattern(chunk, offset, fusion.Steps, &index);
        if (weight > best) {
            best = weight;
            kind = fusion.Kind + index;
        }
    }
    return kind;
}

}  // namespace

void VMThread::SetupDispatchKinds(Chunk* chunk) {
    uint32_t globals = 0;
    for (int offset = 0; offset < chunk->Count; offset += GetInstructionSize(chunk->Code + offset)) {
        chunk->Kinds[offset] = (uint8_t)KindAt(chunk, offset);
        if (IsGlobalAccess(chunk->Code[offset])) {
            memcpy(chunk->Kinds + offset + 1, &globals, 4);
            globals++;
        }
    }
    Memory::Free(chunk->GlobalCaches);
    // Generations start at 1, so zeroed caches match no table.
    chunk->GlobalCaches =
        (GlobalCache*)Memory::TrackedCalloc("Chunk::GlobalCaches", globals ? globals : 1, sizeof(GlobalCache));
}
