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

// The steps of a fused sequence's pattern: an opcode, or one of these
// classes of instructions (numbered past the opcodes). An operator or
// comparison class step picks the kind of its family that the sequence
// runs as.
enum FusionStep : uint16_t {
    PATTERN_END = OP_ERROR,    // no sequence holds it
    MATCH_LITERAL = 256,       // INTEGER k, TRUE or FALSE (the compiler's 1 and 0)
    MATCH_SMALL_LITERAL,       // TRUE or FALSE: shorter, for speed
    MATCH_COMPARISON,          // one of QUERN_FUSED_COMPARISONS
    MATCH_OPERATOR,            // one of QUERN_FUSED_OPERATORS
    MATCH_ARITHMETIC,          // one of QUERN_ARITHMETIC_OPERATORS
    MATCH_STEP,                // INCREMENT or DECREMENT
    MATCH_CONDITION_END,       // POP after JUMP_IF_FALSE, or the JUMP over the right operand of an `||`
    MATCH_COPY_TOP,            // COPY 1
    MATCH_SET_SAME_LOCAL,      // SET_LOCAL of the local the sequence starts with
    MATCH_BACK_TO_LOCALS_TEST, // JUMP_BACK landing on the COMPARE_LOCALS_JUMP testing that local
    MATCH_BACK_TO_LITERAL_TEST // the same with a COMPARE_LOCAL_INTEGER_JUMP or COMPARE_LOCAL_SMALL_JUMP
};

// Fused instruction sequences, each declared once below with its pattern
// and numbered from the last opcode on. Each runs the whole sequence when
// its fast conditions hold; otherwise its first instruction runs alone and
// the rest are dispatched one by one. A family is one kind, or one kind
// per entry of one of the lists above, in their order, so that a fused
// sequence needs no second dispatch on its operator. The kinds, the
// matcher's table, the dispatch loop's label table and the names of its
// cases (L_<family> and L_<family>_<op>) are all made from these lists;
// each entry is X(family, arg, pattern). Where several patterns match at
// an instruction, the one that runs the most instructions wins (a jump
// back to a loop's test runs the test as well).
#define QUERN_STEP_PATTERN OP_GET_LOCAL, MATCH_COPY_TOP, OP_SAVE_VALUE, MATCH_STEP, MATCH_SET_SAME_LOCAL, OP_POP, \
                           OP_LOAD_VALUE, OP_POP
#define QUERN_SINGLE_FUSIONS(X, arg)                                                                      \
    X(STEP_LOCAL, arg, (QUERN_STEP_PATTERN))                       /* `s++;`, `s--;` */                   \
    X(SET_LOCAL_POP, arg, (OP_SET_LOCAL, OP_POP))                  /* an assignment statement */          \
    X(GET_LOCALS, arg, (OP_GET_LOCAL, OP_GET_LOCAL))                                                      \
    X(GET_LOCAL_PROPERTY, arg, (OP_GET_LOCAL, OP_GET_PROPERTY))    /* a field of `this` */                \
    X(LOCALS_ELEMENT, arg, (OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_ELEMENT)) /* `a[i]` */                     \
    X(LOCAL_ELEMENT, arg, (OP_GET_LOCAL, OP_GET_ELEMENT))                /* `...[i]` */                   \
    X(LOCAL_LOCALS_ELEMENT, arg, (OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_ELEMENT)) /* `x + a[i]` */ \
    X(LOCALS_LOCALS_ELEMENT, arg, (OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_ELEMENT)) \
    X(SET_ELEMENT_POP, arg, (OP_SET_ELEMENT, OP_POP))              /* an element assignment statement */  \
    X(SET_PROPERTY_POP, arg, (OP_SET_PROPERTY, OP_POP))            /* a field assignment statement */     \
    X(GET_LOCAL_COPY_PROPERTY, arg, (OP_GET_LOCAL, MATCH_COPY_TOP, OP_GET_PROPERTY)) /* `s.h += ...;` */  \
    X(MOVE_LOCAL, arg, (OP_GET_LOCAL, OP_SET_LOCAL, OP_POP))       /* `b = a;` */                         \
    X(RETURN_LOCAL, arg, (OP_GET_LOCAL, OP_RETURN))                /* `return s;` */                      \
    X(RETURN_NULL, arg, (OP_NULL, OP_RETURN))                      /* the end of a function without `return` */

