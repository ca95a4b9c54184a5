// Declarations: variables and constants (function, module and global),
// events and their function bodies, classes with methods and static
// properties, enumerations, imports and namespaces.
#include "Prelude.h"

#include <cstring>

#include "core/hash/Murmur.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"

namespace {

// OP_EVENT and OP_METHOD index functions with one byte.
const size_t FunctionsMax = 256;

// The class whose body is being compiled; its members read it by name.
Token s_ClassNameToken;

// Tracks at compile time what OP_ENUM_NEXT does at run time: an integer goes up by one with
// wraparound through unsigned arithmetic (2147483647 becomes -2147483648), a decimal goes up by
// 1.0, and anything else gives null.
VMValue NextEnumValue(VMValue previous) {
    if (IsInteger(previous))
        return IntegerVal((int32_t)((uint32_t)AsInteger(previous) + 1u));
    if (IsDecimal(previous))
        return DecimalVal(AsDecimal(previous) + 1.0f);
    return NullVal();
}

}  // namespace

Compiler::Compiler() {
    // Every local slot starts empty before Initialize claims slot 0.
    ResetLocals();
}

Compiler::~Compiler() {
    // Finish deletes and nulls both lists, so these deletes free them only when Finish never ran.
    delete UnusedVariables;
    delete UnsetVariables;
}

// A cleared slot has no name, depth -1, all flags false and VAL_NO_CONSTANT as its recorded value
// type.
void Compiler::ResetLocals() {
    for (Local& local : Locals) {
        local.Name = Token{0, nullptr, 0, 0, 0};
        local.Depth = -1;
        local.Resolved = false;
        local.Modified = false;
        local.Constant = false;
        local.ConstantValue.Type = VAL_NO_CONSTANT;
        local.ConstantValue.as.Object = nullptr;
    }
}

// Whether the code from codeStart is exactly one constant instruction.
bool Compiler::IsSingleConstant(int codeStart, VMValue* value) {
    // Passes only when the code from codeStart is exactly one instruction that GetEmittedConstant
    // recognizes. An initializer of 5 emits one OP_INTEGER and passes. A load followed by an add
    // spans two instructions and fails, and an empty span fails at once.
    Chunk* chunk = CurrentChunk();
    if (codeStart >= chunk->Count || chunk->Count - codeStart != GetTotalOpcodeSize(chunk->Code + codeStart))
        return false;
    int index;
    return GetEmittedConstant(chunk, codeStart, value, &index);
}

// ---- functions ---------------------------------------------------------------------------

void Compiler::Initialize(Compiler* enclosing, int scopeDepth, int type) {
    // Scanner, parser and Functions are shared static state, so a nested compiler reads the same
    // tokens as its enclosing one; locals and warning lists belong to each compiler.
    Enclosing = enclosing;
    ScopeDepth = scopeDepth;
    Type = type;
    LocalCount = 0;
    Function = NewFunction();
    if (Functions.size() >= FunctionsMax)
        Error("Too many functions in one file.");
    Functions.push_back(Function);
    UnusedVariables = new std::vector<Local>();
    UnsetVariables = new std::vector<Local>();

    // The top level is named "main", which WarningInFunction tests; any other function takes the
    // name token just consumed.
    if (type == TYPE_TOP_LEVEL)
        Function->Name = CopyString("main");
    else
        Function->Name = CopyString(parser.Previous.Start, (uint32_t)parser.Previous.Length);
    Function->NameHash = Murmur::EncryptData(Function->Name->Chars, Function->Name->Length);

    // Slot 0 is always claimed for the receiver, named "this" in methods and constructors and
    // empty elsewhere; a constructor's implicit return reads it.
    Local& receiver = Locals[LocalCount++];
    bool method = type == TYPE_CONSTRUCTOR || type == TYPE_METHOD;
    receiver.Name = Token{TOKEN_IDENTIFIER, (char*)(method ? "this" : ""), method ? 4 : 0, 0, 0};
    receiver.Depth = ScopeDepth;
}

void Compiler::Finish() {
    if (UnusedVariables && UnsetVariables) {
        WarnVariablesUnusedUnset();
        delete UnusedVariables;
        delete UnsetVariables;
        UnusedVariables = nullptr;
        UnsetVariables = nullptr;
    }
    EmitReturn();
}

int Compiler::GetFunction(int type) {
    return GetFunction(type, std::string());
}

