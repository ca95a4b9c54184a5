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

// Fused instruction sequences, each declared once below and numbered from
// the last opcode on. Each runs the whole sequence when its fast conditions
// hold; otherwise its first instruction runs alone and the rest are
// dispatched one by one. A family is one kind, or one kind per entry of
// one of the lists above, in their order, so that a fused sequence needs
// no second dispatch on its operator. The kinds, the dispatch loop's label
// table and the names of its cases (L_<family> and L_<family>_<op>) are
// all made from these lists; each entry is X(family, arg).
//
// A literal is INTEGER k, TRUE or FALSE (the compiler's 1 and 0). In the
// comparison families the POP after the JUMP_IF_FALSE may also be the
// JUMP that follows the left operand of an `||`.
#define QUERN_SINGLE_FUSIONS(X, arg)                                                              \
    X(STEP_LOCAL, arg)              /* GET_LOCAL s, COPY 1, SAVE_VALUE, INCREMENT|DECREMENT,       \
                                       SET_LOCAL s, POP, LOAD_VALUE, POP: `s++;`, `s--;` */        \
    X(STEP_LOCAL_LOOP, arg)         /* the same, then JUMP_BACK: a for loop's increment */         \
    X(SET_LOCAL_POP, arg)           /* SET_LOCAL s, POP: an assignment statement */                \
    X(GET_LOCALS, arg)              /* GET_LOCAL a, GET_LOCAL b */                                 \
    X(GET_LOCAL_PROPERTY, arg)      /* GET_LOCAL s, GET_PROPERTY h: a field of `this` */           \
    X(LOCALS_ELEMENT, arg)          /* GET_LOCAL a, GET_LOCAL i, GET_ELEMENT: `a[i]` */            \
    X(LOCAL_ELEMENT, arg)           /* GET_LOCAL i, GET_ELEMENT: `...[i]` */                       \
    X(LOCAL_LOCALS_ELEMENT, arg)    /* GET_LOCAL x, then LOCALS_ELEMENT: `x + a[i]` */             \
    X(LOCALS_LOCALS_ELEMENT, arg)   /* GET_LOCAL x, GET_LOCAL y, then LOCALS_ELEMENT */            \
    X(SET_ELEMENT_POP, arg)         /* SET_ELEMENT, POP: an element assignment statement */        \
    X(POP_JUMP, arg)                /* POP, JUMP|JUMP_BACK: the end of a block or loop body */     \
    X(JUMP_IF_FALSE_POP, arg)       /* JUMP_IF_FALSE, POP: a condition computed on the stack */    \
    X(SET_PROPERTY_POP, arg)        /* SET_PROPERTY h, POP: a field assignment statement */        \
    X(GET_LOCAL_COPY_PROPERTY, arg) /* GET_LOCAL s, COPY 1, GET_PROPERTY h: `s.h += ...;` */       \
    X(MOVE_LOCAL, arg)              /* GET_LOCAL a, SET_LOCAL b, POP: `b = a;` */                  \
    X(RETURN_LOCAL, arg)            /* GET_LOCAL s, RETURN: `return s;` */                         \
    X(RETURN_NULL, arg)             /* NULL, RETURN: the end of a function without `return` */

// Per comparison, each ending in comparison, JUMP_IF_FALSE, POP: a loop or
// if condition.
#define QUERN_COMPARISON_FUSIONS(X, arg)                                                          \
    X(COMPARE_LOCALS_JUMP, arg)        /* GET_LOCAL a, GET_LOCAL b, ... */                         \
    X(COMPARE_LOCAL_INTEGER_JUMP, arg) /* GET_LOCAL a, INTEGER k, ... */                           \
    X(COMPARE_LOCAL_SMALL_JUMP, arg)   /* GET_LOCAL a, TRUE|FALSE, ...: shorter, for speed */     \
    X(COMPARE_LOCAL_DECIMAL_JUMP, arg) /* GET_LOCAL a, DECIMAL k, ... */                           \
    X(COMPARE_JUMP, arg)               /* both operands already on the stack */                   \
    X(COMPARE_INTEGER_JUMP, arg)       /* INTEGER k, ...: the left operand on the stack */        \
    X(COMPARE_SMALL_JUMP, arg)         /* TRUE|FALSE, ... */                                      \
    X(COMPARE_DECIMAL_JUMP, arg)       /* DECIMAL k, ... */                                       \
    X(STEP_COMPARE_LOCALS, arg)        /* a STEP_LOCAL_LOOP whose jump lands on the               \
                                          COMPARE_LOCALS_JUMP testing s: a for loop's step and    \
                                          condition */                                            \
    X(STEP_COMPARE_LITERAL, arg)       /* the same with a COMPARE_LOCAL_INTEGER_JUMP or           \
                                          COMPARE_LOCAL_SMALL_JUMP condition */

// Per integer operator, each ending in the operator.
#define QUERN_OPERATOR_FUSIONS(X, arg)                                                            \
    X(INTEGER_OPERATOR, arg)            /* INTEGER k, ... */                                      \
    X(SMALL_INTEGER_OPERATOR, arg)      /* TRUE|FALSE, ... */                                     \
    X(LOCALS_OPERATOR, arg)             /* GET_LOCAL a, GET_LOCAL b, ...: `a * b` */              \
    X(LOCAL_OPERATOR, arg)              /* GET_LOCAL b, ...: `... + b` */                         \
    X(LOCAL_INTEGER_OPERATOR, arg)      /* GET_LOCAL a, a literal, ...: `a - 1` */                \
    X(LOCAL_LOCAL_INTEGER_OPERATOR, arg) /* GET_LOCAL, then LOCAL_INTEGER_OPERATOR: `a == b - 1` */ \
    X(LOCAL_LOCALS_OPERATOR, arg)       /* GET_LOCAL, then LOCALS_OPERATOR: `a + b * c` */

// Per arithmetic operator.
#define QUERN_ARITHMETIC_FUSIONS(X, arg)                                                          \
    X(DECIMAL_OPERATOR, arg)     /* DECIMAL k, the operator */                                    \
    X(ASSIGN_INTEGER, arg)       /* GET_LOCAL s, a literal, the operator, SET_LOCAL s, POP:       \
                                    `s += k;` and its kin */                                      \
    X(ASSIGN_DECIMAL, arg)       /* the same with DECIMAL k */                                    \
    X(OPERATE_SET_LOCAL, arg)    /* the operator, SET_LOCAL s, POP: `s = a + b;` */               \
    X(OPERATE_SET_PROPERTY, arg) /* the operator, SET_PROPERTY h, POP: `o.h = a + b;` */          \
    X(OPERATE_RETURN, arg)       /* the operator, RETURN: `return a + b;` */

#define QUERN_KIND_ONE(family, unused) KIND_##family,
#define QUERN_KIND_PER(family, count) KIND_##family, KIND_##family##_LAST = KIND_##family + (count) - 1,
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
