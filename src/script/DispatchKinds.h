// The kinds the dispatch loop runs instructions as: every opcode is its
// own kind, and the kinds from 128 up are fused sequences of instructions
// that the loop runs as one when their operands allow. Chunk::Kinds holds
// the kind of each instruction, chosen once when the chunk is set up.
#ifndef QUERN_SCRIPT_DISPATCH_KINDS_H
#define QUERN_SCRIPT_DISPATCH_KINDS_H

#include "Prelude.h"

#include "script/Opcodes.h"

// The integer operators and the comparisons that fused sequences end in.
// Each has a kind of its own in every such family, so a fused sequence
// needs no second dispatch on its operator.
#define QUERN_FUSED_OPERATORS(X) \
    X(ADD) X(SUBTRACT) X(MULTIPLY) X(DIVIDE) X(MODULO) X(BW_AND) X(BW_OR) X(BW_XOR) X(BITSHIFT_LEFT) X(BITSHIFT_RIGHT)
#define QUERN_ARITHMETIC_OPERATORS(X) X(ADD) X(SUBTRACT) X(MULTIPLY) X(DIVIDE) X(MODULO)
#define QUERN_FUSED_COMPARISONS(X) X(LESS) X(LESS_EQUAL) X(GREATER) X(GREATER_EQUAL) X(EQUAL) X(EQUAL_NOT)

#define QUERN_FUSED_INDEX(op) FUSED_##op,
enum FusedOperator { QUERN_FUSED_OPERATORS(QUERN_FUSED_INDEX) FUSED_OPERATOR_COUNT };
enum FusedComparison { QUERN_FUSED_COMPARISONS(QUERN_FUSED_INDEX) FUSED_COMPARISON_COUNT };
#undef QUERN_FUSED_INDEX
// The arithmetic operators lead the list: the ones that also take decimals.
enum { FUSED_ARITHMETIC_COUNT = 5 };
static_assert(FUSED_ADD == 0 && FUSED_SUBTRACT == 1 && FUSED_MULTIPLY == 2 && FUSED_DIVIDE == 3 && FUSED_MODULO == 4,
              "arithmetic leads the operators");

// Fused instruction sequences, numbered after the opcodes. Each runs the
// whole sequence when its fast conditions hold; otherwise its first
// instruction runs alone and the rest are dispatched one by one. Families
// marked "per comparison" or "per operator" are one kind for each entry
// of the lists above, in their order.
enum DispatchKind {
    // GET_LOCAL s, COPY 1, SAVE_VALUE, INCREMENT|DECREMENT, SET_LOCAL s,
    // POP, LOAD_VALUE, POP: `s++;` and `s--;`.
    KIND_STEP_LOCAL = 128,
    // The same followed by JUMP_BACK: a for loop's increment clause.
    KIND_STEP_LOCAL_LOOP,
    // SET_LOCAL s, POP: an assignment statement.
    KIND_SET_LOCAL_POP,
    // GET_LOCAL a, GET_LOCAL b | literal k | DECIMAL k, comparison,
    // JUMP_IF_FALSE, POP: a loop or if condition. Per comparison. A
    // literal is INTEGER k, TRUE or FALSE (the compiler's 1 and 0). In
    // these families the POP may also be the JUMP that follows the left
    // operand of an `||`.
    KIND_COMPARE_LOCALS_JUMP,
    KIND_COMPARE_LOCAL_INTEGER_JUMP = KIND_COMPARE_LOCALS_JUMP + FUSED_COMPARISON_COUNT,
    KIND_COMPARE_LOCAL_DECIMAL_JUMP = KIND_COMPARE_LOCAL_INTEGER_JUMP + FUSED_COMPARISON_COUNT,
    // The literal TRUE or FALSE apart, for speed: the same sequence is
    // shorter.
    KIND_COMPARE_LOCAL_SMALL_JUMP = KIND_COMPARE_LOCAL_DECIMAL_JUMP + FUSED_COMPARISON_COUNT,
    // The same with the left operand computed on the stack: comparison,
    // JUMP_IF_FALSE, POP with the right operand on the stack too, or
    // pushed by a literal or DECIMAL k first. Per comparison.
    KIND_COMPARE_JUMP = KIND_COMPARE_LOCAL_SMALL_JUMP + FUSED_COMPARISON_COUNT,
    KIND_COMPARE_INTEGER_JUMP = KIND_COMPARE_JUMP + FUSED_COMPARISON_COUNT,
    KIND_COMPARE_SMALL_JUMP = KIND_COMPARE_INTEGER_JUMP + FUSED_COMPARISON_COUNT,
    KIND_COMPARE_DECIMAL_JUMP = KIND_COMPARE_SMALL_JUMP + FUSED_COMPARISON_COUNT,
    // GET_LOCAL a, GET_LOCAL b.
    KIND_GET_LOCALS = KIND_COMPARE_DECIMAL_JUMP + FUSED_COMPARISON_COUNT,
    // INTEGER k, TRUE or FALSE, then an integer operator. Per operator.
    KIND_INTEGER_OPERATOR,
    KIND_SMALL_INTEGER_OPERATOR = KIND_INTEGER_OPERATOR + FUSED_OPERATOR_COUNT,
    // DECIMAL k, then an arithmetic operator. Per arithmetic operator.
    KIND_DECIMAL_OPERATOR = KIND_SMALL_INTEGER_OPERATOR + FUSED_OPERATOR_COUNT,
    // GET_LOCAL s, GET_PROPERTY h: a field of `this` or of a local.
    KIND_GET_LOCAL_PROPERTY = KIND_DECIMAL_OPERATOR + FUSED_ARITHMETIC_COUNT,
    // GET_LOCAL s, literal k | DECIMAL k, an arithmetic operator,
    // SET_LOCAL s, POP: `s += k;` and its kin. Per arithmetic operator.
    KIND_ASSIGN_INTEGER,
    KIND_ASSIGN_DECIMAL = KIND_ASSIGN_INTEGER + FUSED_ARITHMETIC_COUNT,
    // GET_LOCAL a, GET_LOCAL b, then an integer operator: `a * b`. Per
    // operator.
    KIND_LOCALS_OPERATOR = KIND_ASSIGN_DECIMAL + FUSED_ARITHMETIC_COUNT,
    // GET_LOCAL b, then an integer operator: `... + b`. Per operator.
    KIND_LOCAL_OPERATOR = KIND_LOCALS_OPERATOR + FUSED_OPERATOR_COUNT,
    // GET_LOCAL a, a literal, then an integer operator: `a - 1`. Per
    // operator.
    KIND_LOCAL_INTEGER_OPERATOR = KIND_LOCAL_OPERATOR + FUSED_OPERATOR_COUNT,
    // GET_LOCAL a, GET_LOCAL i, GET_ELEMENT: `a[i]`.
    KIND_LOCALS_ELEMENT = KIND_LOCAL_INTEGER_OPERATOR + FUSED_OPERATOR_COUNT,
    // GET_LOCAL i, GET_ELEMENT: `...[i]`.
    KIND_LOCAL_ELEMENT,
    // SET_ELEMENT, POP: an element assignment statement.
    KIND_SET_ELEMENT_POP,
    // POP, then JUMP or JUMP_BACK: the end of a block or loop body.
    KIND_POP_JUMP,
    // JUMP_IF_FALSE, POP: a condition computed on the stack.
    KIND_JUMP_IF_FALSE_POP,
    // SET_PROPERTY h, POP: a field assignment statement.
    KIND_SET_PROPERTY_POP,
    // GET_LOCAL s, COPY 1, GET_PROPERTY h: the start of `s.h += ...;`.
    KIND_GET_LOCAL_COPY_PROPERTY,
    // GET_LOCAL a, SET_LOCAL b, POP: `b = a;`.
    KIND_MOVE_LOCAL,
    // GET_LOCAL s, RETURN: `return s;`.
    KIND_RETURN_LOCAL,
    // NULL, RETURN: the end of a function without a `return`.
    KIND_RETURN_NULL,
    KIND_END,
};
static_assert(KIND_END <= 256, "dispatch kinds are bytes");

