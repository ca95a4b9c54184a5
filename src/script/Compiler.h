// The script compiler: a single-pass compiler from script source to the
// bytecode of the virtual machine. A scanner hands tokens on demand to a
// table-driven precedence parser, which writes instructions straight into the
// function being compiled; constant operands fold as soon as they are
// compiled. One Compiler instance compiles one function; everything that
// lives for a whole file (scanner, parser window, function list, module
// locals, statement stacks) is static, so one compilation runs at a time.
//
// The runtime only calls Init, GetStandardConstants and Dispose; compiling
// is the offline path (PrepareCompiling, Compile, FinishCompiling) that the
// qslc tool drives.
#ifndef QUERN_SCRIPT_COMPILER_H
#define QUERN_SCRIPT_COMPILER_H

#include "Prelude.h"

#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/text/Token.h"
#include "script/Types.h"

struct Chunk;
class Stream;

// ---- tokens ---------------------------------------------------------------------

enum TokenType {
    TOKEN_LEFT_BRACE,
    TOKEN_RIGHT_BRACE,
    TOKEN_DECREMENT,
    TOKEN_INCREMENT,
    TOKEN_LEFT_PAREN,
    TOKEN_RIGHT_PAREN,
    TOKEN_LEFT_SQUARE_BRACE,
    TOKEN_RIGHT_SQUARE_BRACE,
    TOKEN_DOT,
    TOKEN_LOGICAL_NOT,
    TOKEN_BITWISE_NOT,
    TOKEN_TYPEOF,
    TOKEN_NEW,
    TOKEN_MULTIPLY,
    TOKEN_DIVISION,
    TOKEN_MODULO,
    TOKEN_PLUS,
    TOKEN_MINUS,
    TOKEN_BITWISE_LEFT,
    TOKEN_BITWISE_RIGHT,
    TOKEN_LESS,
    TOKEN_LESS_EQUAL,
    TOKEN_GREATER,
    TOKEN_GREATER_EQUAL,
    TOKEN_EQUALS,
    TOKEN_NOT_EQUALS,
    TOKEN_HAS,
    TOKEN_BITWISE_AND,
    TOKEN_BITWISE_XOR,
    TOKEN_BITWISE_OR,
    TOKEN_LOGICAL_AND,
    TOKEN_LOGICAL_OR,
    TOKEN_TERNARY,
    TOKEN_COLON,
    TOKEN_ASSIGNMENT,
    TOKEN_ASSIGNMENT_MULTIPLY,
    TOKEN_ASSIGNMENT_DIVISION,
    TOKEN_ASSIGNMENT_MODULO,
    TOKEN_ASSIGNMENT_PLUS,
    TOKEN_ASSIGNMENT_MINUS,
    TOKEN_ASSIGNMENT_BITWISE_LEFT,
    TOKEN_ASSIGNMENT_BITWISE_RIGHT,
    TOKEN_ASSIGNMENT_BITWISE_AND,
    TOKEN_ASSIGNMENT_BITWISE_XOR,
    TOKEN_ASSIGNMENT_BITWISE_OR,
    TOKEN_COMMA,
    TOKEN_SEMICOLON,
    TOKEN_IDENTIFIER,
    TOKEN_STRING,
    TOKEN_NUMBER,
    TOKEN_DECIMAL,
    TOKEN_FALSE,
    TOKEN_TRUE,
    TOKEN_NULL,
    TOKEN_EVENT,
    TOKEN_VAR,
    TOKEN_STATIC,
    TOKEN_LOCAL,
    TOKEN_CONST,
    TOKEN_DO,
    TOKEN_IF,
    TOKEN_OR,
    TOKEN_AND,
    TOKEN_FOR,
    TOKEN_FOREACH,
    TOKEN_CASE,
    TOKEN_ELSE,
    TOKEN_THIS,
    TOKEN_WITH,
    TOKEN_SUPER,
    TOKEN_BREAK,
    TOKEN_CLASS,
    TOKEN_ENUM,
    TOKEN_WHILE,
    TOKEN_REPEAT,
    TOKEN_RETURN,
    TOKEN_SWITCH,
    TOKEN_DEFAULT,
    TOKEN_CONTINUE,
    TOKEN_IMPORT,
    TOKEN_AS,
    TOKEN_IN,
    TOKEN_FROM,
    TOKEN_USING,
    TOKEN_NAMESPACE,
    TOKEN_PRINT,
    TOKEN_ERROR,
    TOKEN_EOF,
};
enum { TOKEN_TYPE_COUNT = 88 };

