// Expressions: the parse-rule table, the precedence-climbing parse loop, and
// the lowering of every expression form straight into instructions.
#include "Prelude.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Memory.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/ScriptManager.h"

// Shared by every Compiler. It stays null until MakeRules allocates it, and is then indexed by
// token type through GetRule.
ParseRule* Compiler::Rules = nullptr;

// ---- rule table -------------------------------------------------------------------------

namespace {

// Overwrites the three parsing fields of one entry; the entry must already have been constructed
// by MakeRules.
void SetRule(ParseRule* rules, int type, ParseFn prefix, ParseFn infix, Precedence precedence) {
    rules[type].Prefix = prefix;
    rules[type].Infix = infix;
    rules[type].Precedence = precedence;
}

// A token's text as a NUL-terminated copy, for the C conversions.
std::string TokenText(const Token& token) {
    return std::string(token.Start, (size_t)token.Length);
}

// Adds base-16 digits into a 64-bit sum and clamps to INT32_MAX as soon as the sum passes it: "ff"
// gives 15*16+15 = 255, while "80000000" gives 2147483647. Setting bit 0x20 folds the letter case,
// so 'F' and 'f' both give 15; empty input gives 0.
int32_t HexLiteral(const std::string& digits) {
    int64_t value = 0;
    for (char c : digits) {
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + digit;
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return (int32_t)value;
}

// Truncated toward zero; out of the 32-bit range (or not a number) the
// result is -2147483648.
int32_t DecimalLiteralAsInteger(double value) {
    // The range test is negated so that NaN, which fails both comparisons, also takes the
    // INT32_MIN path.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return (int32_t)value;
}

}  // namespace

// Allocates tracked, zeroed memory for the table only once. Every call resets all entries before
// filling them, so a second call rebuilds the same table. Tokens left unset have no prefix, no
// infix and PREC_NONE.
void Compiler::MakeRules() {
    if (!Rules)
        Rules = (ParseRule*)Memory::TrackedCalloc("Compiler::Rules", TOKEN_TYPE_COUNT, sizeof(ParseRule));
    for (int i = 0; i < TOKEN_TYPE_COUNT; i++)
        new (&Rules[i]) ParseRule{nullptr, nullptr, nullptr, PREC_NONE};

    ParseRule* r = Rules;
    SetRule(r, TOKEN_LEFT_BRACE, &Compiler::GetMap, nullptr, PREC_CALL);
    SetRule(r, TOKEN_DECREMENT, &Compiler::GetUnary, nullptr, PREC_CALL);
    SetRule(r, TOKEN_INCREMENT, &Compiler::GetUnary, nullptr, PREC_CALL);
    // `(` is a grouping in prefix position and a call after an operand; `[` is likewise an array
    // literal or an element access.
    SetRule(r, TOKEN_LEFT_PAREN, &Compiler::GetGrouping, &Compiler::GetCall, PREC_CALL);
    SetRule(r, TOKEN_LEFT_SQUARE_BRACE, &Compiler::GetArray, &Compiler::GetElement, PREC_CALL);
    SetRule(r, TOKEN_DOT, nullptr, &Compiler::GetDot, PREC_CALL);
    SetRule(r, TOKEN_LOGICAL_NOT, &Compiler::GetUnary, nullptr, PREC_UNARY);
    SetRule(r, TOKEN_BITWISE_NOT, &Compiler::GetUnary, nullptr, PREC_UNARY);
    SetRule(r, TOKEN_TYPEOF, &Compiler::GetUnary, nullptr, PREC_UNARY);
    SetRule(r, TOKEN_NEW, &Compiler::GetNew, nullptr, PREC_UNARY);
    SetRule(r, TOKEN_MULTIPLY, nullptr, &Compiler::GetBinary, PREC_FACTOR);
    SetRule(r, TOKEN_DIVISION, nullptr, &Compiler::GetBinary, PREC_FACTOR);
    SetRule(r, TOKEN_MODULO, nullptr, &Compiler::GetBinary, PREC_FACTOR);
    SetRule(r, TOKEN_PLUS, nullptr, &Compiler::GetBinary, PREC_TERM);
    // Only `(`, `[` and minus have both a prefix and an infix handler; for minus these are
    // negation and subtraction.
    SetRule(r, TOKEN_MINUS, &Compiler::GetUnary, &Compiler::GetBinary, PREC_TERM);
    SetRule(r, TOKEN_BITWISE_LEFT, nullptr, &Compiler::GetBinary, PREC_BITWISE_SHIFT);
    SetRule(r, TOKEN_BITWISE_RIGHT, nullptr, &Compiler::GetBinary, PREC_BITWISE_SHIFT);
    SetRule(r, TOKEN_LESS, nullptr, &Compiler::GetBinary, PREC_COMPARISON);
    SetRule(r, TOKEN_LESS_EQUAL, nullptr, &Compiler::GetBinary, PREC_COMPARISON);
    SetRule(r, TOKEN_GREATER, nullptr, &Compiler::GetBinary, PREC_COMPARISON);
    SetRule(r, TOKEN_GREATER_EQUAL, nullptr, &Compiler::GetBinary, PREC_COMPARISON);
    SetRule(r, TOKEN_EQUALS, nullptr, &Compiler::GetBinary, PREC_EQUALITY);
    SetRule(r, TOKEN_NOT_EQUALS, nullptr, &Compiler::GetBinary, PREC_EQUALITY);
    // `has` sits at equality level and takes a bare property name, not an expression, on its
    // right.
    SetRule(r, TOKEN_HAS, nullptr, &Compiler::GetHas, PREC_EQUALITY);
    SetRule(r, TOKEN_BITWISE_AND, nullptr, &Compiler::GetBinary, PREC_BITWISE_AND);
    SetRule(r, TOKEN_BITWISE_XOR, nullptr, &Compiler::GetBinary, PREC_BITWISE_XOR);
    SetRule(r, TOKEN_BITWISE_OR, nullptr, &Compiler::GetBinary, PREC_BITWISE_OR);
    // && and || have their own handlers because they emit jumps instead of a single operator byte.
    SetRule(r, TOKEN_LOGICAL_AND, nullptr, &Compiler::GetLogicalAND, PREC_AND);
    SetRule(r, TOKEN_LOGICAL_OR, nullptr, &Compiler::GetLogicalOR, PREC_OR);
    SetRule(r, TOKEN_TERNARY, nullptr, &Compiler::GetConditional, PREC_TERNARY);
    SetRule(r, TOKEN_IDENTIFIER, &Compiler::GetVariable, nullptr, PREC_NONE);
    SetRule(r, TOKEN_STRING, &Compiler::GetString, nullptr, PREC_NONE);
    SetRule(r, TOKEN_NUMBER, &Compiler::GetInteger, nullptr, PREC_NONE);
    SetRule(r, TOKEN_DECIMAL, &Compiler::GetDecimal, nullptr, PREC_NONE);
    SetRule(r, TOKEN_FALSE, &Compiler::GetLiteral, nullptr, PREC_NONE);
    SetRule(r, TOKEN_TRUE, &Compiler::GetLiteral, nullptr, PREC_NONE);
    SetRule(r, TOKEN_NULL, &Compiler::GetLiteral, nullptr, PREC_NONE);
    SetRule(r, TOKEN_THIS, &Compiler::GetThis, nullptr, PREC_NONE);
    SetRule(r, TOKEN_SUPER, &Compiler::GetSuper, nullptr, PREC_NONE);
}

// There is no bounds check. The type must be below TOKEN_TYPE_COUNT, and MakeRules must have run
// first.
ParseRule* Compiler::GetRule(int type) {
    return &Rules[type];
}

// ---- parse loop -------------------------------------------------------------------------------

void Compiler::ParsePrecedence(Precedence precedence) {
    NestingLevel level;
    // ExpressionLevel counts nested ParsePrecedence calls. A pending prefix ++ or -- is taken only
    // at the level recorded for it, so operands parsed one level deeper, inside brackets or
    // argument lists, never take it.
    ExpressionLevel++;
    // The prefix token is consumed before its rule is looked up, so on the error path it is
    // already gone.
    AdvanceToken();
    ParseFn prefix = GetRule(parser.Previous.Type)->Prefix;
    if (!prefix) {
        Error("Expected expression.");
        // The level is undone on this early return as well as on the normal one; otherwise later
        // pending-step checks would compare against the wrong depth.
        ExpressionLevel--;
        return;
    }

    // The code offset and constant-pool size before the operand mark where this expression's code
    // starts. Folding can then replace exactly that span and drop only the constants it added.
    int codeStart = CurrentChunk()->Count;
    int constantCount = (int)CurrentChunk()->Constants->size();
    // canAssign is handed to the prefix handler and to every infix handler of this parse. An
    // assignment token still left after the loop is reported further down.
    bool canAssign = precedence <= PREC_ASSIGNMENT;
    (this->*prefix)(canAssign);
    // Folding runs right after the operand, so a negated constant such as -5 is already a single
    // constant before any infix operator sees it.
    if (DoOptimizations)
        constantCount = CheckPrefixOptimize(codeStart, constantCount, prefix);

    // A following token joins this expression only if its precedence is at least the requested
    // one. GetBinary parses its right side one level higher, which makes operators
    // left-associative: in a - b - c the first right side stops before the second -, which this
    // loop then applies to (a - b).
    while (precedence <= GetRule(parser.Current.Type)->Precedence) {
        AdvanceToken();
        // A token without an infix operation ({, ++ or --) is dropped.
        ParseFn infix = GetRule(parser.Previous.Type)->Infix;
        if (infix)
            (this->*infix)(canAssign);
        // codeStart still marks the start of the left operand, so a chain folds step by step: in 1
        // + 2 + 3 the first pass turns 1 + 2 into 3, and the second turns 3 + 3 into 6.
        if (DoOptimizations)
            constantCount = CheckInfixOptimize(codeStart, constantCount, infix);
    }

    // An assignment token still waiting here had no assignable target before it. The right side is
    // parsed anyway so that compiling carries on past the error.
    if (canAssign && MatchAssignmentToken()) {
        Error("Invalid assignment target.");
        GetExpression();
    }
    ExpressionLevel--;
}

void Compiler::GetExpression() {
    ParsePrecedence(PREC_ASSIGNMENT);
}

// Parses comma-separated expressions up to the closing `)`, which it consumes; `()` gives 0. The
// error fires while the 256th argument is parsed, when count is 255, and the count is returned as
// a byte.
uint8_t Compiler::GetArgumentList() {
    int count = 0;
    if (!CheckToken(TOKEN_RIGHT_PAREN)) {
        do {
            GetExpression();
            if (count == 255)
                Error("Cannot have more than 255 arguments.");
            count++;
        } while (MatchToken(TOKEN_COMMA));
    }
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected \")\" after arguments.");
    return (uint8_t)count;
}

