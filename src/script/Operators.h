// The operators' results on plain numbers, one definition each for the
// dispatch loop's fast paths and the operators' handlers. Integers are
// 32-bit and wrap (computed in uint32_t); decimals are floats.
#ifndef QUERN_SCRIPT_OPERATORS_H
#define QUERN_SCRIPT_OPERATORS_H

#include "Prelude.h"

#include <cmath>

#include "script/Opcodes.h"

// An integer operator; false for a division or remainder by 0 (an error)
// or by -1 (the one quotient that overflows), which the handler settles.
QUERN_ALWAYS_INLINE bool IntegerOperation(uint8_t op, uint32_t a, uint32_t b, int32_t* result) {
    switch (op) {
    case OP_ADD: *result = (int32_t)(a + b); return true;
    case OP_SUBTRACT: *result = (int32_t)(a - b); return true;
    case OP_MULTIPLY: *result = (int32_t)(a * b); return true;
    case OP_DIVIDE:
    case OP_MODULO:
        if (b + 1u <= 1u)
            return false;
        *result = op == OP_DIVIDE ? (int32_t)a / (int32_t)b : (int32_t)a % (int32_t)b;
        return true;
    case OP_BW_AND: *result = (int32_t)(a & b); return true;
    case OP_BW_OR: *result = (int32_t)(a | b); return true;
    case OP_BW_XOR: *result = (int32_t)(a ^ b); return true;
    case OP_BITSHIFT_LEFT: *result = (int32_t)(a << (b & 31)); return true;
    default: *result = (int32_t)a >> (b & 31); return true;
    }
}

// An arithmetic operator on decimals; false for a division by 0.0 or NaN,
// which the handler reports.
QUERN_ALWAYS_INLINE bool DecimalOperation(uint8_t op, float x, float y, float* result) {
    switch (op) {
    case OP_ADD: *result = x + y; return true;
    case OP_SUBTRACT: *result = x - y; return true;
    case OP_MULTIPLY: *result = x * y; return true;
    case OP_DIVIDE:
        if (y == 0.0f || std::isnan(y))
            return false;
        *result = x / y;
        return true;
    default: *result = fmodf(x, y); return true;
    }
}

// A comparison of two integers or two decimals, exact (the loose decimal
// equality of `==` is the loop's own).
template <typename T>
QUERN_ALWAYS_INLINE bool CompareWith(uint8_t op, T a, T b) {
    switch (op) {
    case OP_LESS: return a < b;
    case OP_LESS_EQUAL: return a <= b;
    case OP_GREATER: return a > b;
    case OP_GREATER_EQUAL: return a >= b;
    case OP_EQUAL: return a == b;
    default: return a != b;
    }
}

#endif