// More fused sequences, numbered in the bytes between the last opcode and
// the kinds above.
enum LowDispatchKind {
    // The `s++;` or `s--;` of KIND_STEP_LOCAL_LOOP whose jump back lands
    // on a loop condition of KIND_COMPARE_LOCALS_JUMP comparing s: a for
    // loop's increment and its condition. Per comparison.
    KIND_STEP_COMPARE_LOCALS = OPCODE_COUNT,
    // The same with a condition of KIND_COMPARE_LOCAL_INTEGER_JUMP or
    // KIND_COMPARE_LOCAL_SMALL_JUMP. Per comparison.
    KIND_STEP_COMPARE_LITERAL = KIND_STEP_COMPARE_LOCALS + FUSED_COMPARISON_COUNT,
    // An arithmetic operator on the stack, SET_LOCAL s, POP: `s = a + b;`
    // where the operands were computed. Per arithmetic operator.
    KIND_OPERATE_SET_LOCAL = KIND_STEP_COMPARE_LITERAL + FUSED_COMPARISON_COUNT,
    // The same operator, then SET_PROPERTY h, POP: `o.h = a + b;`. Per
    // arithmetic operator.
    KIND_OPERATE_SET_PROPERTY = KIND_OPERATE_SET_LOCAL + FUSED_ARITHMETIC_COUNT,
    // The same operator, then RETURN: `return a + b;`. Per arithmetic
    // operator.
    KIND_OPERATE_RETURN = KIND_OPERATE_SET_PROPERTY + FUSED_ARITHMETIC_COUNT,
    // GET_LOCAL a, then the sequence of KIND_LOCAL_INTEGER_OPERATOR or
    // KIND_LOCALS_OPERATOR: `a == b - 1`, `a + b * c`. Per operator.
    KIND_LOCAL_LOCAL_INTEGER_OPERATOR = KIND_OPERATE_RETURN + FUSED_ARITHMETIC_COUNT,
    KIND_LOCAL_LOCALS_OPERATOR = KIND_LOCAL_LOCAL_INTEGER_OPERATOR + FUSED_OPERATOR_COUNT,
    // One and then two GET_LOCALs before the sequence of
    // KIND_LOCALS_ELEMENT: `x + a[i]`, `a[i] = a[i] + x;`.
    KIND_LOCAL_LOCALS_ELEMENT = KIND_LOCAL_LOCALS_OPERATOR + FUSED_OPERATOR_COUNT,
    KIND_LOCALS_LOCALS_ELEMENT,
    KIND_LOW_END,
};
static_assert((int)KIND_LOW_END <= (int)KIND_STEP_LOCAL, "the low kinds end below the others");

// Length of the `s++;` sequence of KIND_STEP_LOCAL.
const int StepLocalLength = 11;

// An operator's or comparison's place in its list, -1 for any other opcode.
int FusedOperatorOf(uint8_t op);
int FusedComparisonOf(uint8_t op);

inline bool IsArithmetic(uint8_t op) {
    return op == OP_ADD || op == OP_SUBTRACT || op == OP_MULTIPLY || op == OP_DIVIDE || op == OP_MODULO;
}

#endif