// ---- literals ---------------------------------------------------------------------------------

VMValue Compiler::MakeString(Token token) {
    // Skips the opening and closing quote; a token shorter than two characters gives an empty
    // string. For example, the token "a\nb" has length 6, so 4 inner characters are scanned and 3
    // bytes result.
    const char* text = token.Start + 1;
    int length = token.Length >= 2 ? token.Length - 2 : 0;
    std::string value;
    value.reserve((size_t)length);
    for (int i = 0; i < length; i++) {
        char c = text[i];
        // A backslash that is the last inner character is kept as is.
        if (c != '\\' || i + 1 >= length) {
            value += c;
            continue;
        }
        // ++i consumes the character after the backslash. An unknown escape is reported, and both
        // of its characters are dropped.
        switch (text[++i]) {
        case '"': value += '"'; break;
        case '\'': value += '\''; break;
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        default: Error("Unknown escape character"); break;
        }
    }
    return ObjectVal(CopyString(value.c_str(), (uint32_t)value.size()));
}

// The string goes into the constant pool and is pushed by a 32-bit index operand.
void Compiler::GetString(bool) {
    VMValue string = MakeString(parser.Previous);
    EmitByte(OP_CONSTANT);
    EmitUint32((uint32_t)GetConstantIndex(string));
}