int Compiler::GetFunction(int type, const std::string& className) {
    Compiler* compiler = new Compiler();
    compiler->ClassName = className;
    compiler->Initialize(this, 1, type);
    // The function's index is taken before its body, so nested functions appended later do not
    // change it.
    int index = (int)Functions.size() - 1;
    ObjFunction* function = compiler->Function;

    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after function name.");
    bool optional = false;
    if (!CheckToken(TOKEN_RIGHT_PAREN)) {
        // After a '[' every later parameter is optional, and only earlier ones count toward
        // MinArity: `(a, [b, c])` gives Arity 3 and MinArity 1. A closing ']' is accepted but not
        // required.
        do {
            if (!optional && MatchToken(TOKEN_LEFT_SQUARE_BRACE))
                optional = true;
            if (function->Arity == 255)
                Error("Cannot have more than 255 parameters.");
            function->Arity++;
            if (!optional)
                function->MinArity++;
            compiler->ParseVariable("Expect parameter name.", false);
            compiler->MarkInitialized();
            if (optional)
                MatchToken(TOKEN_RIGHT_SQUARE_BRACE);
        } while (MatchToken(TOKEN_COMMA));
    }
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after parameters.");
    ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before function body.");
    // The child compiles the body into the new function while the shared parser advances for both.
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF))
        compiler->GetDeclaration();
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after block.");

    compiler->Finish();
    // Deleting the child frees only the compiler; the function object stays in Functions.
    delete compiler;
    return index;
}

// ---- dispatch ---------------------------------------------------------------------------

void Compiler::GetDeclaration() {
    if (MatchToken(TOKEN_EVENT))
        GetEventDeclaration();
    else if (MatchToken(TOKEN_VAR))
        GetVariableDeclaration(false);
    else if (MatchToken(TOKEN_LOCAL))
        GetModuleVariableDeclaration();
    else if (MatchToken(TOKEN_CONST))
        GetVariableDeclaration(true);
    else if (MatchToken(TOKEN_CLASS))
        GetClassDeclaration();
    else if (MatchToken(TOKEN_ENUM))
        GetEnumDeclaration();
    else if (MatchToken(TOKEN_IMPORT))
        GetImportDeclaration();
    else if (MatchToken(TOKEN_USING))
        GetUsingDeclaration();
    else
        GetStatement();
}

// ---- variables ------------------------------------------------------------------------------

