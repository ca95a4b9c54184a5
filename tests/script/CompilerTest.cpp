// The compiler in process: tokens, the instructions that expressions and
// declarations compile to, and constant folding that never changes a result.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/MemoryStream.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/ScriptManager.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

// ---- tokens -------------------------------------------------------------------------------

struct Scanned {
    int Type;
    std::string Text;
    int Line;
    int Pos;
};

std::vector<Scanned> Scan(const char* source) {
    Compiler compiler;
    Compiler::scanner = {1, source, source, source, "t.qsl"};
    std::vector<Scanned> tokens;
    for (int i = 0; i < 64; i++) {
        Token token = compiler.ScanToken();
        // Text is copied out of Start and Length, so each record owns its bytes; for an error
        // token these hold the message, such as "Unexpected character.", not source text.
        tokens.push_back({token.Type, std::string(token.Start, (size_t)token.Length), token.Line, token.Pos});
        if (token.Type == TOKEN_EOF)
            break;
    }
    return tokens;
}

// Only the types, in scan order, including the closing TOKEN_EOF.
std::vector<int> Types(const char* source) {
    std::vector<int> types;
    for (const Scanned& token : Scan(source))
        types.push_back(token.Type);
    return types;
}

TEST(CompilerScannerTest, SplitsTextIntoTokensByLongestMatch) {
    struct Case {
        const char* Source;
        std::vector<int> Types;
    };
    const int ID = TOKEN_IDENTIFIER, END = TOKEN_EOF;
    // Each case pins down the longest-match rule or an edge. "x---y" scans as "--" then "-". "1.
    // .5" yields NUMBER DOT DOT NUMBER, so a dot neither ends nor starts a number. "12ab" is a
    // number followed by an identifier. "0x" with no digits is still a number. Keywords are
    // case-sensitive, so "Class", "print2" and "nulls" are identifiers. An unclosed block comment
    // runs to the end without an error. A string whose last byte is an escaping backslash is an
    // error.
    const std::vector<Case> cases = {
        {"", {END}},
        {"a<<=b", {ID, TOKEN_ASSIGNMENT_BITWISE_LEFT, ID, END}},
        {"a<<b", {ID, TOKEN_BITWISE_LEFT, ID, END}},
        {"a<=b", {ID, TOKEN_LESS_EQUAL, ID, END}},
        {"a>>=b>>c>=d>e", {ID, TOKEN_ASSIGNMENT_BITWISE_RIGHT, ID, TOKEN_BITWISE_RIGHT, ID, TOKEN_GREATER_EQUAL,
                           ID, TOKEN_GREATER, ID, END}},
        {"x---y", {ID, TOKEN_DECREMENT, TOKEN_MINUS, ID, END}},
        {"+++=", {TOKEN_INCREMENT, TOKEN_ASSIGNMENT_PLUS, END}},
        {"&&&=|||=^=%=*=/=!===", {TOKEN_LOGICAL_AND, TOKEN_ASSIGNMENT_BITWISE_AND, TOKEN_LOGICAL_OR,
                                  TOKEN_ASSIGNMENT_BITWISE_OR, TOKEN_ASSIGNMENT_BITWISE_XOR,
                                  TOKEN_ASSIGNMENT_MODULO, TOKEN_ASSIGNMENT_MULTIPLY, TOKEN_ASSIGNMENT_DIVISION,
                                  TOKEN_NOT_EQUALS, TOKEN_EQUALS, END}},
        {"{}()[].~,;:?", {TOKEN_LEFT_BRACE, TOKEN_RIGHT_BRACE, TOKEN_LEFT_PAREN, TOKEN_RIGHT_PAREN,
                          TOKEN_LEFT_SQUARE_BRACE, TOKEN_RIGHT_SQUARE_BRACE, TOKEN_DOT, TOKEN_BITWISE_NOT,
                          TOKEN_COMMA, TOKEN_SEMICOLON, TOKEN_COLON, TOKEN_TERNARY, END}},
        {"a /* never closed", {ID, END}},
        {"a // to the end", {ID, END}},
        {"0X1f 0x 12 1.5", {TOKEN_NUMBER, TOKEN_NUMBER, TOKEN_NUMBER, TOKEN_DECIMAL, END}},
        {"1. .5 12ab", {TOKEN_NUMBER, TOKEN_DOT, TOKEN_DOT, TOKEN_NUMBER, TOKEN_NUMBER, ID, END}},
        {"$name _name Class class Print print2 nulls", {ID, ID, ID, TOKEN_CLASS, ID, ID, ID, END}},
        {"and as break case class const continue default do else enum event false for foreach from has if "
         "import in local namespace new null or print repeat return static super switch this true typeof using "
         "var while with",
         {TOKEN_AND, TOKEN_AS, TOKEN_BREAK, TOKEN_CASE, TOKEN_CLASS, TOKEN_CONST, TOKEN_CONTINUE, TOKEN_DEFAULT,
          TOKEN_DO, TOKEN_ELSE, TOKEN_ENUM, TOKEN_EVENT, TOKEN_FALSE, TOKEN_FOR, TOKEN_FOREACH, TOKEN_FROM,
          TOKEN_HAS, TOKEN_IF, TOKEN_IMPORT, TOKEN_IN, TOKEN_LOCAL, TOKEN_NAMESPACE, TOKEN_NEW, TOKEN_NULL,
          TOKEN_OR, TOKEN_PRINT, TOKEN_REPEAT, TOKEN_RETURN, TOKEN_STATIC, TOKEN_SUPER, TOKEN_SWITCH, TOKEN_THIS,
          TOKEN_TRUE, TOKEN_TYPEOF, TOKEN_USING, TOKEN_VAR, TOKEN_WHILE, TOKEN_WITH, END}},
        {"# @ ` \\ '", {TOKEN_ERROR, TOKEN_ERROR, TOKEN_ERROR, TOKEN_ERROR, TOKEN_ERROR, END}},
        {"\"a\\\"b\" \"\\\\\" x", {TOKEN_STRING, TOKEN_STRING, ID, END}},
        {"\"ends with \\", {TOKEN_ERROR, END}},
    };
    // The source is streamed with a failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(Types(c.Source), c.Types) << c.Source;
}

