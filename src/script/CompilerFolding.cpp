// Constant folding on the code just emitted: a unary or binary operator
// whose operands are constant instructions is replaced by one constant
// instruction holding the result. Every fold computes exactly what the
// interpreter's operator would at run time; whatever the interpreter would
// report as an error (a zero divisor, a non-number operand) is left to run
// time.
#include "Prelude.h"

#include <algorithm>
#include <cmath>

#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/ScriptManager.h"

namespace {

// Turns a wrapped unsigned result back into int32. The arithmetic is done unsigned so that
// overflow wraps instead of being undefined; for example, 2147483647 + 1 gives -2147483648.
int32_t Wrap(uint32_t value) {
    return (int32_t)value;
}

// Reads any number as a float through the interpreter's cast, so an integer operand can take part
// in decimal arithmetic.
float AsFloat(VMValue value) {
    return AsDecimal(ScriptManager::CastValueAsDecimal(value));
}

// Returns false when the operand cannot be folded, which leaves the instruction for run time; -
// and ~ fold only integers and decimals.
bool FoldUnary(uint8_t op, VMValue operand, VMValue* result) {
    bool integer = IsInteger(operand), decimal = IsDecimal(operand);
    switch (op) {
    case OP_NEGATE:
        // Negating through unsigned keeps -(-2147483648) at -2147483648.
        if (integer)
            *result = IntegerVal(Wrap(0u - (uint32_t)AsInteger(operand)));
        else if (decimal)
            *result = DecimalVal(-AsDecimal(operand));
        return integer || decimal;
    case OP_BW_NOT:
        if (integer)
            *result = IntegerVal(~AsInteger(operand));
        else if (decimal)
            *result = DecimalVal((float)~ScriptManager::DecimalToInteger(AsDecimal(operand)));
        return integer || decimal;
    case OP_LG_NOT:
        // A decimal operand gives a decimal, as the interpreter's `!` does.
        if (decimal) {
            float f = AsDecimal(operand);
            *result = DecimalVal(f == 0.0f || std::isnan(f) ? 1.0f : 0.0f);
        }
        else if (integer) {
            *result = IntegerVal(AsInteger(operand) == 0 ? 1 : 0);
        }
        else {
            *result = IntegerVal(IsNull(operand) ? 1 : 0);
        }
        // Any other constant gives 1 only when it is null, so ! folds every constant operand.
        return true;
    default:
        return false;
    }
}

// Division refuses a zero or NaN divisor, and the default case, modulo, refuses a zero divisor, so
// those cases reach the interpreter.
bool FoldDecimalArithmetic(uint8_t op, float a, float b, VMValue* result) {
    switch (op) {
    case OP_ADD: *result = DecimalVal(a + b); return true;
    case OP_SUBTRACT: *result = DecimalVal(a - b); return true;
    case OP_MULTIPLY: *result = DecimalVal(a * b); return true;
    case OP_DIVIDE:
        if (b == 0.0f || std::isnan(b))
            return false;
        *result = DecimalVal(a / b);
        return true;
    default:
        if (b == 0.0f)
            return false;
        *result = DecimalVal(fmodf(a, b));
        return true;
    }
}

// Add, subtract and multiply wrap through unsigned. Divide and modulo refuse a zero divisor, and x
// % -1 is set straight to 0, since the C++ operator would overflow for -2147483648.
bool FoldIntegerArithmetic(uint8_t op, int32_t a, int32_t b, VMValue* result) {
    switch (op) {
    case OP_ADD: *result = IntegerVal(Wrap((uint32_t)a + (uint32_t)b)); return true;
    case OP_SUBTRACT: *result = IntegerVal(Wrap((uint32_t)a - (uint32_t)b)); return true;
    case OP_MULTIPLY: *result = IntegerVal(Wrap((uint32_t)a * (uint32_t)b)); return true;
    default:
        break;
    }
    if (b == 0)
        return false;
    // -2147483648 / -1 wraps, as in the interpreter.
    if (b == -1)
        *result = IntegerVal(op == OP_DIVIDE ? Wrap(0u - (uint32_t)a) : 0);
    else
        *result = IntegerVal(op == OP_DIVIDE ? a / b : a % b);
    return true;
}

// Shift counts keep only their low five bits, so 1 << 33 gives 2. The left shift is done unsigned,
// so bits pushed past the top are dropped. The default case is OP_BW_OR.
int32_t ShiftOrBitwise(uint8_t op, int32_t a, int32_t b) {
    switch (op) {
    case OP_BITSHIFT_LEFT: return Wrap((uint32_t)a << ((uint32_t)b & 31));
    case OP_BITSHIFT_RIGHT: return a >> ((uint32_t)b & 31);
    case OP_BW_AND: return a & b;
    case OP_BW_XOR: return a ^ b;
    default: return a | b;
    }
}

// The default case is OP_GREATER_EQUAL; FoldNumbers passes only the four comparison opcodes.
template <typename T>
bool Compare(uint8_t op, T a, T b) {
    switch (op) {
    case OP_LESS: return a < b;
    case OP_LESS_EQUAL: return a <= b;
    case OP_GREATER: return a > b;
    default: return a >= b;
    }
}

bool FoldNumbers(uint8_t op, VMValue left, VMValue right, VMValue* result) {
    // One decimal operand makes the whole fold decimal, so 1 + 2.5 gives 3.5.
    bool decimal = IsDecimal(left) || IsDecimal(right);
    switch (op) {
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_MULTIPLY:
    case OP_DIVIDE:
    case OP_MODULO:
        if (decimal)
            return FoldDecimalArithmetic(op, AsFloat(left), AsFloat(right), result);
        return FoldIntegerArithmetic(op, AsInteger(left), AsInteger(right), result);
    case OP_BITSHIFT_LEFT:
    case OP_BITSHIFT_RIGHT:
    case OP_BW_AND:
    case OP_BW_OR:
    case OP_BW_XOR:
        // Bitwise operators on decimals work on the integer conversions of both operands and give
        // a decimal back.
        if (decimal) {
            int32_t a = ScriptManager::DecimalToInteger(AsFloat(left));
            int32_t b = ScriptManager::DecimalToInteger(AsFloat(right));
            *result = DecimalVal((float)ShiftOrBitwise(op, a, b));
        }
        else {
            *result = IntegerVal(ShiftOrBitwise(op, AsInteger(left), AsInteger(right)));
        }
        return true;
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER:
    case OP_GREATER_EQUAL: {
        // Comparisons always give integer 1 or 0, even when the operands are decimals.
        bool holds = decimal ? Compare(op, AsFloat(left), AsFloat(right))
                             : Compare(op, AsInteger(left), AsInteger(right));
        *result = IntegerVal(holds ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

bool FoldBinary(uint8_t op, VMValue left, VMValue right, VMValue* result) {
    if (op == OP_ADD && (IsString(left) || IsString(right))) {
        // A join past the string limit is left to the running script,
        // which reports it.
        *result = ScriptManager::Concatenate(ScriptManager::CastValueAsString(left),
                                             ScriptManager::CastValueAsString(right));
        return !IsNull(*result);
    }
    // Equality folds for any pair of constants, using ScriptManager::ValuesSortaEqual.
    if (op == OP_EQUAL || op == OP_EQUAL_NOT) {
        bool equal = ScriptManager::ValuesSortaEqual(left, right);
        *result = IntegerVal(equal == (op == OP_EQUAL) ? 1 : 0);
        return true;
    }
    // Every other operator needs two numbers; otherwise the instruction is kept.
    if (!IsNumber(left) || !IsNumber(right))
        return false;
    return FoldNumbers(op, left, right, result);
}

// Drops the operands' constant entries that this expression added: they
// sit at the end of the table, and no code refers to them any more.
void RemoveOperandConstants(Chunk* chunk, int constantCount, int left, int right) {
    // The indices are sorted high to low, so the later entry is popped first and the earlier one
    // is then at the end; a shared index is counted once. With constantCount 5 and a pool of 7,
    // operands 5 and 6 pop 6 and then 5. An index below constantCount, or one not at the end,
    // stays.
    int indices[2] = {left, right == left ? -1 : right};
    std::sort(indices, indices + 2, [](int a, int b) { return a > b; });
    for (int index : indices) {
        if (index >= constantCount && index == (int)chunk->Constants->size() - 1)
            chunk->Constants->pop_back();
    }
}

}  // namespace

// Folds only after GetUnary, and only when this expression's code is one constant instruction
// followed by exactly one opcode byte, so -5 folds but -x does not. On success the code is cut
// back to codeStart and the result is emitted in its place.
int Compiler::CheckPrefixOptimize(int codeStart, int constantCount, ParseFn prefix) {
    Chunk* chunk = CurrentChunk();
    if (prefix != &Compiler::GetUnary || codeStart >= chunk->Count)
        return constantCount;
    VMValue operand, result;
    int index;
    if (!GetEmittedConstant(chunk, codeStart, &operand, &index))
        return constantCount;
    int size = GetTotalOpcodeSize(chunk->Code + codeStart);
    if (codeStart + size + 1 != chunk->Count || !FoldUnary(chunk->Code[chunk->Count - 1], operand, &result))
        return constantCount;

    chunk->Count = codeStart;
    RemoveOperandConstants(chunk, constantCount, index, -1);
    EmitConstant(result);
    return constantCount;
}

// Needs a left constant, a right constant and one trailing operator byte, with nothing else in
// between. 2 * 3 folds, but x * 3 does not, because its left operand is not a constant.
int Compiler::CheckInfixOptimize(int codeStart, int constantCount, ParseFn infix) {
    Chunk* chunk = CurrentChunk();
    if (infix != &Compiler::GetBinary || codeStart >= chunk->Count)
        return constantCount;
    VMValue left, right, result;
    int leftIndex, rightIndex;
    if (!GetEmittedConstant(chunk, codeStart, &left, &leftIndex))
        return constantCount;
    int rightStart = codeStart + GetTotalOpcodeSize(chunk->Code + codeStart);
    if (rightStart >= chunk->Count || !GetEmittedConstant(chunk, rightStart, &right, &rightIndex))
        return constantCount;
    int end = rightStart + GetTotalOpcodeSize(chunk->Code + rightStart);
    if (end + 1 != chunk->Count || !FoldBinary(chunk->Code[end], left, right, &result))
        return constantCount;

    chunk->Count = codeStart;
    RemoveOperandConstants(chunk, constantCount, leftIndex, rightIndex);
    EmitConstant(result);
    return constantCount;
}