// Per comparison: a loop or if condition.
#define QUERN_CONDITION OP_JUMP_IF_FALSE, MATCH_CONDITION_END
#define QUERN_COMPARISON_FUSIONS(X, arg)                                                                  \
    X(COMPARE_LOCALS_JUMP, arg, (OP_GET_LOCAL, OP_GET_LOCAL, MATCH_COMPARISON, QUERN_CONDITION))          \
    X(COMPARE_LOCAL_INTEGER_JUMP, arg, (OP_GET_LOCAL, OP_INTEGER, MATCH_COMPARISON, QUERN_CONDITION))     \
    X(COMPARE_LOCAL_SMALL_JUMP, arg, (OP_GET_LOCAL, MATCH_SMALL_LITERAL, MATCH_COMPARISON, QUERN_CONDITION)) \
    X(COMPARE_LOCAL_DECIMAL_JUMP, arg, (OP_GET_LOCAL, OP_DECIMAL, MATCH_COMPARISON, QUERN_CONDITION))     \
    X(COMPARE_JUMP, arg, (MATCH_COMPARISON, QUERN_CONDITION))      /* both operands already on the stack */ \
    X(COMPARE_INTEGER_JUMP, arg, (OP_INTEGER, MATCH_COMPARISON, QUERN_CONDITION))                         \
    X(COMPARE_SMALL_JUMP, arg, (MATCH_SMALL_LITERAL, MATCH_COMPARISON, QUERN_CONDITION))                  \
    X(COMPARE_DECIMAL_JUMP, arg, (OP_DECIMAL, MATCH_COMPARISON, QUERN_CONDITION))                         \
    /* a for loop's step and condition */                                                                 \
    X(STEP_COMPARE_LOCALS, arg, (QUERN_STEP_PATTERN, MATCH_BACK_TO_LOCALS_TEST))                          \
    X(STEP_COMPARE_LITERAL, arg, (QUERN_STEP_PATTERN, MATCH_BACK_TO_LITERAL_TEST))

// Per integer operator.
#define QUERN_OPERATOR_FUSIONS(X, arg)                                                                    \
    X(INTEGER_OPERATOR, arg, (OP_INTEGER, MATCH_OPERATOR))                                                \
    X(SMALL_INTEGER_OPERATOR, arg, (MATCH_SMALL_LITERAL, MATCH_OPERATOR))                                 \
    X(LOCALS_OPERATOR, arg, (OP_GET_LOCAL, OP_GET_LOCAL, MATCH_OPERATOR))         /* `a * b` */           \
    X(LOCAL_OPERATOR, arg, (OP_GET_LOCAL, MATCH_OPERATOR))                        /* `... + b` */         \
    X(LOCAL_INTEGER_OPERATOR, arg, (OP_GET_LOCAL, MATCH_LITERAL, MATCH_OPERATOR)) /* `a - 1` */           \
    X(LOCAL_LOCAL_INTEGER_OPERATOR, arg, (OP_GET_LOCAL, OP_GET_LOCAL, MATCH_LITERAL, MATCH_OPERATOR)) /* `a == b - 1` */ \
    X(LOCAL_LOCALS_OPERATOR, arg, (OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_LOCAL, MATCH_OPERATOR)) /* `a + b * c` */

// Per arithmetic operator.
#define QUERN_ARITHMETIC_FUSIONS(X, arg)                                                                  \
    X(DECIMAL_OPERATOR, arg, (OP_DECIMAL, MATCH_ARITHMETIC))                                              \
    X(ASSIGN_INTEGER, arg, (OP_GET_LOCAL, MATCH_LITERAL, MATCH_ARITHMETIC, MATCH_SET_SAME_LOCAL, OP_POP)) /* `s += k;` */ \
    X(ASSIGN_DECIMAL, arg, (OP_GET_LOCAL, OP_DECIMAL, MATCH_ARITHMETIC, MATCH_SET_SAME_LOCAL, OP_POP))    \
    X(OPERATE_SET_LOCAL, arg, (MATCH_ARITHMETIC, OP_SET_LOCAL, OP_POP))           /* `s = a + b;` */      \
    X(OPERATE_SET_PROPERTY, arg, (MATCH_ARITHMETIC, OP_SET_PROPERTY, OP_POP))     /* `o.h = a + b;` */    \
    X(OPERATE_RETURN, arg, (MATCH_ARITHMETIC, OP_RETURN))                         /* `return a + b;` */

#define QUERN_KIND_ONE(family, unused, pattern) KIND_##family,
#define QUERN_KIND_PER(family, count, pattern) KIND_##family, KIND_##family##_LAST = KIND_##family + (count) - 1,
enum DispatchKind {
    KIND_BEFORE_FUSED = OPCODE_COUNT - 1,
    QUERN_SINGLE_FUSIONS(QUERN_KIND_ONE, )
    QUERN_COMPARISON_FUSIONS(QUERN_KIND_PER, FUSED_COMPARISON_COUNT)
    QUERN_OPERATOR_FUSIONS(QUERN_KIND_PER, FUSED_OPERATOR_COUNT)
    QUERN_ARITHMETIC_FUSIONS(QUERN_KIND_PER, FUSED_ARITHMETIC_COUNT)
    KIND_END,
};
#undef QUERN_KIND_ONE
#undef QUERN_KIND_PER
static_assert(KIND_END <= 256, "dispatch kinds are bytes");

// Length of the `s++;` sequence of KIND_STEP_LOCAL.
const int StepLocalLength = 11;

// An operator's or comparison's place in its list, -1 for any other opcode.
int FusedOperatorOf(uint8_t op);
int FusedComparisonOf(uint8_t op);

inline bool IsArithmetic(uint8_t op) {
    return op == OP_ADD || op == OP_SUBTRACT || op == OP_MULTIPLY || op == OP_DIVIDE || op == OP_MODULO;
}

#endif