TEST(CompilerScannerTest, CountsLinesAndBytePositions) {
    // The tokens are a, b, c, the two-line string, d, '#' and EOF. A block comment and a string
    // that span a newline both advance the line count.
    std::vector<Scanned> tokens = Scan("a\n\tb /* x\n y */ c\n\"two\nlines\" d\n#");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[0].Line, 1);
    EXPECT_EQ(tokens[1].Line, 2);
    EXPECT_EQ(tokens[1].Pos, 2);  // a tab counts as one column
    EXPECT_EQ(tokens[2].Line, 3);
    EXPECT_EQ(tokens[2].Pos, 7);
    EXPECT_EQ(tokens[3].Text, "\"two\nlines\"");
    EXPECT_EQ(tokens[3].Line, 5);  // the line on which the string ends
    EXPECT_EQ(tokens[4].Line, 5);
    EXPECT_EQ(tokens[4].Pos, 8);
    EXPECT_EQ(tokens[5].Text, "Unexpected character.");
    EXPECT_EQ(tokens[5].Line, 6);
    EXPECT_EQ(tokens[5].Pos, 1);
    EXPECT_EQ(tokens[6].Type, TOKEN_EOF);

    std::vector<Scanned> empty = Scan("");
    EXPECT_EQ(empty[0].Line, 1);
    EXPECT_EQ(empty[0].Pos, 1);
    std::vector<Scanned> open = Scan("x \"abc");
    EXPECT_EQ(open[1].Text, "Unterminated string.");
    EXPECT_EQ(open[1].Pos, 6);  // the 0-based column of the end of the text
}

// ---- compiling ----------------------------------------------------------------------------

