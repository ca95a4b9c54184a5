// The two-operand operators, run as instructions, against a model written
// independently: 64-bit integer arithmetic cut to 32 bits, single-precision
// floats, and the stand-in values after a non-number operand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

// Adds nothing to ScriptTest; it only gives the tests in this file their own suite name.
class OperatorsTest : public ScriptTest {};

// The result the model predicts for one operator application, and in Errors the number of "ERROR:
// " log lines the run is expected to write.
struct Expectation {
    VMValue Result;
    int Errors;
};

// Keeps the low 32 bits of a 64-bit result and reads them as signed, so overflow wraps the way
// 32-bit two's complement does; for example INT32_MAX + 1 = 2147483648 comes back as -2147483648.
int32_t Cut(int64_t value) {
    return (int32_t)(uint32_t)(uint64_t)value;
}

// Converts a float for the bitwise operators. NaN and anything outside the int32 range give
// INT32_MIN, and other values round toward zero, so -2.7 gives -2 and 3.0e9 gives INT32_MIN.
int32_t Truncate(float value) {
    if (std::isnan(value) || value >= 2147483648.0 || value < -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return (int32_t)std::trunc((double)value);
}

bool IsNumberValue(VMValue value) {
    return value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL;
}

// Widens an integer to float when the other side is decimal; large integers lose precision here,
// as INT32_MAX becomes 2147483648.0f.
float AsFloat(VMValue value) {
    return value.Type == VAL_DECIMAL ? value.as.Decimal : (float)value.as.Integer;
}

// Predicts one binary operation. Each non-number operand is replaced and counts one error, so null
// + null gives 0.0 with two errors. After that, a decimal on either side sends the whole operation
// down the decimal path.
Expectation Model(OpCode op, VMValue left, VMValue right) {
    int errors = 0;
    bool divisionLike = op == OP_DIVIDE || op == OP_MODULO;
    bool arithmetic = op == OP_ADD || op == OP_SUBTRACT || op == OP_MULTIPLY || divisionLike;
    VMValue stand = arithmetic ? DecimalVal(divisionLike ? 1.0f : 0.0f) : IntegerVal(0);
    if (!IsNumberValue(left)) {
        left = stand;
        errors++;
    }
    if (!IsNumberValue(right)) {
        right = stand;
        errors++;
    }
    bool decimal = left.Type == VAL_DECIMAL || right.Type == VAL_DECIMAL;

    if (decimal) {
        float a = AsFloat(left), b = AsFloat(right);
        switch (op) {
        case OP_ADD: return {DecimalVal(a + b), errors};
        case OP_SUBTRACT: return {DecimalVal(a - b), errors};
        case OP_MULTIPLY: return {DecimalVal(a * b), errors};
        case OP_DIVIDE:
            // Dividing by decimal zero or by NaN gives 0.0 and one extra error. -0.0 compares
            // equal to 0.0f, so it takes this branch too. Modulo has no such check, so fmod by
            // zero yields NaN with no error.
            if (b == 0.0f || std::isnan(b))
                return {DecimalVal(0.0f), errors + 1};
            return {DecimalVal(a / b), errors};
        case OP_MODULO: return {DecimalVal(std::fmod(a, b)), errors};
        case OP_LESS: return {IntegerVal(a < b), errors};
        case OP_GREATER: return {IntegerVal(a > b), errors};
        case OP_LESS_EQUAL: return {IntegerVal(a <= b), errors};
        case OP_GREATER_EQUAL: return {IntegerVal(a >= b), errors};
        default: break;
        }
        // Bitwise operators on decimals truncate both sides, compute in 64 bits, cut to 32 bits
        // and return a decimal again; 5.7 & 2.5 becomes 5 & 2 = 0, giving 0.0.
        int64_t x = Truncate(a), y = Truncate(b);
        switch (op) {
        // Only the low five bits of the count are used, so a shift by 33 acts as a shift by 1. The
        // left side is shifted in unsigned form so that a negative value can still be shifted.
        case OP_BITSHIFT_LEFT: return {DecimalVal((float)Cut((int64_t)((uint64_t)x << (y & 31)))), errors};
        case OP_BITSHIFT_RIGHT: return {DecimalVal((float)Cut(x >> (y & 31))), errors};
        case OP_BW_AND: return {DecimalVal((float)Cut(x & y)), errors};
        case OP_BW_OR: return {DecimalVal((float)Cut(x | y)), errors};
        // Given the operator list in the test, only OP_BW_XOR reaches this default.
        default: return {DecimalVal((float)Cut(x ^ y)), errors};
        }
    }

    // On the integer path both sides are widened to 64 bits, so sums and products are exact before
    // Cut wraps them; INT32_MIN * -1 is 2147483648 and wraps back to INT32_MIN.
    int64_t a = left.as.Integer, b = right.as.Integer;
    switch (op) {
    case OP_ADD: return {IntegerVal(Cut(a + b)), errors};
    case OP_SUBTRACT: return {IntegerVal(Cut(a - b)), errors};
    case OP_MULTIPLY: return {IntegerVal(Cut(a * b)), errors};
    // Integer division or modulo by zero gives 0 and one extra error. INT32_MIN / -1 is exact in
    // 64 bits and Cut wraps it to INT32_MIN.
    case OP_DIVIDE: return b == 0 ? Expectation{IntegerVal(0), errors + 1} : Expectation{IntegerVal(Cut(a / b)), errors};
    case OP_MODULO: return b == 0 ? Expectation{IntegerVal(0), errors + 1} : Expectation{IntegerVal(Cut(a % b)), errors};
    case OP_BITSHIFT_LEFT: return {IntegerVal(Cut((int64_t)((uint64_t)a << (b & 31)))), errors};
    // The right shift keeps the sign of the left side, so -8 >> 1 gives -4.
    case OP_BITSHIFT_RIGHT: return {IntegerVal(Cut(a >> (b & 31))), errors};
    case OP_BW_AND: return {IntegerVal(Cut(a & b)), errors};
    case OP_BW_OR: return {IntegerVal(Cut(a | b)), errors};
    case OP_BW_XOR: return {IntegerVal(Cut(a ^ b)), errors};
    case OP_LESS: return {IntegerVal(a < b), errors};
    case OP_GREATER: return {IntegerVal(a > b), errors};
    case OP_LESS_EQUAL: return {IntegerVal(a <= b), errors};
    // OP_GREATER_EQUAL, the last operator in the test list, is the only one that reaches this
    // default.
    default: return {IntegerVal(a >= b), errors};
    }
}

bool SameValue(VMValue a, VMValue b) {
    if (a.Type != b.Type)
        return false;
    if (a.Type == VAL_INTEGER)
        return a.as.Integer == b.as.Integer;
    if (a.Type == VAL_DECIMAL)
        return (std::isnan(a.as.Decimal) && std::isnan(b.as.Decimal)) ||
               memcmp(&a.as.Decimal, &b.as.Decimal, 4) == 0;
    return a.Type == VAL_NULL;
}

// Runs each operator on each ordered pair of the 19 operands, 14 × 19 × 19 = 5054 small programs.
// Each program pushes two constants, applies the operator and returns. Both the value and the
// number of error lines must agree with Model.
TEST_F(OperatorsTest, EveryBinaryOperatorMatchesTheModel) {
    const OpCode ops[] = {OP_ADD,       OP_SUBTRACT,       OP_MULTIPLY,       OP_DIVIDE, OP_MODULO,
                          OP_BITSHIFT_LEFT, OP_BITSHIFT_RIGHT, OP_BW_AND,       OP_BW_OR,  OP_BW_XOR,
                          OP_LESS,      OP_GREATER,        OP_LESS_EQUAL,     OP_GREATER_EQUAL};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The operands cover both signed zeros, the int32 extremes, 33 for shift masking, NaN, 3.0e9
    // beyond the int32 range, and null as the non-number.
    const VMValue operands[] = {
        IntegerVal(0),       IntegerVal(1),           IntegerVal(-1),          IntegerVal(7),
        IntegerVal(-7),      IntegerVal(2),           IntegerVal(33),          IntegerVal(-8),
        IntegerVal(INT32_MAX), IntegerVal(INT32_MIN), DecimalVal(2.5f),        DecimalVal(-2.7f),
        DecimalVal(5.7f),    DecimalVal(0.0f),        DecimalVal(-0.0f),       DecimalVal(nan),
        DecimalVal(3.0e9f),  DecimalVal(1.0e-3f),     NullVal(),
    };
    // Discards earlier log text, so each NewLog call in the loop holds only the lines of one run.
    NewLog();
    for (OpCode op : ops) {
        for (VMValue left : operands) {
            for (VMValue right : operands) {
                Assembler code;
                code.Constant(left).Constant(right).Op(op).Return();
                VMValue result = Run(code.Finish());
                Expectation expected = Model(op, left, right);
                int errors = Count(NewLog(), "ERROR: ");
                SCOPED_TRACE(std::string(opcodeNames[op]) + " " + PrintedValue(left) + " " + PrintedValue(right));
                EXPECT_TRUE(SameValue(result, expected.Result))
                    << PrintedValue(result) << " instead of " << PrintedValue(expected.Result);
                EXPECT_EQ(errors, expected.Errors);
            }
        }
    }
}

// Checks only that the message appears somewhere in the log of its run. Divide and modulo by
// integer zero share one wording, while decimal division by zero has its own.
TEST_F(OperatorsTest, MessagesNameTheOperatorAndTheType) {
    struct Case {
        OpCode Op;
        VMValue Left, Right;
        const char* Message;
    } cases[] = {
        {OP_ADD, NullVal(), IntegerVal(1), "Cannot perform \"plus\" operation on non-number value of type Null."},
        {OP_MULTIPLY, ObjectVal(NewArray()), IntegerVal(2),
         "Cannot perform \"multiply\" operation on non-number value of type Array."},
        {OP_BW_XOR, IntegerVal(1), NullVal(), "Cannot perform \"xor\" operation on non-number value of type Null."},
        {OP_GREATER_EQUAL, NullVal(), IntegerVal(1),
         "Cannot perform \"greater than or equal\" operation on non-number value of type Null."},
        {OP_DIVIDE, IntegerVal(1), IntegerVal(0), "Cannot divide integer by zero."},
        {OP_MODULO, IntegerVal(1), IntegerVal(0), "Cannot divide integer by zero."},
        {OP_DIVIDE, DecimalVal(1.0f), IntegerVal(0), "Cannot divide decimal by zero."},
    };
    NewLog();
    for (const Case& c : cases) {
        Assembler code;
        code.Constant(c.Left).Constant(c.Right).Op(c.Op).Return();
        Run(code.Finish());
        EXPECT_NE(NewLog().find(c.Message), std::string::npos) << c.Message;
    }
}

// When a string is on either side, addition joins the printed forms: 1.5 prints with six decimals,
// null as null, and an array as a bracketed list with its strings quoted. The joined string must
// have its Hash field left at 0.
TEST_F(OperatorsTest, AdditionJoinsStringsInPrintedForm) {
    ObjArray* array = NewArray();
    array->Values->push_back(IntegerVal(1));
    array->Values->push_back(ObjectVal(CopyString("s")));
    struct Case {
        VMValue Left, Right;
        const char* Text;
    } cases[] = {
        {ObjectVal(CopyString("a")), IntegerVal(1), "a1"},
        {ObjectVal(CopyString("x")), IntegerVal(10), "x10"},
        {DecimalVal(1.5f), ObjectVal(CopyString("x")), "1.500000x"},
        {NullVal(), ObjectVal(CopyString("x")), "nullx"},
        {ObjectVal(array), ObjectVal(CopyString("!")), "[1,\"s\"]!"},
    };
    for (const Case& c : cases) {
        Assembler code;
        code.Constant(c.Left).Constant(c.Right).Op(OP_ADD).Return();
        VMValue result = Run(code.Finish());
        ASSERT_TRUE(IsString(result));
        EXPECT_STREQ(AsCString(result), c.Text);
        EXPECT_EQ(AsString(result)->Hash, 0u);
    }
}

struct UnaryCase {
    OpCode Op;
    VMValue Operand;
    VMValue Result;
    int Errors;
};

// Negating INT32_MIN and incrementing INT32_MAX both wrap. Bitwise not on 5.7 truncates it to 5
// and gives -6.0, still a decimal. Logical not on a decimal also returns a decimal, and NaN counts
// as false. A non-number in the arithmetic and bitwise cases acts as 0 with one error, but logical
// not accepts null and arrays without error.
TEST_F(OperatorsTest, UnaryOperators) {
    ObjArray* array = NewArray();
    const UnaryCase cases[] = {
        {OP_NEGATE, IntegerVal(5), IntegerVal(-5), 0},
        {OP_NEGATE, IntegerVal(INT32_MIN), IntegerVal(INT32_MIN), 0},
        {OP_NEGATE, DecimalVal(0.0f), DecimalVal(-0.0f), 0},
        {OP_NEGATE, NullVal(), IntegerVal(0), 1},
        {OP_INCREMENT, IntegerVal(INT32_MAX), IntegerVal(INT32_MIN), 0},
        {OP_INCREMENT, DecimalVal(1.5f), DecimalVal(2.5f), 0},
        {OP_INCREMENT, NullVal(), IntegerVal(1), 1},
        {OP_DECREMENT, IntegerVal(0), IntegerVal(-1), 0},
        {OP_DECREMENT, ObjectVal(array), IntegerVal(-1), 1},
        {OP_BW_NOT, IntegerVal(0), IntegerVal(-1), 0},
        {OP_BW_NOT, DecimalVal(5.7f), DecimalVal(-6.0f), 0},
        {OP_BW_NOT, NullVal(), IntegerVal(-1), 1},
        {OP_LG_NOT, IntegerVal(0), IntegerVal(1), 0},
        {OP_LG_NOT, IntegerVal(3), IntegerVal(0), 0},
        {OP_LG_NOT, DecimalVal(0.0f), DecimalVal(1.0f), 0},
        {OP_LG_NOT, DecimalVal(std::numeric_limits<float>::quiet_NaN()), DecimalVal(1.0f), 0},
        {OP_LG_NOT, DecimalVal(2.0f), DecimalVal(0.0f), 0},
        {OP_LG_NOT, NullVal(), IntegerVal(1), 0},
        {OP_LG_NOT, ObjectVal(array), IntegerVal(0), 0},
    };
    NewLog();
    for (const UnaryCase& c : cases) {
        Assembler code;
        code.Constant(c.Operand).Op(c.Op).Return();
        VMValue result = Run(code.Finish());
        SCOPED_TRACE(std::string(opcodeNames[c.Op]) + " " + PrintedValue(c.Operand));
        EXPECT_TRUE(SameValue(result, c.Result)) << PrintedValue(result);
        EXPECT_EQ(Count(NewLog(), "ERROR: "), c.Errors);
    }
}

// A join whose length would pass the string limit is an error and gives
// null, before any byte is read or written; the sum of two lengths of 2^31
// must not wrap to an empty block.
TEST_F(OperatorsTest, JoinsPastTheStringLimitAreErrors) {
    // half and limit carry the claimed lengths 2^31 and STRING_LENGTH_MAX. Each case pairs one of
    // them with an operand whose printed form pushes the total past the limit.
    ClaimedLengthString half(0x80000000u), limit(STRING_LENGTH_MAX);
    VMValue array = ObjectVal(NewArray());
    struct Case {
        VMValue Left, Right;
    } cases[] = {
        {half.Value(), half.Value()},
        {limit.Value(), ObjectVal(CopyString("x"))},
        {IntegerVal(7), limit.Value()},
        {limit.Value(), array},
    };
    const std::string message = "Cannot make a string longer than " + std::to_string(STRING_LENGTH_MAX) + " bytes.";
    for (const Case& c : cases) {
        Assembler code;
        code.Constant(c.Left).Constant(c.Right).Op(OP_ADD).Return();
        // The log is reset inside the loop, so the count of exactly one covers a single run.
        NewLog();
        VMValue result = Run(code.Finish());
        EXPECT_TRUE(IsNull(result)) << PrintedValue(result);
        EXPECT_EQ(Count(NewLog(), message), 1);
    }
}

// 1 equals 1.0 across types. The string "1" does not equal the integer 1. Two separately made
// strings with the same text are equal. OP_ENUM_NEXT adds the step, keeps a decimal as a decimal,
// and gives null for a string.
TEST_F(OperatorsTest, LogicalEqualityTypeOfAndEnumStep) {
    VMValue text = ObjectVal(CopyString("1"));
    struct Case {
        OpCode Op;
        VMValue Left, Right, Result;
    } cases[] = {
        {OP_LG_AND, IntegerVal(2), IntegerVal(3), IntegerVal(1)},
        {OP_LG_AND, IntegerVal(2), IntegerVal(0), IntegerVal(0)},
        {OP_LG_OR, IntegerVal(0), IntegerVal(3), IntegerVal(1)},
        {OP_LG_OR, DecimalVal(1.0f), IntegerVal(3), IntegerVal(0)},
        {OP_LG_OR, NullVal(), IntegerVal(3), IntegerVal(1)},
        {OP_EQUAL, IntegerVal(1), DecimalVal(1.0f), IntegerVal(1)},
        {OP_EQUAL, text, IntegerVal(1), IntegerVal(0)},
        {OP_EQUAL, text, ObjectVal(CopyString("1")), IntegerVal(1)},
        {OP_EQUAL, NullVal(), IntegerVal(0), IntegerVal(0)},
        {OP_EQUAL_NOT, NullVal(), IntegerVal(0), IntegerVal(1)},
        {OP_ENUM_NEXT, IntegerVal(4), IntegerVal(1), IntegerVal(5)},
        {OP_ENUM_NEXT, DecimalVal(1.5f), IntegerVal(1), DecimalVal(2.5f)},
        {OP_ENUM_NEXT, text, IntegerVal(1), NullVal()},
    };
    for (const Case& c : cases) {
        Assembler code;
        code.Constant(c.Left).Constant(c.Right).Op(c.Op).Return();
        VMValue result = Run(code.Finish());
        SCOPED_TRACE(std::string(opcodeNames[c.Op]) + " " + PrintedValue(c.Left) + " " + PrintedValue(c.Right));
        EXPECT_TRUE(SameValue(result, c.Result)) << PrintedValue(result);
    }

    // OP_TYPEOF reports a function object as "event".
    struct TypeCase {
        VMValue Value;
        const char* Word;
    } types[] = {
        {NullVal(), "null"}, {IntegerVal(1), "integer"}, {DecimalVal(3.0f), "decimal"},
        {ObjectVal(NewFunction()), "event"}, {text, "string"}, {ObjectVal(NewArray()), "array"},
        {ObjectVal(NewEnum(1)), "enum"}, {ObjectVal(NewMap()), "map"},
    };
    for (const TypeCase& c : types) {
        Assembler code;
        code.Constant(c.Value).Op(OP_TYPEOF).Return();
        VMValue result = Run(code.Finish());
        ASSERT_TRUE(IsString(result));
        EXPECT_STREQ(AsCString(result), c.Word);
    }
}

}  // namespace