void Compiler::GetInteger(bool) {
    std::string text = TokenText(parser.Previous);
    int32_t value;
    // A 0x or 0X prefix selects hex. Anything else is read with atof and then truncated, so
    // 3000000000 becomes -2147483648, while 0xFFFFFFFF clamps to 2147483647.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        value = HexLiteral(text.substr(2));
    else
        value = DecimalLiteralAsInteger(atof(text.c_str()));
    EmitConstant(IntegerVal(value));
}

void Compiler::GetDecimal(bool) {
    std::string text = TokenText(parser.Previous);
    // The value is narrowed from double to float and written right after OP_DECIMAL rather than
    // into the pool.
    EmitByte(OP_DECIMAL);
    EmitFloat((float)atof(text.c_str()));
}

void Compiler::GetLiteral(bool) {
    switch (parser.Previous.Type) {
    case TOKEN_TRUE: EmitByte(OP_TRUE); break;
    case TOKEN_FALSE: EmitByte(OP_FALSE); break;
    // Through the rule table, only TOKEN_NULL reaches this case.
    default: EmitByte(OP_NULL); break;
    }
}

// ---- names ------------------------------------------------------------------------------------

// A prefix ++ or -- whose operand ends here: nothing that continues the
// operand (a property, an element or a call) follows.
bool Compiler::StepPendingNow() {
    // Requiring equal levels keeps a nested operand from taking the step. In ++a[i], i is parsed
    // one level deeper and a is followed by `[`, so only the element access at the operand's own
    // level takes it.
    return PendingStepOperator != 0 && PendingStepLevel == ExpressionLevel && !CheckToken(TOKEN_DOT) &&
           !CheckToken(TOKEN_LEFT_SQUARE_BRACE) && !CheckToken(TOKEN_LEFT_PAREN);
}