void Compiler::GetVariableDeclaration(bool isConst) {
    if (InSwitchBody())
        Error("Cannot initialize variable inside switch statement.");
    do {
        int index = ParseVariable("Expected variable name.", isConst);
        Token name = parser.Previous;
        int codeStart = CodePointer();
        VMValue value;

        if (!isConst) {
            if (MatchToken(TOKEN_ASSIGNMENT))
                GetExpression();
            else
                EmitByte(OP_NULL);
            // If the name got a local slot and the initializer is one constant instruction, the
            // slot records that value; the load stays in the code.
            if (index >= 0 && IsSingleConstant(codeStart, &value))
                Locals[index].ConstantValue = value;
            DefineVariableToken(name, false);
            continue;
        }

        if (MatchToken(TOKEN_ASSIGNMENT)) {
            GetExpression();
        }
        else {
            ErrorAtCurrent("\"const\" variables must have an explicit constant declaration.");
            EmitByte(OP_NULL);
        }
        if (!IsSingleConstant(codeStart, &value)) {
            Error("\"const\" variables must be set to a constant.");
            value = NullVal();
        }
        // Inside a function the value is kept only in the Constants entry, and the load just
        // emitted is dropped by winding Count back. At top level the name is defined and also
        // entered as a module constant.
        if (ScopeDepth > 0) {
            // A local constant costs no code and no slot.
            Constants[(size_t)index].ConstantValue = value;
            CurrentChunk()->Count = codeStart;
        }
        else {
            DefineVariableToken(name, true);
            AddModuleConstant(name, value);
        }
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after variable declaration.");
}

void Compiler::GetModuleVariableDeclaration() {
    if (ScopeDepth > 0)
        Error("Cannot use local declaration outside of top-level code.");
    bool isConst = false;
    if (MatchToken(TOKEN_CONST))
        isConst = true;
    else if (!MatchToken(TOKEN_VAR))
        ErrorAtCurrent("Expected \"var\" or \"const\" after \"local\" declaration.");

    // Kept so a constant error points at the declaration's first name.
    Token first = parser.Current;
    do {
        int index = ParseModuleVariable("Expected variable name.", isConst);
        Token name = parser.Previous;
        int codeStart = CodePointer();
        VMValue value;

        if (!isConst) {
            if (MatchToken(TOKEN_ASSIGNMENT))
                GetExpression();
            else
                EmitByte(OP_NULL);
            // The value is recorded as for function locals; CompileSource later lists resolved
            // module locals that still hold such a value and were never modified.
            if (index >= 0 && IsSingleConstant(codeStart, &value))
                ModuleLocals[(size_t)index].ConstantValue = value;
            DefineModuleVariable(index);
            continue;
        }

        if (MatchToken(TOKEN_ASSIGNMENT)) {
            GetExpression();
        }
        else {
            ErrorAtCurrent("\"const\" variables must have an explicit constant declaration.");
            EmitByte(OP_NULL);
        }
        if (!IsSingleConstant(codeStart, &value)) {
            ErrorAt(&first, "\"const\" variables must be set to a constant.", true);
            value = NullVal();
        }
        // A module constant exists only while the file compiles.
        AddModuleConstant(name, value);
        // Winding Count back drops the load just emitted, so a `local const` leaves no code.
        CurrentChunk()->Count = codeStart;
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after variable declaration.");
}

// ---- events and classes ----------------------------------------------------------------------

void Compiler::GetEventDeclaration() {
    ConsumeToken(TOKEN_IDENTIFIER, "Expected event name.");
    Token name = parser.Previous;
    // OP_EVENT carries the one-byte function index, and OP_DEFINE_GLOBAL makes it a global under
    // the name's hash; GetFunction names the function after the token consumed above.
    int index = GetFunction(TYPE_FUNCTION);
    EmitBytes(OP_EVENT, (uint8_t)index);
    EmitByte(OP_DEFINE_GLOBAL);
    EmitStringHash(name);
}

void Compiler::GetClassDeclaration() {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect class name.");
    Token name = parser.Previous;
    DeclareVariable(&name, false);
    EmitByte(OP_CLASS);
    EmitStringHash(name);
    // A '+' after the name selects CLASS_TYPE_EXTENDED; `< Base` then adds OP_INHERIT with the
    // base's hash.
    EmitByte(MatchToken(TOKEN_PLUS) ? CLASS_TYPE_EXTENDED : CLASS_TYPE_NORMAL);

    if (MatchToken(TOKEN_LESS)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expect base class name.");
        EmitByte(OP_INHERIT);
        EmitStringHash(parser.Previous);
    }
    // At top level the class becomes a global; inside a function the local declared above is
    // marked initialized instead.
    if (ScopeDepth == 0) {
        EmitByte(OP_DEFINE_GLOBAL);
        EmitStringHash(name);
    }
    else {
        MarkInitialized();
    }

    // Saved and restored around the body because members read s_ClassNameToken, and a class
    // compiled inside a method body would overwrite it.
    Token enclosingClass = s_ClassNameToken;
    s_ClassNameToken = name;
    std::string className(name.Start, (size_t)name.Length);
    ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before class body.");
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF)) {
        if (MatchToken(TOKEN_STATIC)) {
            GetPropertyDeclaration(className);
            continue;
        }
        // Any member not marked `static` is a method, and a leading `event` is accepted and
        // ignored; the class is loaded by name ahead of each OP_METHOD.
        MatchToken(TOKEN_EVENT);
        NamedVariable(s_ClassNameToken, false);
        GetMethod(className);
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expect '}' after class body.");
    s_ClassNameToken = enclosingClass;
}

void Compiler::GetMethod(const std::string& className) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect method name.");
    Token name = parser.Previous;
    // A method named exactly like the class, compared by length and bytes, compiles as the
    // constructor, which returns its receiver.
    bool constructor = (size_t)name.Length == className.size() &&
                       memcmp(name.Start, className.data(), className.size()) == 0;
    int index = GetFunction(constructor ? TYPE_CONSTRUCTOR : TYPE_METHOD, className);
    EmitBytes(OP_METHOD, (uint8_t)index);
    EmitStringHash(name);
}