enum Precedence {
    PREC_NONE,
    PREC_ASSIGNMENT,
    PREC_TERNARY,
    PREC_OR,
    PREC_AND,
    PREC_BITWISE_OR,
    PREC_BITWISE_XOR,
    PREC_BITWISE_AND,
    PREC_EQUALITY,
    PREC_COMPARISON,
    PREC_BITWISE_SHIFT,
    PREC_TERM,
    PREC_FACTOR,
    PREC_UNARY,
    PREC_CALL,
};

// Kinds of function a Compiler instance compiles.
enum FunctionType {
    TYPE_TOP_LEVEL = 0,
    TYPE_FUNCTION = 1,
    TYPE_CONSTRUCTOR = 2,
    TYPE_METHOD = 3,
};

// ---- records --------------------------------------------------------------------

struct Scanner {
    int Line;
    const char* Start;
    const char* Current;
    const char* LinePos;
    const char* SourceFilename;
};

struct Parser {
    Token Current;
    Token Previous;
    bool HadError;
    bool PanicMode;
};

// One stack slot of a function, a local constant, or a module local.
struct Local {
    Token Name;
    // -1 while the initializer is being compiled.
    int Depth;
    bool Resolved;
    bool Modified;
    bool Constant;
    // The value of a single-constant initializer; type VAL_NO_CONSTANT when
    // there is none.
    VMValue ConstantValue;
};

// Marks a Local without a known constant value.
enum { VAL_NO_CONSTANT = 6 };

class Compiler;
typedef void (Compiler::*ParseFn)(bool canAssign);

struct ParseRule {
    ParseFn Prefix;
    ParseFn Infix;
    ParseFn Suffix;
    ::Precedence Precedence;
};

// A case or default label of the switch being compiled.
struct SwitchCase {
    bool IsDefault;
    int Position;
    int JumpPosition;
    // The label's value expression, cut out of the body.
    std::vector<uint8_t> Code;
    std::vector<int32_t> Lines;
};

enum { LOCALS_MAX = 256 };

// Bounds that keep a compiled file within what the compiler and the
// interpreter can hold. Statements and expressions nest through native
// recursion, so their depth is limited, as mature compilers limit theirs
// (functions nest too, but a file holds at most 255 of them). The elements of an array or map literal all sit on the value
// stack (16,384 values) before the container is made.
enum {
    NESTING_MAX = 1000,
    ARRAY_LITERAL_MAX = 8192,
    MAP_LITERAL_MAX = 4096,
};

// Counts one level of nested statements or expressions for as long as it
// lives; past NESTING_MAX levels it reports a syntax error.
class NestingLevel {
public:
    NestingLevel();
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

class Compiler {
public:
    // ---- settings (config.ini section "compiler") ----------------------------------
    static bool& DoLogging;
    static bool& ShowWarnings;
    static bool& WriteDebugInfo;
    static bool& WriteSourceFilename;
    static bool& DoOptimizations;
    // A syntax error goes to standard error and ends the process, instead of
    // the log and the "Syntax Error" dialog: for tools without a window.
    static bool& ReportErrorsToConsole;

    // ---- file-wide state ------------------------------------------------------------
    static Scanner& scanner;
    static Parser& parser;
    static ParseRule* Rules;
    static HashMap<VMValue>*& StandardConstants;
    // Name texts of the hashes the compiler has seen, by Murmur hash; the
    // listing shows them beside hashes. Null when there is none.
    static HashMap<Token>*& TokenMap;
    static std::vector<ObjFunction*>& Functions;
    static std::vector<Local>& ModuleLocals;
    static std::vector<Local>& ModuleConstants;
    static Token& InstanceToken;
    // Levels of statements and expressions open (NestingLevel).
    static int& NestingDepth;

    static std::vector<std::vector<int>>& BreakJumpListStack;
    static std::vector<int>& BreakScopeStack;
    static std::vector<std::vector<int>>& ContinueJumpListStack;
    static std::vector<int>& ContinueScopeStack;
    static std::vector<std::vector<SwitchCase>>& SwitchJumpListStack;
    static std::vector<int>& SwitchScopeStack;

    // ---- per-function state -----------------------------------------------------------
    Compiler* Enclosing = nullptr;
    ObjFunction* Function = nullptr;
    int Type = TYPE_TOP_LEVEL;
    std::string ClassName;
    Local Locals[LOCALS_MAX];
    std::vector<Local> Constants;
    int LocalCount = 0;
    int ScopeDepth = 0;
    std::vector<Local>* UnusedVariables = nullptr;
    std::vector<Local>* UnsetVariables = nullptr;

    Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // ==== driver and diagnostics ===========================================================
    // Reads the settings and builds the rule table.
    static void Init();
    // Copies the engine's script constants that compile to values.
    static void GetStandardConstants();
    static void PrepareCompiling();
    // Compiles the NUL-terminated source into the compiled file at
    // outputPath; true when no error was reported and the file was written.
    bool Compile(const char* sourceFilename, const char* source, const char* outputPath);
    // The first steps of Compile: the functions stay in Functions, their
    // chunks alive, until WriteBytecode and FreeFunctionChunks.
    bool CompileSource(const char* sourceFilename, const char* source);
    static void WriteBytecode(Stream* stream, const char* sourceFilename);
    static void FreeFunctionChunks();
    static void FinishCompiling();
    static void Dispose();
    // Every member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();