// Clears the pending operator once it is taken, so the step is applied once and GetUnary can see
// that a target was found.
bool Compiler::TakePendingStep(uint8_t* stepOp) {
    if (!StepPendingNow())
        return false;
    *stepOp = PendingStepOperator == TOKEN_INCREMENT ? OP_INCREMENT : OP_DECREMENT;
    PendingStepOperator = 0;
    return true;
}

// Lowers the code after an assignment token. A plain = parses and stores the new value. A postfix
// ++ or -- reads the variable, copies the value, saves it, steps and stores it, then pops the
// stored result and emits OP_LOAD_VALUE last. A compound operator reads the current value, parses
// the right side and applies the operator before storing.
void Compiler::EmitVariableAssignment(uint8_t getOp, uint8_t setOp, int index, Token name) {
    Token op = parser.Previous;
    if (op.Type == TOKEN_ASSIGNMENT) {
        GetExpression();
        EmitSetOperation(setOp, index, name);
    }
    else if (op.Type == TOKEN_INCREMENT || op.Type == TOKEN_DECREMENT) {
        EmitGetOperation(getOp, index, name);
        EmitCopy(1);
        EmitByte(OP_SAVE_VALUE);
        EmitAssignmentToken(op);
        EmitSetOperation(setOp, index, name);
        EmitByte(OP_POP);
        EmitByte(OP_LOAD_VALUE);
    }
    else {
        EmitGetOperation(getOp, index, name);
        GetExpression();
        EmitAssignmentToken(op);
        EmitSetOperation(setOp, index, name);
    }
}

void Compiler::NamedVariable(Token name, bool canAssign) {
    uint8_t getOp = OP_GET_GLOBAL, setOp = OP_SET_GLOBAL;
    Local* local = nullptr;
    // Names are resolved in this order: function locals, then module locals, then the standard
    // constants, and otherwise a global looked up by name.
    int index = ResolveLocal(&name, &local);
    // A Local found outside the slot arrays is treated as a compile-time value: assigning to it is
    // an error, and reading it emits its ConstantValue.
    bool isSlot = local && local >= Locals && local < Locals + LOCALS_MAX;
    if (index >= 0) {
        getOp = OP_GET_LOCAL;
        setOp = OP_SET_LOCAL;
    }
    else if ((index = ResolveModuleLocal(&name, &local)) >= 0) {
        isSlot = !ModuleLocals.empty() && local >= &ModuleLocals[0] && local < &ModuleLocals[0] + ModuleLocals.size();
        getOp = OP_GET_MODULE_LOCAL;
        setOp = OP_SET_MODULE_LOCAL;
    }
    else if (StandardConstants && StandardConstants->Exists(GetHash(name))) {
        // Linked engine values change at run time: they are read as globals.
        VMValue value = StandardConstants->Get(GetHash(name));
        if (!IsLinkedInteger(value) && !IsLinkedDecimal(value)) {
            EmitConstant(value);
            return;
        }
    }

    bool constant = local && (local->Constant || !isSlot);
    bool knownValue = local && !isSlot;
    if (local && !isSlot && local->ConstantValue.Type == VAL_NO_CONSTANT)
        Error("Cannot read local variable in its own initializer.");

    uint8_t stepOp;
    if (canAssign && MatchAssignmentToken()) {
        // The error does not stop code generation; the store is still emitted, so parsing
        // continues.
        if (constant)
            ErrorAt(&name, "Attempted to assign to constant!", true);
        if (local)
            local->Modified = true;
        EmitVariableAssignment(getOp, setOp, index, name);
    }
    else if (TakePendingStep(&stepOp)) {
        if (constant)
            ErrorAt(&name, "Attempted to assign to constant!", true);
        if (local)
            local->Modified = true;
        EmitGetOperation(getOp, index, name);
        EmitByte(stepOp);
        EmitSetOperation(setOp, index, name);
    }
    else if (knownValue) {
        EmitConstant(local->ConstantValue);
    }
    else {
        EmitGetOperation(getOp, index, name);
    }
}