void Compiler::GetPropertyDeclaration(const std::string&) {
    // Each property loads the class, then its value or null, sets the property by hash and pops
    // what the set leaves.
    do {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected property name.");
        Token property = parser.Previous;
        NamedVariable(s_ClassNameToken, false);
        if (MatchToken(TOKEN_ASSIGNMENT))
            GetExpression();
        else
            EmitByte(OP_NULL);
        EmitByte(OP_SET_PROPERTY);
        EmitStringHash(property);
        EmitByte(OP_POP);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after property declaration.");
}

// ---- enumerations ------------------------------------------------------------------------------

void Compiler::EmitEnumMemberValue(bool first, bool hasExplicit, VMValue* previous, Token member) {
    if (hasExplicit) {
        int codeStart = CodePointer();
        GetExpression();
        // An explicit value must be one constant instruction, and it becomes the base for the
        // members after it.
        if (!IsSingleConstant(codeStart, previous)) {
            ErrorAt(&member, "Manual enum value must be constant.", true);
            *previous = NullVal();
        }
        return;
    }
    // The first implicit member is 0. Later ones are computed at run time by OP_ENUM_NEXT from the
    // saved value with an operand of 1, while NextEnumValue tracks the same result here: `A, B =
    // 10, C` gives 0, 10 and 11.
    if (first) {
        EmitConstant(IntegerVal(0));
        *previous = IntegerVal(0);
        return;
    }
    if (!IsNumber(*previous))
        Warning("Current enum base is a non-number, this enum value will be null!");
    EmitByte(OP_LOAD_VALUE);
    EmitConstant(IntegerVal(1));
    EmitByte(OP_ENUM_NEXT);
    *previous = NextEnumValue(*previous);
}

// Enumerations always define global constants, wherever they are declared.
void Compiler::GetEnumDeclaration() {
    // A named enum is created and defined as a global constant before its members; when unnamed,
    // enumName holds the `enum` keyword and is not used.
    bool named = MatchToken(TOKEN_IDENTIFIER);
    Token enumName = parser.Previous;
    if (named) {
        EmitByte(OP_NEW_ENUM);
        EmitStringHash(enumName);
        EmitByte(OP_DEFINE_CONSTANT);
        EmitStringHash(enumName);
    }
    ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before enum body.");

    VMValue previous = NullVal();
    bool first = true;
    // A trailing comma before '}' is allowed; a member without a following comma ends the list.
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected constant name.");
        Token member = parser.Previous;
        if (named)
            NamedVariable(enumName, false);
        EmitEnumMemberValue(first, MatchToken(TOKEN_ASSIGNMENT), &previous, member);
        // The copy lets OP_SAVE_VALUE keep one value as the base for the next OP_LOAD_VALUE while
        // the other goes to the definition.
        EmitCopy(1);
        EmitByte(OP_SAVE_VALUE);
        if (named) {
            // OP_ADD_ENUM leaves the member's value: it is not kept.
            EmitByte(OP_ADD_ENUM);
            EmitStringHash(member);
            EmitByte(OP_POP);
        }
        else {
            EmitByte(OP_DEFINE_CONSTANT);
            EmitStringHash(member);
            // The module constant carries the value tracked at compile time for this member.
            AddModuleConstant(member, previous);
        }
        first = false;
        if (!MatchToken(TOKEN_COMMA))
            break;
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expect '}' after enum body.");
}

// ---- imports and namespaces ---------------------------------------------------------------------

void Compiler::GetImportDeclaration() {
    // `import from` makes every string in the list an OP_IMPORT_MODULE; each string is pooled as a
    // constant and addressed by a 4-byte index.
    bool module = MatchToken(TOKEN_FROM);
    do {
        ConsumeToken(TOKEN_STRING, "Expect string after 'import'.");
        VMValue name = MakeString(parser.Previous);
        EmitByte(module ? OP_IMPORT_MODULE : OP_IMPORT);
        EmitUint32((uint32_t)GetConstantIndex(name));
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after \"import\" declaration.");
}

void Compiler::GetUsingDeclaration() {
    ConsumeToken(TOKEN_NAMESPACE, "Expected \"namespace\" after \"using\" declaration.");
    if (ScopeDepth > 0)
        Error("Cannot use namespaces outside of top-level code.");
    do {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected namespace name.");
        EmitByte(OP_USE_NAMESPACE);
        EmitStringHash(parser.Previous);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after \"using\" declaration.");
}
