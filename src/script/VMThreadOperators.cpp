// The two-operand operators of the script language on the value stack.
// Integers are 32-bit and wrap (computed in uint32_t); decimals are floats.
// A non-number operand reports a type error and is replaced by the
// operator's stand-in value, so every operator yields a result.
#include "Prelude.h"

#include <cstdio>
#include <cstring>

#include "core/StringUtils.h"
#include "script/Operators.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

namespace {

enum Operation {
    OPERATION_ADD,
    OPERATION_SUBTRACT,
    OPERATION_MULTIPLY,
    OPERATION_DIVIDE,
    OPERATION_MODULO,
    OPERATION_SHIFT_LEFT,
    OPERATION_SHIFT_RIGHT,
    OPERATION_AND,
    OPERATION_XOR,
    OPERATION_OR,
    OPERATION_LESS,
    OPERATION_GREATER,
    OPERATION_LESS_EQUAL,
    OPERATION_GREATER_EQUAL,
};

const char* const OperationWords[] = {
    "\"plus\"",          "\"minus\"",       "\"multiply\"",   "\"division\"",          "\"modulo\"",
    "\"bitwise left\"",  "\"bitwise right\"", "\"bitwise and\"", "\"xor\"",            "\"bitwise or\"",
    "\"less than\"",     "\"greater than\"", "\"less than or equal\"", "\"greater than or equal\"",
};

float ToDecimal(VMValue value) {
    return AsDecimal(ScriptManager::CastValueAsDecimal(value));
}

// The opcode of each operation, for the shared operator rules.
const uint8_t OperationOpcodes[] = {
    OP_ADD,    OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE,     OP_MODULO,         OP_BITSHIFT_LEFT, OP_BITSHIFT_RIGHT,
    OP_BW_AND, OP_BW_XOR,   OP_BW_OR,    OP_LESS,       OP_GREATER,        OP_LESS_EQUAL,    OP_GREATER_EQUAL,
};

int32_t ShiftOrBitwise(int op, int32_t a, int32_t b) {
    // Shifts and bitwise operators take every operand.
    int32_t result = 0;
    IntegerOperation(OperationOpcodes[op], (uint32_t)a, (uint32_t)b, &result);
    return result;
}

}  // namespace

bool VMThread::CheckNumberOperands(const char* word, VMValue* left, VMValue* right, VMValue replacement) {
    bool good = true;
    if (!IsNumber(*left)) {
        ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.", word,
                          GetValueTypeString(*left));
        *left = replacement;
        good = false;
    }
    if (!IsNumber(*right)) {
        ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.", word,
                          GetValueTypeString(*right));
        *right = replacement;
        good = false;
    }
    return good;
}

// + - * / %
VMValue VMThread::ArithmeticOperation(int op) {
    // Right is on top, so it is popped first: for "a - b" the stack holds a below b.
    VMValue right = Pop();
    VMValue left = Pop();
    bool division = op == OPERATION_DIVIDE || op == OPERATION_MODULO;
    // The replacement is a decimal, so any non-number operand sends the operation down the float
    // path. With "x" / 4 the left side becomes 1.0, and with "x" + 4 it becomes 0.0.
    CheckNumberOperands(OperationWords[op], &left, &right, DecimalVal(division ? 1.0f : 0.0f));

    // One decimal operand is enough to compute in floats: 3 + 0.5 converts 3 to 3.0 first.
    if (IsDecimalLike(left) || IsDecimalLike(right)) {
        float a = ToDecimal(left);
        float b = ToDecimal(right);
        float result;
        // A false return is reported as a decimal division by zero, and the answer is 0.0.
        if (!DecimalOperation(OperationOpcodes[op], a, b, &result)) {
            ThrowRuntimeError(false, "Cannot divide decimal by zero.");
            return DecimalVal(0.0f);
        }
        return DecimalVal(result);
    }

    int32_t a = AsIntegerLike(left);
    int32_t b = AsIntegerLike(right);
    int32_t result;
    // The operands go in as uint32_t so results wrap: 2147483647 + 1 gives -2147483648.
    if (IntegerOperation(OperationOpcodes[op], (uint32_t)a, (uint32_t)b, &result))
        return IntegerVal(result);
    // Division and remainder by 0 or -1: zero divisors are reported, and
    // the one overflowing quotient (-2147483648 / -1) wraps instead of
    // trapping.
    if (b == 0) {
        ThrowRuntimeError(false, "Cannot divide integer by zero.");
        return IntegerVal(0);
    }
    // For a divisor of -1 the quotient is the wrapped negation of a, so 5 / -1 gives -5 and
    // -2147483648 / -1 gives -2147483648. A remainder by -1 is 0.
    return IntegerVal(op == OPERATION_DIVIDE ? (int32_t)(0u - (uint32_t)a) : 0);
}

