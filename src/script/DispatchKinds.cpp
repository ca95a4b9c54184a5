#include "Prelude.h"

#include "script/DispatchKinds.h"

#include <cstring>
#include <initializer_list>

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

int LiteralLength(uint8_t op) {
    return op == OP_INTEGER ? 5 : 1;
}

bool Matches(const Chunk* chunk, int offset, std::initializer_list<int> opcodes) {
    for (int opcode : opcodes) {
        if (offset >= chunk->Count || chunk->Code[offset] != opcode)
            return false;
        offset += GetInstructionSize(chunk->Code + offset);
    }
    return true;
}

// The jump of a condition: JUMP_IF_FALSE, then the POP of an `if`, a loop
// or an `&&`, or the JUMP over the right operand of an `||`.
bool IsConditionJump(const Chunk* chunk, int offset) {
    return Matches(chunk, offset, {OP_JUMP_IF_FALSE, OP_POP}) ||
           (offset + 6 <= chunk->Count && Matches(chunk, offset, {OP_JUMP_IF_FALSE, OP_JUMP}));
}

// The kind of a step at an offset whose jump back lands on a loop
// condition testing the stepped local; -1 for any other jump.
int StepCompareKind(const Chunk* chunk, int offset) {
    if (offset + StepLocalLength + 3 > chunk->Count)
        return -1;
    const uint8_t* back = chunk->Code + offset + StepLocalLength;
    int target = offset + StepLocalLength + 3 - (int16_t)(back[1] | (back[2] << 8));
    // The condition's kind is known already: it lies before the step.
    if (target < 0 || target >= offset || chunk->Code[target] != OP_GET_LOCAL ||
        chunk->Code[target + 1] != chunk->Code[offset + 1])
        return -1;
    int kind = chunk->Kinds[target];
    if (kind >= KIND_COMPARE_LOCALS_JUMP && kind < KIND_COMPARE_LOCALS_JUMP + FUSED_COMPARISON_COUNT)
        return KIND_STEP_COMPARE_LOCALS + kind - KIND_COMPARE_LOCALS_JUMP;
    if (kind >= KIND_COMPARE_LOCAL_INTEGER_JUMP && kind < KIND_COMPARE_LOCAL_INTEGER_JUMP + FUSED_COMPARISON_COUNT)
        return KIND_STEP_COMPARE_LITERAL + kind - KIND_COMPARE_LOCAL_INTEGER_JUMP;
    if (kind >= KIND_COMPARE_LOCAL_SMALL_JUMP && kind < KIND_COMPARE_LOCAL_SMALL_JUMP + FUSED_COMPARISON_COUNT)
        return KIND_STEP_COMPARE_LITERAL + kind - KIND_COMPARE_LOCAL_SMALL_JUMP;
    return -1;
}

int StepLoopKind(const Chunk* chunk, int offset) {
    if (!Matches(chunk, offset + StepLocalLength, {OP_JUMP_BACK}))
        return KIND_STEP_LOCAL;
    int kind = StepCompareKind(chunk, offset);
    return kind >= 0 ? kind : KIND_STEP_LOCAL_LOOP;
}