    static void ReportError(int line, int position, bool isError, const char* format, ...) QUERN_PRINTF(4, 5);
    static void ErrorAt(Token* token, const char* message, bool isError);
    static void Error(const char* message);
    static void ErrorAtCurrent(const char* message);
    static void Warning(const char* message);
    void WarningInFunction(const char* format, ...) QUERN_PRINTF(2, 3);

    // ==== scanner ======================================================================
    static bool IsEOF();
    static bool IsDigit(char c);
    static bool IsHexDigit(char c);
    static bool IsAlpha(char c);
    static bool IsIdentifierStart(char c);
    static bool IsIdentifierBody(char c);
    static char PeekChar();
    static char PeekNextChar();
    static char PrevChar();
    static char AdvanceChar();
    static bool MatchChar(char c);
    static Token MakeToken(int type);
    static Token MakeTokenRaw(int type, const char* text);
    static Token ErrorToken(const char* message);
    static int CheckKeyword(int start, int length, const char* rest, int type);
    virtual void SkipWhitespace();
    virtual int GetKeywordType();
    virtual Token ScanToken();
    virtual ~Compiler();
    Token StringToken();
    Token NumberToken();
    Token IdentifierToken();

    // Parser window.
    void AdvanceToken();
    Token NextToken();
    Token PeekToken();
    Token PrevToken();
    Token PeekNextToken();
    bool CheckToken(int type);
    bool MatchToken(int type);
    bool MatchAssignmentToken();
    void ConsumeToken(int type, const char* message);
    static bool IsAssignmentToken(int type);

    // ==== emitting ======================================================================
    Chunk* CurrentChunk();
    int CodePointer();
    int GetPosition();
    void EmitByte(uint8_t byte);
    void EmitBytes(uint8_t a, uint8_t b);
    void EmitUint16(uint16_t value);
    void EmitUint32(uint32_t value);
    void EmitSint32(int32_t value);
    void EmitFloat(float value);
    void EmitCopy(uint8_t count);
    void PopMultiple(int count);
    int EmitConstant(VMValue value);
    int FindConstant(VMValue value);
    int GetConstantIndex(VMValue value);
    int MakeConstant(VMValue value);
    static uint32_t GetHash(const char* text);
    static uint32_t GetHash(Token token);
    void EmitStringHash(const char* text);
    void EmitStringHash(Token token);
    void EmitGetOperation(uint8_t op, int index, Token name);
    void EmitSetOperation(uint8_t op, int index, Token name);
    void EmitAssignmentToken(Token token);
    void EmitCall(Token name, int argCount, bool isSuper);
    int EmitJump(uint8_t op);
    void PatchJump(int operandAt);
    // Points the forward jump whose operand lies at operandAt to target.
    void PatchJumpTo(int operandAt, int target);
    int GetJump(int from);
    void EmitLoop(int start);
    // A backward distance from the current position (after a 16-bit operand
    // still to be written) to start; reports "Loop body too large.".
    int GetLoopDistance(int start);
    void EmitReturn();
    // Decodes the constant instruction at offset; false for any other.
    static bool GetEmittedConstant(Chunk* chunk, int offset, VMValue* value, int* index);

    // ==== expressions =====================================================================
    static void MakeRules();
    static ParseRule* GetRule(int type);
    void ParsePrecedence(Precedence precedence);
    void GetExpression();
    uint8_t GetArgumentList();
    VMValue MakeString(Token token);
    void NamedVariable(Token name, bool canAssign);

    void GetMap(bool canAssign);
    void GetUnary(bool canAssign);
    void GetGrouping(bool canAssign);
    void GetCall(bool canAssign);
    void GetArray(bool canAssign);
    void GetElement(bool canAssign);
    void GetDot(bool canAssign);
    void GetNew(bool canAssign);
    void GetBinary(bool canAssign);
    void GetHas(bool canAssign);
    void GetLogicalAND(bool canAssign);
    void GetLogicalOR(bool canAssign);
    void GetConditional(bool canAssign);
    void GetVariable(bool canAssign);
    void GetString(bool canAssign);
    void GetInteger(bool canAssign);
    void GetDecimal(bool canAssign);
    void GetLiteral(bool canAssign);
    void GetThis(bool canAssign);
    void GetSuper(bool canAssign);