void Compiler::GetVariable(bool canAssign) {
    NamedVariable(parser.Previous, canAssign);
}

void Compiler::GetThis(bool) {
    // InstanceToken tells the next GetDot whether the receiver was super. `this` is never
    // assignable here, because canAssign is passed as false.
    InstanceToken = parser.Previous;
    NamedVariable(parser.Previous, false);
}

void Compiler::GetSuper(bool) {
    InstanceToken = parser.Previous;
    // The `.` is only checked, not consumed. The parse loop then reaches GetDot through the `.`
    // rule, and GetDot sees InstanceToken. Slot 0, which the listing labels 'this', is loaded.
    if (!CheckToken(TOKEN_DOT))
        Error("Expect '.' after 'super'.");
    EmitBytes(OP_GET_LOCAL, 0);
}

// ---- properties, calls, elements --------------------------------------------------------------

void Compiler::GetDot(bool canAssign) {
    // InstanceToken is reset at once, so in super.a.b only the first `.` goes through the
    // superclass.
    bool isSuper = InstanceToken.Type == TOKEN_SUPER;
    InstanceToken.Type = -1;
    ConsumeToken(TOKEN_IDENTIFIER, "Expect property name after '.'.");
    Token name = parser.Previous;

    uint8_t stepOp;
    // The object is on the stack here. A plain = parses the value and stores it by name.
    if (canAssign && MatchAssignmentToken()) {
        Token op = parser.Previous;
        if (isSuper)
            EmitByte(OP_GET_SUPERCLASS);
        if (op.Type == TOKEN_ASSIGNMENT) {
            GetExpression();
            EmitSetOperation(OP_SET_PROPERTY, 0, name);
            return;
        }
        // The object is copied so that one copy is read and the other remains for the store.
        EmitCopy(1);
        EmitGetOperation(OP_GET_PROPERTY, 0, name);
        if (op.Type == TOKEN_INCREMENT || op.Type == TOKEN_DECREMENT) {
            EmitCopy(1);
            EmitByte(OP_SAVE_VALUE);
            EmitAssignmentToken(op);
            EmitSetOperation(OP_SET_PROPERTY, 0, name);
            EmitByte(OP_POP);
            EmitByte(OP_LOAD_VALUE);
            return;
        }
        GetExpression();
        EmitAssignmentToken(op);
        EmitSetOperation(OP_SET_PROPERTY, 0, name);
    }
    else if (MatchToken(TOKEN_LEFT_PAREN)) {
        uint8_t argCount = GetArgumentList();
        EmitCall(name, argCount, isSuper);
    }
    else if (TakePendingStep(&stepOp)) {
        if (isSuper)
            EmitByte(OP_GET_SUPERCLASS);
        EmitCopy(1);
        EmitGetOperation(OP_GET_PROPERTY, 0, name);
        EmitByte(stepOp);
        EmitSetOperation(OP_SET_PROPERTY, 0, name);
    }
    else {
        if (isSuper)
            EmitByte(OP_GET_SUPERCLASS);
        EmitGetOperation(OP_GET_PROPERTY, 0, name);
    }
}

// The callee is already on the stack; OP_CALL carries the argument count as one byte.
void Compiler::GetCall(bool) {
    uint8_t argCount = GetArgumentList();
    EmitBytes(OP_CALL, argCount);
}