class CompilerTest : public ScriptTest {
protected:
    // The base fixture is set up first, then the compiler's static state. Errors go to the console
    // so that a failing CompileSource shows why.
    void SetUp() override {
        ScriptTest::SetUp();
        Compiler::Init();
        Compiler::ReportErrorsToConsole = true;
    }
    void TearDown() override {
        // Compile state is freed only while a Compile left it live. Run frees it itself and clears
        // the flag, so nothing is freed twice.
        if (compiled) {
            Compiler::FreeFunctionChunks();
            Compiler::FinishCompiling();
        }
        Compiler::Dispose();
        ScriptTest::TearDown();
    }

    // Compiles a source that holds no syntax error; the functions stay in
    // Compiler::Functions until the next call or the end of the test.
    std::vector<ObjFunction*>& Compile(const std::string& source) {
        // The previous compile's chunks are freed before a new one starts, so ObjFunction pointers
        // from an earlier call must not be used after this one.
        if (compiled) {
            Compiler::FreeFunctionChunks();
            Compiler::FinishCompiling();
        }
        // The source is kept in a member so the pointer passed to CompileSource stays valid until
        // the next compile.
        text = source;
        Compiler::PrepareCompiling();
        Compiler compiler;
        // A compile failure fails the test but still marks the state compiled, so TearDown
        // releases it.
        EXPECT_TRUE(compiler.CompileSource("t.qsl", text.c_str()));
        compiled = true;
        return Compiler::Functions;
    }

    // The main function's code, without its final OP_NULL OP_RETURN.
    std::vector<uint8_t> MainCode(const std::string& source) {
        // Functions[0] is the main function, as the declarations test checks by name.
        Chunk& chunk = Compile(source)[0]->Chunk;
        std::vector<uint8_t> code(chunk.Code, chunk.Code + chunk.Count);
        EXPECT_GE(code.size(), 2u);
        code.resize(code.size() - 2);
        return code;
    }

    // Compiles and runs the source the way the engine loads it; the lines
    // it printed.
    std::vector<std::string> Run(const std::string& source) {
        Compile(source);
        MemoryStream* stream = MemoryStream::New((size_t)64);
        // The whole compile is serialized to the stream; afterwards Position() is the byte count.
        Compiler::WriteBytecode(stream, "t.qsl");
        size_t size = stream->Position();
        // The bytes are copied into a buffer of their own before the stream is closed.
        uint8_t* data = (uint8_t*)Memory::Malloc(size);
        memcpy(data, stream->Start, size);
        stream->Close();
        // The compiler's state is released here, before the bytecode runs. The flag is cleared so
        // TearDown and the next Compile skip it.
        Compiler::FreeFunctionChunks();
        Compiler::FinishCompiling();
        compiled = false;

        // Each Run registers under a fresh key: with n sources already stored the key is 0x1000 +
        // n, so a second Run in one test does not reuse the first one's key.
        uint32_t hash = 0x1000 + (uint32_t)ScriptManager::Sources->Count;
        BytecodeContainer container = {data, (uint32_t)size};
        ScriptManager::Sources->Put(hash, container);
        // This call discards earlier log output, so the NewLog after running returns only this
        // run's lines.
        NewLog();
        EXPECT_TRUE(ScriptManager::RunBytecode(container, hash));
        std::vector<std::string> lines;
        std::istringstream log(NewLog());
        // Only lines carrying the INFO prefix are kept, with the prefix stripped. Other log lines
        // are dropped, so a print that failed shows up as a missing line.
        for (std::string line; std::getline(log, line);) {
            if (line.compare(0, 11, "     INFO: ") == 0)
                lines.push_back(line.substr(11));
        }
        return lines;
    }

    static std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // The hash is split low byte first, the order in which operands appear in code (120 is
    // 120,0,0,0). A hash of 0x11223344 gives 44 33 22 11.
    static std::vector<uint8_t> Hash(const char* name) {
        uint32_t hash = NameHash(name);
        return {(uint8_t)hash, (uint8_t)(hash >> 8), (uint8_t)(hash >> 16), (uint8_t)(hash >> 24)};
    }
    static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

private:
    std::string text;
    bool compiled = false;
};