// << >> & ^ |
VMValue VMThread::ShiftBitwiseOperation(int op) {
    VMValue right = Pop();
    VMValue left = Pop();
    // Non-numbers become integer 0, so "x" | 6 yields 6 after the error.
    CheckNumberOperands(OperationWords[op], &left, &right, IntegerVal(0));
    // With a decimal operand, both sides are turned into integers, the bits are combined, and the
    // result comes back as a decimal: 6.0 & 3 gives 2.0.
    if (IsDecimalLike(left) || IsDecimalLike(right)) {
        int32_t a = ScriptManager::DecimalToInteger(ToDecimal(left));
        int32_t b = ScriptManager::DecimalToInteger(ToDecimal(right));
        return DecimalVal((float)ShiftOrBitwise(op, a, b));
    }
    return IntegerVal(ShiftOrBitwise(op, AsIntegerLike(left), AsIntegerLike(right)));
}

// < > <= >=
VMValue VMThread::ComparisonOperation(int op) {
    VMValue right = Pop();
    VMValue left = Pop();
    // Non-numbers compare as integer 0, so "x" < 1 is true after the error.
    CheckNumberOperands(OperationWords[op], &left, &right, IntegerVal(0));
    bool result;
    // Mixed operands compare as floats, so 2 < 2.5 is true.
    if (IsDecimalLike(left) || IsDecimalLike(right))
        result = CompareWith(OperationOpcodes[op], ToDecimal(left), ToDecimal(right));
    else
        result = CompareWith(OperationOpcodes[op], AsIntegerLike(left), AsIntegerLike(right));
    // Comparisons answer integer 1 or 0, the language's true and false.
    return IntegerVal(result ? 1 : 0);
}

namespace {

// The printed text of a string, integer, decimal or null, as the value
// printer writes it, without making a string object; false for any other
// value.
bool PlainText(VMValue value, char* buffer, size_t size, const char** text, uint32_t* length) {
    int written;
    switch (value.Type) {
    case VAL_OBJECT:
        // An object other than a string has no plain text here, and the caller falls back to the
        // slow path.
        if (!IsString(value))
            return false;
        *text = AsString(value)->Chars;
        *length = AsString(value)->Length;
        return true;
    case VAL_INTEGER:
        // FormatInteger takes no size, so the buffer must hold at least IntegerTextMax bytes
        // before it is called.
        if (size < StringUtils::IntegerTextMax)
            return false;
        written = StringUtils::FormatInteger(buffer, value.as.Integer);
        break;
    case VAL_DECIMAL:
        // %f prints six decimals: 1.5 becomes "1.500000", 8 characters.
        written = snprintf(buffer, size, "%f", (double)value.as.Decimal);
        break;
    case VAL_NULL:
        written = snprintf(buffer, size, "null");
        break;
    default:
        return false;
    }
    // snprintf returns the length it wanted, so a count at or above size means the text was cut. A
    // cut or failed print returns false instead of a partial text.
    if (written < 0 || (size_t)written >= size)
        return false;
    *text = buffer;
    *length = (uint32_t)written;
    return true;
}

}  // namespace