// The class name is read like a variable but never assigned. Without parentheses the count is 0,
// so new Foo emits the same code as new Foo().
void Compiler::GetNew(bool) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect class name.");
    NamedVariable(parser.Previous, false);
    uint8_t argCount = MatchToken(TOKEN_LEFT_PAREN) ? GetArgumentList() : 0;
    EmitBytes(OP_NEW, argCount);
}

// The index is parsed as a full expression. The compound and step paths copy two values, the
// container and the index, so that both remain for OP_SET_ELEMENT.
void Compiler::GetElement(bool canAssign) {
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_SQUARE_BRACE, "Expected matching ']'.");

    uint8_t stepOp;
    if (canAssign && MatchAssignmentToken()) {
        Token op = parser.Previous;
        if (op.Type == TOKEN_ASSIGNMENT) {
            GetExpression();
            EmitByte(OP_SET_ELEMENT);
            return;
        }
        EmitCopy(2);
        EmitByte(OP_GET_ELEMENT);
        if (op.Type == TOKEN_INCREMENT || op.Type == TOKEN_DECREMENT) {
            EmitCopy(1);
            EmitByte(OP_SAVE_VALUE);
            EmitAssignmentToken(op);
            EmitByte(OP_SET_ELEMENT);
            EmitByte(OP_POP);
            EmitByte(OP_LOAD_VALUE);
            return;
        }
        GetExpression();
        EmitAssignmentToken(op);
        EmitByte(OP_SET_ELEMENT);
    }
    else if (TakePendingStep(&stepOp)) {
        EmitCopy(2);
        EmitByte(OP_GET_ELEMENT);
        EmitByte(stepOp);
        EmitByte(OP_SET_ELEMENT);
    }
    else {
        EmitByte(OP_GET_ELEMENT);
    }
}

// A trailing comma is accepted: in [1, 2,] the loop sees `]` after the comma and stops with count
// 2, and [] gives 0. The error fires on the element after ARRAY_LITERAL_MAX.
void Compiler::GetArray(bool) {
    uint32_t count = 0;
    while (!CheckToken(TOKEN_RIGHT_SQUARE_BRACE)) {
        GetExpression();
        if (count == ARRAY_LITERAL_MAX)
            Error("Cannot have more than 8192 elements in an array literal.");
        count++;
        if (!MatchToken(TOKEN_COMMA))
            break;
    }
    ConsumeToken(TOKEN_RIGHT_SQUARE_BRACE, "Expected \"]\" at end of array.");
    EmitByte(OP_NEW_ARRAY);
    EmitUint32(count);
}

// Each key is pushed as a constant before its value, so the stack alternates key and value, and
// count counts pairs. A trailing comma is accepted here too.
void Compiler::GetMap(bool) {
    uint32_t count = 0;
    while (!CheckToken(TOKEN_RIGHT_BRACE)) {
        // Only a string literal can be a key: any other token has no key text.
        ConsumeToken(TOKEN_STRING, "Expected string as map key.");
        VMValue key = MakeString(parser.Previous);
        EmitByte(OP_CONSTANT);
        EmitUint32((uint32_t)GetConstantIndex(key));
        ConsumeToken(TOKEN_COLON, "Expected \":\" after key string.");
        GetExpression();
        if (count == MAP_LITERAL_MAX)
            Error("Cannot have more than 4096 entries in a map literal.");
        count++;
        if (!MatchToken(TOKEN_COMMA))
            break;
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after map.");
    EmitByte(OP_NEW_MAP);
    EmitUint32(count);
}

// Emits nothing of its own. The parentheses only restart parsing at the assignment level, so (a =
// 1) is a valid assignment.
void Compiler::GetGrouping(bool) {
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected \")\" after expression.");
}

// ---- operators --------------------------------------------------------------------------------