TEST_F(CompilerTest, LiteralsCompileToTheirSmallestForm) {
    // The literals 1 and 0 take the one-byte TRUE and FALSE. -1 is folded into a single INTEGER.
    // 0xFFFFFFFF compiles to 2147483647 and 3000000000 to -2147483648.
    EXPECT_EQ(MainCode("print 1;"), Bytes({OP_TRUE, OP_PRINT}));
    EXPECT_EQ(MainCode("print 0;"), Bytes({OP_FALSE, OP_PRINT}));
    EXPECT_EQ(MainCode("print -1;"), Bytes({OP_INTEGER, 0xFF, 0xFF, 0xFF, 0xFF, OP_PRINT}));
    EXPECT_EQ(MainCode("print 0xFFFFFFFF;"), Bytes({OP_INTEGER, 0xFF, 0xFF, 0xFF, 0x7F, OP_PRINT}));
    EXPECT_EQ(MainCode("print 3000000000;"), Bytes({OP_INTEGER, 0, 0, 0, 0x80, OP_PRINT}));
    EXPECT_EQ(MainCode("print 2 * 60;"), Bytes({OP_INTEGER, 120, 0, 0, 0, OP_PRINT}));
    // 1.5 + 1 folds to the decimal 2.5, whose float bits 0x40200000 are stored low byte first.
    EXPECT_EQ(MainCode("print 1.5 + 1;"), Bytes({OP_DECIMAL, 0, 0, 0x20, 0x40, OP_PRINT}));

    // A string used twice in one function is stored once; operand strings
    // that a fold consumed are dropped from the table.
    Chunk& chunk = Compile("print \"x\"; print \"x\"; print \"a\" + 1;")[0]->Chunk;
    // "x" is stored once for both prints. "a" + 1 folds to "a1", and the operand "a" leaves no
    // entry, which leaves exactly two constants.
    ASSERT_EQ(chunk.Constants->size(), 2u);
    EXPECT_STREQ(AsCString((*chunk.Constants)[0]), "x");
    EXPECT_STREQ(AsCString((*chunk.Constants)[1]), "a1");

    // With optimizations off, 1 becomes a full INTEGER and -1 is negated at run time.
    Compiler::DoOptimizations = false;
    EXPECT_EQ(MainCode("print 1;"), Bytes({OP_INTEGER, 1, 0, 0, 0, OP_PRINT}));
    EXPECT_EQ(MainCode("print -1;"), Bytes({OP_INTEGER, 1, 0, 0, 0, OP_NEGATE, OP_PRINT}));
}

TEST_F(CompilerTest, CallsAndPropertiesCompileToInvokes) {
    // The arguments are pushed after the receiver (1 as TRUE, 2 as INTEGER). INVOKE carries the
    // argument count 2, the name hash and a 0 byte, and the statement's result is popped.
    EXPECT_EQ(MainCode("a.b(1, 2);"),
              Join({{OP_GET_GLOBAL}, Hash("a"), {OP_TRUE, OP_INTEGER, 2, 0, 0, 0, OP_INVOKE, 2}, Hash("b"),
                    {0, OP_POP}}));
    Compile("class A { M() { super.b(); } }");
    Chunk& method = Compiler::Functions[1]->Chunk;
    std::vector<uint8_t> code(method.Code, method.Code + method.Count);
    // Through super the receiver is local 0, the call takes no arguments, and the byte after the
    // name is 1 instead of 0.
    EXPECT_EQ(code, Join({{OP_GET_LOCAL, 0, OP_INVOKE, 0}, Hash("b"), {1, OP_POP, OP_NULL, OP_RETURN}}));
}