    // ==== constant folding ================================================================
    int CheckPrefixOptimize(int codeStart, int constantCount, ParseFn prefix);
    int CheckInfixOptimize(int codeStart, int constantCount, ParseFn infix);

    // ==== scopes and names ================================================================
    void ScopeBegin();
    void ScopeEnd();
    void ClearToScope(int depth);
    void PopToScope(int depth);
    int AddLocal(Token name);
    int AddLocal(const char* text, int length);
    int AddHiddenLocal(const char* text, int length);
    void RenameLocal(Local* local, const char* text);
    void RenameLocal(Local* local, const char* text, int length);
    void RenameLocal(Local* local, Token name);
    void MarkInitialized();
    static bool IdentifiersEqual(Token* a, Token* b);
    static int FindNamed(Local* names, int count, Token* name, bool variables, Local** out);
    int ResolveLocal(Token* name, Local** out);
    static int ResolveModuleLocal(Token* name, Local** out);
    int AddModuleLocal(Token name);
    static void AddModuleConstant(Token name, VMValue value);
    static void ClearModuleNames();
    static void ClearCompileRun();
    int DeclareVariable(Token* name, bool isConst);
    int ParseVariable(const char* message, bool isConst);
    int DeclareModuleVariable(Token* name, bool isConst);
    int ParseModuleVariable(const char* message, bool isConst);
    void DefineModuleVariable(int index);
    void DefineVariableToken(Token name, bool isConst);
    void WarnVariablesUnusedUnset();

    // ==== declarations ====================================================================
    void GetDeclaration();
    void GetVariableDeclaration(bool isConst);
    void GetModuleVariableDeclaration();
    void GetEventDeclaration();
    int GetFunction(int type);
    int GetFunction(int type, const std::string& className);
    void GetClassDeclaration();
    void GetMethod(const std::string& className);
    void GetPropertyDeclaration(const std::string& className);
    void GetEnumDeclaration();
    void GetImportDeclaration();
    void GetUsingDeclaration();
    void Initialize(Compiler* enclosing, int scopeDepth, int type);
    void Finish();

    // ==== statements ======================================================================
    void GetStatement();
    void GetBlockStatement();
    void GetIfStatement();
    void GetWhileStatement();
    void GetDoWhileStatement();
    void GetForStatement();
    void GetForEachStatement();
    void GetRepeatStatement();
    void GetSwitchStatement();
    void GetCaseStatement();
    void GetDefaultStatement();
    void GetWithStatement();
    void GetBreakStatement();
    void GetContinueStatement();
    void GetReturnStatement();
    void GetPrintStatement();
    void GetExpressionStatement();
    void StartBreakJumpList();
    void EndBreakJumpList();
    void StartContinueJumpList();
    void EndContinueJumpList();
    void StartSwitchJumpList();
    void EndSwitchJumpList();

    // ==== listing (CompilerListing.cpp) ======================================================
    // The whole instruction's length in bytes, operands included; 1 for a
    // byte that is no opcode.
    static int GetTotalOpcodeSize(uint8_t* op);
    static void DebugChunk(Chunk* chunk, const char* name, int minArity, int maxArity);
    // Lists the instruction at offset; returns the next offset, or the code
    // length plus one when the listing must stop.
    static int DebugInstruction(Chunk* chunk, int offset);
    static int SimpleInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ByteInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ShortInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int LocalInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ConstantInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int HashInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int ClassInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int EnumInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int MethodInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int InvokeInstruction(uint8_t opcode, Chunk* chunk, int offset);
    static int JumpInstruction(uint8_t opcode, int direction, Chunk* chunk, int offset);
    static int WithInstruction(uint8_t opcode, Chunk* chunk, int offset);

private:
    // A prefix ++ or -- waiting for the assignable operand it steps: the
    // step operator and the expression level that operand is parsed at.
    static int& PendingStepOperator;
    static int& PendingStepLevel;
    static int& ExpressionLevel;

    void ResetLocals();
    bool TakePendingStep(uint8_t* stepOp);
    bool StepPendingNow();
    bool IsSingleConstant(int codeStart, VMValue* value);
    void EmitVariableAssignment(uint8_t getOp, uint8_t setOp, int index, Token name);
    void EmitEnumMemberValue(bool first, bool hasExplicit, VMValue* previous, Token member);
    bool InSwitchBody();
    void MoveSwitchBody(int bodyStart, std::vector<SwitchCase>& cases);
};

#endif