int KindAt(const Chunk* chunk, int offset) {
    const uint8_t* code = chunk->Code + offset;
    int left = chunk->Count - offset;
    switch (code[0]) {
    case OP_GET_LOCAL:
        if (left >= 5 && code[2] == OP_SET_LOCAL && code[4] == OP_POP)
            return KIND_MOVE_LOCAL;
        if (left >= 3 && code[2] == OP_RETURN)
            return KIND_RETURN_LOCAL;
        if (left >= StepLocalLength && Matches(chunk, offset, {OP_GET_LOCAL, OP_COPY, OP_SAVE_VALUE}) &&
            code[3] == 1 && (code[5] == OP_INCREMENT || code[5] == OP_DECREMENT) &&
            Matches(chunk, offset + 6, {OP_SET_LOCAL, OP_POP, OP_LOAD_VALUE, OP_POP}) && code[7] == code[1])
            return StepLoopKind(chunk, offset);
        if (left >= 9 && code[2] == OP_GET_LOCAL && FusedComparisonOf(code[4]) >= 0 &&
            IsConditionJump(chunk, offset + 5))
            return KIND_COMPARE_LOCALS_JUMP + FusedComparisonOf(code[4]);
        if (IsLiteral(code[2])) {
            int after = 2 + LiteralLength(code[2]);
            if (left >= after + 5 && FusedComparisonOf(code[after]) >= 0 &&
                IsConditionJump(chunk, offset + after + 1))
                return (code[2] == OP_INTEGER ? KIND_COMPARE_LOCAL_INTEGER_JUMP : KIND_COMPARE_LOCAL_SMALL_JUMP) +
                       FusedComparisonOf(code[after]);
            if (left >= after + 4 && IsArithmetic(code[after]) &&
                Matches(chunk, offset + after + 1, {OP_SET_LOCAL, OP_POP}) && code[after + 2] == code[1])
                return KIND_ASSIGN_INTEGER + FusedOperatorOf(code[after]);
            if (left >= after + 1 && FusedOperatorOf(code[after]) >= 0)
                return KIND_LOCAL_INTEGER_OPERATOR + FusedOperatorOf(code[after]);
        }
        if (left >= 12 && code[2] == OP_DECIMAL && FusedComparisonOf(code[7]) >= 0 &&
            IsConditionJump(chunk, offset + 8))
            return KIND_COMPARE_LOCAL_DECIMAL_JUMP + FusedComparisonOf(code[7]);
        if (left >= 11 && code[2] == OP_DECIMAL && IsArithmetic(code[7]) &&
            Matches(chunk, offset + 8, {OP_SET_LOCAL, OP_POP}) && code[9] == code[1])
            return KIND_ASSIGN_DECIMAL + FusedOperatorOf(code[7]);
        if (left >= 7 && code[2] == OP_GET_PROPERTY)
            return KIND_GET_LOCAL_PROPERTY;
        if (left >= 9 && code[2] == OP_COPY && code[3] == 1 && code[4] == OP_GET_PROPERTY)
            return KIND_GET_LOCAL_COPY_PROPERTY;
        if (left >= 5 && code[2] == OP_GET_LOCAL && FusedOperatorOf(code[4]) >= 0)
            return KIND_LOCALS_OPERATOR + FusedOperatorOf(code[4]);
        if (left >= 5 && code[2] == OP_GET_LOCAL && code[4] == OP_GET_ELEMENT)
            return KIND_LOCALS_ELEMENT;
        if (left >= 4 && code[2] == OP_GET_LOCAL && IsLiteral(code[4])) {
            int after = 4 + LiteralLength(code[4]);
            if (left >= after + 1 && FusedOperatorOf(code[after]) >= 0)
                return KIND_LOCAL_LOCAL_INTEGER_OPERATOR + FusedOperatorOf(code[after]);
        }
        if (left >= 7 && code[2] == OP_GET_LOCAL && code[4] == OP_GET_LOCAL && FusedOperatorOf(code[6]) >= 0)
            return KIND_LOCAL_LOCALS_OPERATOR + FusedOperatorOf(code[6]);
        if (left >= 7 && code[2] == OP_GET_LOCAL && code[4] == OP_GET_LOCAL && code[6] == OP_GET_ELEMENT)
            return KIND_LOCAL_LOCALS_ELEMENT;
        if (left >= 9 && code[2] == OP_GET_LOCAL && code[4] == OP_GET_LOCAL && code[6] == OP_GET_LOCAL &&
            code[8] == OP_GET_ELEMENT)
            return KIND_LOCALS_LOCALS_ELEMENT;
        if (left >= 4 && code[2] == OP_GET_LOCAL)
            return KIND_GET_LOCALS;
        if (left >= 3 && FusedOperatorOf(code[2]) >= 0)
            return KIND_LOCAL_OPERATOR + FusedOperatorOf(code[2]);
        if (left >= 3 && code[2] == OP_GET_ELEMENT)
            return KIND_LOCAL_ELEMENT;
        return code[0];
    case OP_NULL:
        if (left >= 2 && code[1] == OP_RETURN)
            return KIND_RETURN_NULL;
        return code[0];
    case OP_SET_ELEMENT:
        if (left >= 2 && code[1] == OP_POP)
            return KIND_SET_ELEMENT_POP;
        return code[0];
    case OP_POP:
        if (left >= 4 && (code[1] == OP_JUMP || code[1] == OP_JUMP_BACK))
            return KIND_POP_JUMP;
        return code[0];
    case OP_SET_LOCAL:
        if (left >= 3 && code[2] == OP_POP)
            return KIND_SET_LOCAL_POP;
        return code[0];
    case OP_SET_PROPERTY:
        if (left >= 6 && code[5] == OP_POP)
            return KIND_SET_PROPERTY_POP;
        return code[0];
    case OP_JUMP_IF_FALSE:
        if (left >= 4 && code[3] == OP_POP)
            return KIND_JUMP_IF_FALSE_POP;
        return code[0];
    case OP_DECIMAL:
        if (left >= 10 && FusedComparisonOf(code[5]) >= 0 && IsConditionJump(chunk, offset + 6))
            return KIND_COMPARE_DECIMAL_JUMP + FusedComparisonOf(code[5]);
        if (left >= 6 && IsArithmetic(code[5]))
            return KIND_DECIMAL_OPERATOR + FusedOperatorOf(code[5]);
        return code[0];
    case OP_INTEGER:
    case OP_TRUE:
    case OP_FALSE: {
        int after = LiteralLength(code[0]);
        if (left >= after + 5 && FusedComparisonOf(code[after]) >= 0 &&
            IsConditionJump(chunk, offset + after + 1))
            return (code[0] == OP_INTEGER ? KIND_COMPARE_INTEGER_JUMP : KIND_COMPARE_SMALL_JUMP) +
                   FusedComparisonOf(code[after]);
        if (left >= after + 1 && FusedOperatorOf(code[after]) >= 0)
            return (code[0] == OP_INTEGER ? KIND_INTEGER_OPERATOR : KIND_SMALL_INTEGER_OPERATOR) +
                   FusedOperatorOf(code[after]);
        return code[0];
    }
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_MULTIPLY:
    case OP_DIVIDE:
    case OP_MODULO:
        if (left >= 4 && code[1] == OP_SET_LOCAL && code[3] == OP_POP)
            return KIND_OPERATE_SET_LOCAL + FusedOperatorOf(code[0]);
        if (left >= 7 && code[1] == OP_SET_PROPERTY && code[6] == OP_POP)
            return KIND_OPERATE_SET_PROPERTY + FusedOperatorOf(code[0]);
        if (left >= 2 && code[1] == OP_RETURN)
            return KIND_OPERATE_RETURN + FusedOperatorOf(code[0]);
        return code[0];
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER:
    case OP_GREATER_EQUAL:
    case OP_EQUAL:
    case OP_EQUAL_NOT:
        if (left >= 5 && IsConditionJump(chunk, offset + 1))
            return KIND_COMPARE_JUMP + FusedComparisonOf(code[0]);
        return code[0];
    default:
        return code[0];
    }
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