TEST_F(CompilerTest, DeclarationsSetFunctionsAndConstants) {
    std::vector<ObjFunction*>& functions = Compile("event F(a, [b, c]) { const k = 2 + 3; return k; }");
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_STREQ(functions[0]->Name->Chars, "main");
    EXPECT_STREQ(functions[1]->Name->Chars, "F");
    // The bracketed parameters are optional: three in all, one required.
    EXPECT_EQ(functions[1]->Arity, 3);
    EXPECT_EQ(functions[1]->MinArity, 1);
    // The local constant costs no code: its reads are its value.
    std::vector<uint8_t> body(functions[1]->Chunk.Code, functions[1]->Chunk.Code + functions[1]->Chunk.Count);
    // k folds to 5, so return k emits INTEGER 5 and RETURN. The function still ends with NULL
    // RETURN after it.
    EXPECT_EQ(body, Bytes({OP_INTEGER, 5, 0, 0, 0, OP_RETURN, OP_NULL, OP_RETURN}));

    // Only comments: one function, null and return.
    std::vector<ObjFunction*>& empty = Compile("// nothing\n/* here */");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(empty[0]->Chunk.Code, empty[0]->Chunk.Code + empty[0]->Chunk.Count),
              Bytes({OP_NULL, OP_RETURN}));
    // OpcodeCount counts instructions; here the two instructions are also two bytes.
    EXPECT_EQ(empty[0]->Chunk.OpcodeCount, 2);
}

TEST_F(CompilerTest, NamedEnumMembersLeaveNothingOnTheStack) {
    // The enum is created and defined as a constant, then fetched again. A is given 0 (FALSE)
    // through COPY, SAVE_VALUE and ADD_ENUM, and the closing POP leaves the stack as it was.
    EXPECT_EQ(MainCode("enum E { A }"),
              Join({{OP_NEW_ENUM}, Hash("E"), {OP_DEFINE_CONSTANT}, Hash("E"), {OP_GET_GLOBAL}, Hash("E"),
                    {OP_FALSE, OP_COPY, 1, OP_SAVE_VALUE, OP_ADD_ENUM}, Hash("A"), {OP_POP}}));
    // B = 5 makes C 6. If the enum left a value on the stack, the block local x would land in a
    // different slot; with the stack clean, x + E.C prints 7 + 6 = 13.
    EXPECT_EQ(Run("var before = 1; enum E { A, B = 5, C } var after = 2;\n"
                  "{ var x = 7; print x + E.C; }"),
              std::vector<std::string>{"13"});
}

TEST_F(CompilerTest, PrefixStepsStoreAndYieldTheNewValue) {
    // The expected lines trace as follows. g goes from 1 to 2 and stays 2. In F, l = 5 and r = --l
    // make r and l both 4, so F returns 44. ++a[1] makes a[1] 3, and 3 + 3 = 6. --p.v takes 9 to
    // 8, which is stored.
    EXPECT_EQ(Run("var g = 1;\nprint ++g;\nprint g;\n"
                  "event F() { var l = 5; var r = --l; return r * 10 + l; }\nprint F();\n"
                  "var a = [1, 2];\nprint ++a[1] + a[1];\n"
                  "class P { P() { this.v = 9; } }\nvar p = new P();\nprint --p.v;\nprint p.v;\n"),
              (std::vector<std::string>{"2", "2", "44", "6", "8", "8"}));
}

// ---- folding --------------------------------------------------------------------------------

struct FoldCase {
    std::string Expression;
    // The same operation on the globals l and r, which the compiler cannot fold.
    std::string Runtime;
};