void Compiler::GetUnary(bool) {
    Token op = parser.Previous;
    if (op.Type == TOKEN_INCREMENT || op.Type == TOKEN_DECREMENT) {
        // The operand's assignable end (variable, property or element)
        // takes the step, stores it, and leaves the new value.
        int savedOperator = PendingStepOperator, savedLevel = PendingStepLevel;
        PendingStepOperator = op.Type;
        // The target level is one above the current one, because the ParsePrecedence call below
        // raises ExpressionLevel to exactly this value while it parses the operand.
        PendingStepLevel = ExpressionLevel + 1;
        ParsePrecedence(PREC_UNARY);
        if (PendingStepOperator != 0)
            ErrorAt(&op, "Invalid assignment target.", true);
        PendingStepOperator = savedOperator;
        PendingStepLevel = savedLevel;
        return;
    }

    // The operand is emitted first and the operator byte after it, so the operator applies to the
    // value on top of the stack.
    ParsePrecedence(PREC_UNARY);
    switch (op.Type) {
    case TOKEN_LOGICAL_NOT: EmitByte(OP_LG_NOT); break;
    case TOKEN_BITWISE_NOT: EmitByte(OP_BW_NOT); break;
    case TOKEN_MINUS: EmitByte(OP_NEGATE); break;
    case TOKEN_TYPEOF: EmitByte(OP_TYPEOF); break;
    default: break;
    }
}

void Compiler::GetBinary(bool) {
    Token op = parser.Previous;
    // The left operand was emitted before this handler ran, so the opcode follows both operands.
    ParsePrecedence((Precedence)(GetRule(op.Type)->Precedence + 1));
    switch (op.Type) {
    case TOKEN_MULTIPLY: EmitByte(OP_MULTIPLY); break;
    case TOKEN_DIVISION: EmitByte(OP_DIVIDE); break;
    case TOKEN_MODULO: EmitByte(OP_MODULO); break;
    case TOKEN_PLUS: EmitByte(OP_ADD); break;
    case TOKEN_MINUS: EmitByte(OP_SUBTRACT); break;
    case TOKEN_BITWISE_LEFT: EmitByte(OP_BITSHIFT_LEFT); break;
    case TOKEN_BITWISE_RIGHT: EmitByte(OP_BITSHIFT_RIGHT); break;
    case TOKEN_LESS: EmitByte(OP_LESS); break;
    case TOKEN_LESS_EQUAL: EmitByte(OP_LESS_EQUAL); break;
    case TOKEN_GREATER: EmitByte(OP_GREATER); break;
    case TOKEN_GREATER_EQUAL: EmitByte(OP_GREATER_EQUAL); break;
    case TOKEN_EQUALS: EmitByte(OP_EQUAL); break;
    case TOKEN_NOT_EQUALS: EmitByte(OP_EQUAL_NOT); break;
    case TOKEN_BITWISE_AND: EmitByte(OP_BW_AND); break;
    case TOKEN_BITWISE_XOR: EmitByte(OP_BW_XOR); break;
    case TOKEN_BITWISE_OR: EmitByte(OP_BW_OR); break;
    default: ErrorAt(&op, "Unknown binary operator.", true); break;
    }
}

// The name is emitted through EmitStringHash after OP_HAS_PROPERTY, not as a constant.
void Compiler::GetHas(bool) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect property name.");
    EmitByte(OP_HAS_PROPERTY);
    EmitStringHash(parser.Previous);
}

void Compiler::GetLogicalAND(bool) {
    // A false left value jumps over the right side and stays as the result. Otherwise the left
    // value is popped, and the right side's value becomes the result.
    int endJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    // Parsing at PREC_AND lets another && join the right side, so chains group to the right.
    ParsePrecedence(PREC_AND);
    PatchJump(endJump);
}

void Compiler::GetLogicalOR(bool) {
    // A false left value jumps to the pop and the right side. A true one takes the unconditional
    // jump to the end, keeping the left value as the result.
    int elseJump = EmitJump(OP_JUMP_IF_FALSE);
    int endJump = EmitJump(OP_JUMP);
    PatchJump(elseJump);
    EmitByte(OP_POP);
    ParsePrecedence(PREC_OR);
    PatchJump(endJump);
}

void Compiler::GetConditional(bool) {
    // The condition is popped on entry to each branch. Both branches parse at PREC_TERNARY, so in
    // a ? b : c ? d : e the second conditional nests in the else branch.
    int thenJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    ParsePrecedence(PREC_TERNARY);
    int elseJump = EmitJump(OP_JUMP);
    ConsumeToken(TOKEN_COLON, "Expected \":\" after conditional condition.");
    PatchJump(thenJump);
    EmitByte(OP_POP);
    ParsePrecedence(PREC_TERNARY);
    PatchJump(elseJump);
}