// Builds left + right as one new string only when both sides have plain text. On any false return
// nothing has been allocated and the stack is untouched, so the caller can still take the locked
// path.
bool VMThread::JoinPlainValues(VMValue left, VMValue right, VMValue* result) {
    // Each side has its own buffer because the left text must stay intact while the right one is
    // printed.
    char leftBuffer[64], rightBuffer[64];
    const char *leftText, *rightText;
    uint32_t leftLength, rightLength;
    if (!PlainText(left, leftBuffer, sizeof(leftBuffer), &leftText, &leftLength) ||
        !PlainText(right, rightBuffer, sizeof(rightBuffer), &rightText, &rightLength))
        return false;
    // The lengths are summed in 64 bits so two large 32-bit lengths cannot wrap past the check. An
    // over-long result is left to the slow path, which reports it.
    if ((uint64_t)leftLength + rightLength > STRING_LENGTH_MAX)
        return false;
    ObjString* joined = AllocString(leftLength + rightLength);
    memcpy(joined->Chars, leftText, leftLength);
    memcpy(joined->Chars + leftLength, rightText, rightLength);
    *result = ObjectVal(joined);
    return true;
}

// Reports the length error and returns false for anything past STRING_LENGTH_MAX. Passing
// UINT64_MAX always forces the report when a length is already known to be too long.
bool VMThread::CheckStringLength(uint64_t length) {
    if (length <= STRING_LENGTH_MAX)
        return true;
    ThrowRuntimeError(false, STRING_LENGTH_MESSAGE, (int)STRING_LENGTH_MAX);
    return false;
}

VMValue VMThread::Values_Plus() {
    // Concatenation applies when either of the two top values is a string, so 1 + "a" joins too.
    if (StackSize() >= 2 && (IsString(Peek(0)) || IsString(Peek(1)))) {
        VMValue joined;
        // The fast join takes no lock, so it is tried only while ScriptManager::ThreadCount is 1.
        // Peek(1) is the left operand.
        if (ScriptManager::ThreadCount == 1 && JoinPlainValues(Peek(1), Peek(0), &joined)) {
            // The operands stay on the stack until the result exists and are popped only then.
            Pop(2);
            return joined;
        }
        ScriptManager::Lock();
        VMValue left = ScriptManager::CastValueAsString(Peek(1), false);
        // Past the limit already: the other side need not be printed at all.
        VMValue right = IsNull(left) ? NullVal() : ScriptManager::CastValueAsString(Peek(0), false);
        // A value whose printed form passes the limit converts to null.
        uint64_t length = IsString(left) && IsString(right)
                              ? (uint64_t)AsString(left)->Length + AsString(right)->Length
                              : UINT64_MAX;
        // Strings of 3 and 5 characters give length 8, which passes. A side that converted to null
        // gives UINT64_MAX, a reported error and a null result.
        VMValue result = CheckStringLength(length) ? ScriptManager::Concatenate(left, right) : NullVal();
        Pop(2);
        ScriptManager::Unlock();
        return result;
    }
    // Neither operand is a string, or fewer than two values are on the stack: ordinary numeric
    // addition.
    return ArithmeticOperation(OPERATION_ADD);
}

// Each remaining operator forwards to the shared helper for its kind with its own Operation value.
VMValue VMThread::Values_Minus() { return ArithmeticOperation(OPERATION_SUBTRACT); }
VMValue VMThread::Values_Multiply() { return ArithmeticOperation(OPERATION_MULTIPLY); }
VMValue VMThread::Values_Division() { return ArithmeticOperation(OPERATION_DIVIDE); }
VMValue VMThread::Values_Modulo() { return ArithmeticOperation(OPERATION_MODULO); }
VMValue VMThread::Values_BitwiseLeft() { return ShiftBitwiseOperation(OPERATION_SHIFT_LEFT); }
VMValue VMThread::Values_BitwiseRight() { return ShiftBitwiseOperation(OPERATION_SHIFT_RIGHT); }
VMValue VMThread::Values_BitwiseAnd() { return ShiftBitwiseOperation(OPERATION_AND); }
VMValue VMThread::Values_BitwiseXor() { return ShiftBitwiseOperation(OPERATION_XOR); }
VMValue VMThread::Values_BitwiseOr() { return ShiftBitwiseOperation(OPERATION_OR); }
VMValue VMThread::Values_LessThan() { return ComparisonOperation(OPERATION_LESS); }
VMValue VMThread::Values_GreaterThan() { return ComparisonOperation(OPERATION_GREATER); }
VMValue VMThread::Values_LessThanOrEqual() { return ComparisonOperation(OPERATION_LESS_EQUAL); }
VMValue VMThread::Values_GreaterThanOrEqual() { return ComparisonOperation(OPERATION_GREATER_EQUAL); }