// Every operator with every kind of constant operand, folded and at run time.
std::vector<FoldCase> FoldCases() {
    // The values include both int32 limits, zero, negatives, decimals including 0.0, a string and
    // null.
    const std::vector<std::string> values = {"7", "-3", "0", "33", "2147483647", "-2147483648", "2.5", "-0.5",
                                             "0.0", "\"ab\"", "null"};
    const std::vector<std::string> operators = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                                "==", "!=", "<", "<=", ">", ">="};
    std::vector<FoldCase> cases;
    for (const std::string& left : values) {
        for (const std::string& op : operators) {
            for (const std::string& right : values) {
                // A pair counts as numeric only when neither side is a string or null. Other pairs
                // are tried only with +, == and !=. Of 11 values, 9 are numeric, giving 81·16 +
                // 40·3 = 1416 binary cases.
                bool number = left[0] != '"' && left != "null" && right[0] != '"' && right != "null";
                if (!number && op != "+" && op != "==" && op != "!=")
                    continue;
                cases.push_back({left + " " + op + " " + right,
                                 "l = " + left + "; r = " + right + "; print l " + op + " r;"});
            }
        }
    }
    for (const char* op : {"-", "~", "!"}) {
        for (const std::string& value : values) {
            // Minus and ~ take only the 9 numeric values; ! takes all 11, for 29 unary cases. The
            // value is wrapped in parentheses, as in "-(2147483647)".
            if (strcmp(op, "!") != 0 && (value[0] == '"' || value == "null"))
                continue;
            cases.push_back({op + ("(" + value + ")"), "l = " + value + "; print " + op + "l;"});
        }
    }
    return cases;
}

TEST_F(CompilerTest, FoldingNeverChangesAResult) {
    std::vector<FoldCase> cases = FoldCases();
    // l and r are declared once, and each case reassigns them.
    std::string folded, runtime = "var l; var r;\n";
    for (const FoldCase& c : cases) {
        folded += "print " + c.Expression + ";\n";
        runtime += c.Runtime + "\n";
    }
    std::vector<std::string> foldedLines = Run(folded);
    std::vector<std::string> runtimeLines = Run(runtime);
    // The counts are checked first: a case that printed nothing would shift every later line out
    // of pairing.
    ASSERT_EQ(foldedLines.size(), cases.size());
    ASSERT_EQ(runtimeLines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(foldedLines[i], runtimeLines[i]) << cases[i].Expression;
}

TEST_F(CompilerTest, FoldingLeavesRunTimeErrorsToRunTime) {
    struct Case {
        const char* Expression;
        // A null Result means the expression must stay unfolded, because it can fail or has no
        // constant form.
        const char* Result;  // the folded constant's text; null when nothing folds
    };
    const Case cases[] = {
        {"-7 % 3", "-1"},          {"-7 / 2", "-3"},        {"-8 >> 1", "-4"},       {"1 << 33", "2"},
        {"!null", "1"},            {"!\"x\"", "0"},          {"!0.0", "1.000000"},    {"!2.5", "0.000000"},
        {"1 == 1.0", "1"},         {"\"ab\" == \"ab\"", "1"}, {"1 + \"a\"", "\"1a\""}, {"~2.5", "-3.000000"},
        {"-2147483648 / -1", "-2147483648"}, {"-2147483648 % -1", "0"},
        {"10 / 0", nullptr},       {"10 % 0", nullptr},     {"1.0 / 0.0", nullptr},  {"\"a\" * 2", nullptr},
        {"null + 1", nullptr},     {"-\"a\"", nullptr},     {"typeof 1", nullptr},   {"1 && 2", nullptr},
    };
    for (const Case& c : cases) {
        Chunk& chunk = Compile(std::string("print ") + c.Expression + ";")[0]->Chunk;
        int size = Compiler::GetTotalOpcodeSize(chunk.Code);
        VMValue value;
        int index;
        // A folded statement is exactly one constant-pushing instruction followed by PRINT, NULL
        // and RETURN, three bytes. For "-7 % 3" that is INTEGER's five bytes plus three, matching
        // Count 8.
        bool single = size + 3 == chunk.Count && Compiler::GetEmittedConstant(&chunk, 0, &value, &index);
        EXPECT_EQ(single, c.Result != nullptr) << c.Expression;
        if (single && c.Result) {
            // Decimals print with six digits and strings print quoted, which is why "-3.000000"
            // and "\"1a\"" are expected.
            EXPECT_EQ(PrintedValue(value), c.Result) << c.Expression;
        }
    }
}

}  // namespace
