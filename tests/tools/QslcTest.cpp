// The qslc tool: exact syntax-error reports, warnings, settings, and the
// files that `qslc build` writes, loaded back by the script manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/hash/Murmur.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"
#include "script/support/ScriptFixture.h"
#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

// Appends count copies of text; a count of zero or less gives an empty string, which is how
// manyLocals below starts as just "event F() {\n".
std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; i++)
        result += text;
    return result;
}

std::string Report(const char* file, int line, int position, const std::string& message) {
    return "In file '" + std::string(file) + "' on line " + std::to_string(line) + ", position " +
           std::to_string(position) + ":\n    " + message + "\n\n";
}

// One syntax error case: the source, and the 1-based line, 1-based column and message that qslc
// must report for it.
struct ErrorCase {
    std::string Source;
    int Line;
    int Position;
    std::string Message;
};

// Overwrites the named file in dir on every call, so cases can share one directory, and runs `qslc
// run` on it from dir.Path().
QslcResult RunSource(TempDir& dir, const std::string& source, const std::string& name = "a.qsl") {
    WriteWholeFile(dir.File(name), source);
    return RunQslc(dir.Path(), {"run", name});
}

}  // namespace

TEST(QslcTest, ReportsSyntaxErrorsExactlyAndEndsWith255) {
    std::string manyLocals = "event F() {\n" + Repeat("var v" + std::string("x") + ";", 0);
    for (int i = 1; i <= 255; i++)
        manyLocals += "var v" + std::to_string(i) + ";\n";
    manyLocals += "}";
    // Builds 256 arguments. "F(" fills columns 1–2, and the 255 copies of "1, " fill 3–767, so the
    // last "1" sits at column 768.
    std::string manyArguments = "F(" + Repeat("1, ", 255) + "1);";
    std::string manyEvents;
    for (int i = 0; i < 256; i++)
        manyEvents += "event E" + std::to_string(i) + "() {}\n";

    // Positions are the column of the token's first character. In "print x # y;", the '#' is at
    // column 9. At end of file, the position is one past the last character: 8 for "print 1".
    const std::vector<ErrorCase> cases = {
        {"var x = 1;\nvar y = 2;\nprint x # y;", 3, 9, "Unexpected character."},
        {"var a;\n\n  a = @;", 3, 7, "Unexpected character."},
        {"print 1", 1, 8, " at end of file: Expected \";\" after value."},
        {"var s = \"abc", 1, 12, "Unterminated string."},
        {";", 1, 1, " at ';': Expected expression."},
        {"a + b = 3;", 1, 7, " at '=': Invalid assignment target."},
        {"++f();", 1, 1, " at '++': Invalid assignment target."},
        {"return 1;", 1, 1, " at 'return': Cannot return from top-level code."},
        {"class A { A() { return 1; } }", 1, 17, " at 'return': Cannot return a value from an initializer."},
        {"event F() { var a = 1; var a = 2; }", 1, 28,
         " at 'a': Variable with this name already declared in this scope."},
        {"event F() { const k = 1; const k = 2; }", 1, 32,
         " at 'k': Constant with this name already declared in this scope."},
        {"event F() { var x = x; }", 1, 21, " at 'x': Cannot read local variable in its own initializer."},
        {"event F() { const k = 2 + 3; k = 1; }", 1, 30, " at 'k': Attempted to assign to constant!"},
        {"repeat (3, i) i = 0;", 1, 15, " at 'i': Attempted to assign to constant!"},
        {"var y = 1; const k = y;", 1, 22, " at 'y': \"const\" variables must be set to a constant."},
        {"const k;", 1, 8, " at ';': \"const\" variables must have an explicit constant declaration."},
        {"switch (1) { case 1: var v = 1; }", 1, 22, " at 'var': Cannot initialize variable inside switch statement."},
        {"break;", 1, 1, " at 'break': Cannot break outside of loop or switch statement."},
        {"continue;", 1, 1, " at 'continue': Can't continue outside of loop."},
        {"case 1: print 1;", 1, 1, " at 'case': Cannot use case label outside of switch statement."},
        {"enum { A = y }", 1, 8, " at 'A': Manual enum value must be constant."},
        {"event F() { local var a; }", 1, 13, " at 'local': Cannot use local declaration outside of top-level code."},
        {"local var a; local const a = 1;", 1, 26, " at 'a': Local with this name already declared in this module."},
        {"print \"a\\q\";", 1, 7, " at '\"a\\q\"': Unknown escape character"},
        {"print {1: 2};", 1, 8, " at '1': Expected string as map key."},
        {"print super;", 1, 7, " at 'super': Expect '.' after 'super'."},
        {"print 100 % ;", 1, 13, " at ';': Expected expression."},
        {manyLocals, 256, 5, " at 'v255': Too many local variables in function."},
        {manyArguments, 1, 768, " at '1': Cannot have more than 255 arguments."},
        {manyEvents, 256, 7, " at 'E255': Too many functions in one file."},
    };
    // One directory for every case; RunSource replaces a.qsl each time.
    TempDir dir;
    for (const ErrorCase& c : cases) {
        QslcResult result = RunSource(dir, c.Source);
        // Status 255 marks a syntax error; streaming the message names the failing case in the
        // test output.
        EXPECT_EQ(result.Status, 255) << c.Message;
        EXPECT_EQ(result.Stderr, Report("a.qsl", c.Line, c.Position, c.Message));
        // Nothing is printed, because top-level code never runs once compilation fails.
        EXPECT_EQ(result.Stdout, "") << c.Message;
    }

    // Percent signs in the file name and the token are printed, not read as formats.
    QslcResult result = RunSource(dir, "print 5 %%s;", "100%s.qsl");
    // In "print 5 %%s;", the first '%' (column 9) is the modulo operator, so the second one, at
    // column 10, is where an expression was expected.
    EXPECT_EQ(result.Stderr, Report("100%s.qsl", 1, 10, " at '%': Expected expression."));
}

// The jump limit lies between 31,200 bytes, which compiles, and 33,800 bytes, which does not, for
// forward and backward jumps alike.
TEST(QslcTest, JumpsAreLimitedToWhatTheInterpreterReads) {
    TempDir dir;
    // 13 bytes per statement: a body of 2,400 jumps 31,200 bytes and runs.
    std::string body = Repeat("n = n + 1;\n", 2400);
    // The forward jump over the if body must fit; n is 0, so the body runs once and prints 2400.
    QslcResult fits = RunSource(dir, "var n = 0;\nif (n == 0) {\n" + body + "}\nprint n;\n");
    EXPECT_EQ(fits.Status, 0) << fits.Stderr;
    EXPECT_EQ(PrintedLines(fits.Stdout), std::vector<std::string>{"2400"});
    // The backward jump of the while loop covers the same body: it runs twice (2400, then 4800)
    // before n < 4800 fails.
    QslcResult loop = RunSource(dir, "var n = 0;\nwhile (n < 4800) {\n" + body + "}\nprint n;\n");
    EXPECT_EQ(PrintedLines(loop.Stdout), std::vector<std::string>{"4800"});

    // 2,600 statements (33,800 bytes) cannot be jumped over.
    std::string tooLong = Repeat("n = n + 1;\n", 2600);
    QslcResult forward = RunSource(dir, "var n = 0;\nif (n) {\n" + tooLong + "}\n");
    EXPECT_EQ(forward.Stderr, Report("a.qsl", 2603, 1, " at '}': Too much code to jump over."));
    QslcResult back = RunSource(dir, "var n = 0;\ndo {\n" + tooLong + "} while (n < 0);\n");
    EXPECT_EQ(back.Stderr, Report("a.qsl", 2603, 16, " at ';': Loop body too large."));
}

// Nesting goes through native recursion in the compiler, so it is limited
// with a syntax error rather than left to overflow the native stack; array
// and map literals hold all their elements on the value stack at once.
TEST(QslcTest, NestingAndLiteralsAreLimitedWithASyntaxError) {
    // The expected messages below are this text, prefixed with the token at which the limit was
    // hit.
    TempDir dir;
    const std::string nested = "Code nested too deeply: more than 1000 levels of statements and expressions.";
    // Each of these has one item past its limit: 8,193 array elements and 4,097 map entries. For
    // the map, the report names the entry's value token '1'.
    std::string elements = Repeat("1,", 8192);
    std::string entries;
    for (int i = 0; i < 4097; i++)
        entries += "\"k" + std::to_string(i) + "\": 1,";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";", " at '(': " + nested},
        {"var a;\n" + Repeat("a = ", 100000) + "1;", " at '=': " + nested},
        {Repeat("{", 1000000) + Repeat("}", 1000000), " at '{': " + nested},
        {"var x = 1;\n" + Repeat("if (x) ", 100000) + "print x;", " at '(': " + nested},
        {"print " + Repeat("- ", 100000) + "1;", " at '-': " + nested},
        {"print " + Repeat("[", 100000) + Repeat("]", 100000) + ";", " at '[': " + nested},
        {"var a = [" + elements + "1];", " at '1': Cannot have more than 8192 elements in an array literal."},
        {"var m = {" + entries + "};", " at '1': Cannot have more than 4096 entries in a map literal."},
    };
    // Only the message is checked, not its position. substr(0, 400) keeps failure output short
    // when the source lines are huge.
    for (const auto& [source, message] : cases) {
        QslcResult result = RunSource(dir, source);
        EXPECT_EQ(result.Status, 255) << message;
        EXPECT_NE(result.Stderr.find(message), std::string::npos) << result.Stderr.substr(0, 400);
    }

    // Just inside the limits, everything compiles and runs.
    std::string deep = "var n = 1;\n" + Repeat("{ ", 990) + "print n;" + Repeat(" }", 990) + "\nprint " +
                       Repeat("(", 990) + "Array.Length([" + elements.substr(0, elements.size() - 1) + "])" + Repeat(")", 990) + ";";
    // 990 levels of braces and 990 of parentheses stay under the 1,000-level limit. The array
    // holds exactly 8,192 elements, because the trailing comma is cut, so Array.Length prints
    // 8192.
    QslcResult fits = RunSource(dir, deep);
    EXPECT_EQ(fits.Status, 0) << fits.Stderr.substr(0, 400);
    EXPECT_EQ(PrintedLines(fits.Stdout), (std::vector<std::string>{"1", "8192"}));
}

// Module locals are found by name, not by a search through all of them:
// 65,000 of them (the most a file may hold) and 2,000,000 reads of the first
// one would take the old linear search minutes.
TEST(QslcTest, ModuleLocalsResolveInLinearTime) {
    TempDir dir;
    std::string source;
    // 65,000 module locals on as many lines, each set to its own index.
    const int count = 65000;
    for (int i = 0; i < count; i++)
        source += "local var v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // Ten reads per line, times 200,000 lines, gives the 2,000,000 reads of v0.
    std::string reads = "v0;v0;v0;v0;v0;v0;v0;v0;v0;v0;\n";
    source += Repeat(reads, 200000);
    // Prints v0 + v64999 = 0 + 64999, so both ends of the table resolve.
    source += "print v0 + v" + std::to_string(count - 1) + ";\n";
    QslcResult result = RunSource(dir, source);
    EXPECT_EQ(result.Status, 0) << result.Stderr.substr(0, 400);
    EXPECT_EQ(PrintedLines(result.Stdout), std::vector<std::string>{std::to_string(count - 1)});

    QslcResult twice = RunSource(dir, "local var a;\nlocal var b;\nlocal var a;\n");
    EXPECT_EQ(twice.Stderr, Report("a.qsl", 3, 11, " at 'a': Local with this name already declared in this module."));
}

TEST(QslcTest, WarningsFollowTheCompilerSettings) {
    TempDir dir;
    const std::string source =
        "local var moduleUnused = 1;\n"
        "local var moduleConst = 2;\n"
        "print moduleConst;\n"
        "event F(parameter) {\n"
        "    var outer = 1;\n"
        "    {\n"
        "        var unused = 1;\n"
        "        var fixed = 2;\n"
        "        var changed = 3;\n"
        "        changed = fixed;\n"
        "        print changed;\n"
        "    }\n"
        "}\n"
        "class C { M() { { var lonely; } } }\n"
        "{ var top = 5; print top; }\n"
        "enum { A = \"x\", B }\n";
    WriteWholeFile(dir.File("a.qsl"), source);

    // Warnings appear only with both log and showWarnings set to true, and they go to standard
    // output, not standard error.
    WriteWholeFile(dir.File("config.ini"), "[compiler]\nlog = true\nshowWarnings = true\n");
    QslcResult shown = RunQslc(dir.Path(), {"run", "a.qsl"});
    EXPECT_EQ(shown.Status, 0) << shown.Stderr;
    // Each entry is one whole warning block as printed, including its trailing blank lines; the
    // enum block ends with three newlines. The enum warning is at the '}' after B (column 19),
    // because B follows a string-valued A. Within a block, the order of variables is the order
    // qslc prints them.
    const std::string expected[] = {
        "  WARNING: In file 'a.qsl' on line 16, position 19:\n     at '}': Current enum base is a non-number, "
        "this enum value will be null!\n\n\n",
        "  WARNING: In function 'F' of file 'a.qsl':\n    Variable 'unused' is unused. (Declared on line 7)\n"
        "    Variable 'fixed' can be const. (Declared on line 8)\n\n",
        "  WARNING: In method 'C::M' of file 'a.qsl':\n    Variable 'lonely' is unused. (Declared on line 14)\n\n",
        "  WARNING: In top level code of file 'a.qsl':\n    Variable 'moduleUnused' is unused. (Declared on line 1)\n"
        "    Variable 'top' can be const. (Declared on line 15)\n"
        "    Variable 'moduleConst' can be const. (Declared on line 2)\n\n",
    };
    // Each block must appear somewhere in the output; the order of the blocks among themselves is
    // not checked.
    for (const std::string& warning : expected)
        EXPECT_NE(shown.Stdout.find(warning), std::string::npos) << warning << "\n---\n" << shown.Stdout;

    // showWarnings without log has no effect.
    WriteWholeFile(dir.File("config.ini"), "[compiler]\nshowWarnings = true\n");
    // Same source; only config.ini changed, so no other cause can hide the warnings.
    QslcResult quiet = RunQslc(dir.Path(), {"run", "a.qsl"});
    EXPECT_EQ(quiet.Stdout.find("WARNING"), std::string::npos) << quiet.Stdout;
}

TEST(QslcTest, OptimizationsCanBeTurnedOff) {
    TempDir dir;
    WriteWholeFile(dir.File("a.qsl"), "const k = 2;\nprint -1 + k;\n");
    // This runs before config.ini exists, so folding is on: -1 + 2 prints 1.
    EXPECT_EQ(PrintedLines(RunQslc(dir.Path(), {"run", "a.qsl"}).Stdout), std::vector<std::string>{"1"});
    // Without folding, -1 is no single constant instruction.
    WriteWholeFile(dir.File("config.ini"), "[compiler]\noptimizations = false\n");
    // With folding off, "-1" is a negation of 1 rather than one constant, so const rejects it at
    // the '1' in column 12.
    WriteWholeFile(dir.File("b.qsl"), "const k = -1;\n");
    QslcResult result = RunQslc(dir.Path(), {"run", "b.qsl"});
    EXPECT_EQ(result.Stderr, Report("b.qsl", 1, 12, " at '1': \"const\" variables must be set to a constant."));
}

TEST(QslcTest, RunCallsUpdateOncePerFrame) {
    TempDir dir;
    WriteWholeFile(dir.File("a.qsl"), "var n = 0;\nevent Update() { n++; print n; }\n");
    // Update runs once per frame after the top level, so three frames print 1, 2, 3.
    QslcResult result = RunQslc(dir.Path(), {"run", "--frames", "3", "a.qsl"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(PrintedLines(result.Stdout), (std::vector<std::string>{"1", "2", "3"}));

    WriteWholeFile(dir.File("b.qsl"), "print 1;\n");
    QslcResult missing = RunQslc(dir.Path(), {"run", "--frames", "1", "b.qsl"});
    // A script without Update fails with status 1 when --frames is given.
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Stderr.find("has no Update function"), std::string::npos);
    // An unreadable file gives status 1; an unknown command is a usage error, status 2.
    EXPECT_EQ(RunQslc(dir.Path(), {"run", "nothing.qsl"}).Status, 1);
    EXPECT_EQ(RunQslc(dir.Path(), {"frobnicate"}).Status, 2);
}

// A script that ends while its worker thread still runs: the worker is
// stopped before the runtime it runs on is freed.
TEST(QslcTest, RunStopsScriptThreadsStillRunningAtTheEnd) {
    TempDir dir;
    // Work never returns and keeps allocating arrays; Thread.RunEvent starts it on a worker while
    // the top level prints and ends.
    WriteWholeFile(dir.File("a.qsl"),
                   "event Work() { while (true) { var a = [1, 2]; } }\n"
                   "Thread.RunEvent(Work);\nprint \"main ends\";\n");
    // Five runs, so the teardown meets the worker at more than one point in its loop.
    for (int run = 0; run < 5; run++) {
        QslcResult result = RunQslc(dir.Path(), {"run", "a.qsl"});
        EXPECT_EQ(result.Status, 0) << result.Stdout << result.Stderr;
        // Strings print with their quotes.
        EXPECT_EQ(PrintedLines(result.Stdout), std::vector<std::string>{"\"main ends\""});
    }
}

class QslcBuildTest : public ScriptTest {};

TEST_F(QslcBuildTest, BuildsFilesTheEngineLoads) {
    // Builds a tree with a top-level script, a class split over two files ("Player+" extends
    // Player), and a non-.qsl file, which the build does not count as a script.
    std::filesystem::create_directories(dir.File("src/Objects"));
    WriteWholeFile(dir.File("src/init.qsl"), "var started = \"yes\";\nclass Helper {}\n");
    WriteWholeFile(dir.File("src/Objects/Player.qsl"),
                   "class Player { Jump() { return 1; } }\n");
    WriteWholeFile(dir.File("src/Objects/PlayerMore.qsl"),
                   "class Player+ { Run() { return 2; } }\n");
    WriteWholeFile(dir.File("src/notes.txt"), "not a script");
    WriteWholeFile(dir.File("config.ini"), "[compiler]\nwriteSourceFilename = true\nwriteDebugInfo = true\n");
    // Compiles src into Resources/Objects; the hashes below are of paths relative to src, with '/'
    // separators.
    QslcResult result = RunQslc(dir.Path(), {"build", "src", "Resources"});
    ASSERT_EQ(result.Status, 0) << result.Stderr;

    uint32_t init = ScriptManager::MakeFilenameHash("init.qsl");
    uint32_t player = ScriptManager::MakeFilenameHash("Objects/Player.qsl");
    uint32_t more = ScriptManager::MakeFilenameHash("Objects/PlayerMore.qsl");
    // "Resources/Objects/" plus 8 hex digits plus ".ibc" is 30 characters, and the NUL makes 31.
    char name[32];
    snprintf(name, sizeof(name), "Resources/Objects/%08X.ibc", init);
    std::string initBytes = ReadWholeFile(dir.File(name));
    // The size must exceed 9, so that the 9-byte tail read below lies inside the file.
    ASSERT_GT(initBytes.size(), 9u);
    EXPECT_EQ(initBytes.substr(0, 4), "QTVM");
    EXPECT_EQ(initBytes[5], 3);  // debug information and source file name
    // With writeSourceFilename, the file ends with the source name and its NUL: 8 + 1 = 9 bytes.
    EXPECT_EQ(initBytes.substr(initBytes.size() - 9), std::string("init.qsl") + '\0');

    // The class map lists Helper in init and Player in both of its files, in path order.
    std::string map = ReadWholeFile(dir.File("Resources/Objects/Objects.qcm"));
    // Reads a 32-bit field in host byte order at a byte offset of the map.
    auto u32 = [&map](size_t at) {
        uint32_t value;
        memcpy(&value, map.data() + at, 4);
        return value;
    };
    // A 12-byte header, then one record per class: hash, file count and one hash per file. Helper
    // takes 12 bytes and Player 16, for 40 in all.
    ASSERT_EQ(map.size(), 12u + 12 + 16);
    EXPECT_EQ(map.substr(0, 4), "QMAP");
    EXPECT_EQ(u32(8), 2u);
    EXPECT_EQ(u32(12), Murmur::EncryptString("Player"));
    // Player's two files are listed in path order: Player.qsl before PlayerMore.qsl.
    EXPECT_EQ(u32(16), 2u);
    EXPECT_EQ(u32(20), player);
    EXPECT_EQ(u32(24), more);
    EXPECT_EQ(u32(28), Murmur::EncryptString("Helper"));
    EXPECT_EQ(u32(32), 1u);
    EXPECT_EQ(u32(36), init);

    // The engine side reads the same config.ini and loads through its resource layer, which finds
    // the files written under Resources.
    Application::Settings = INI::New("config.ini");
    ResourceManager::Init(nullptr);
    SourceFileMap::CheckForUpdate();
    EXPECT_TRUE(ScriptManager::LoadScript("init.qsl"));
    VMValue started = ScriptManager::Globals->Get("started");
    ASSERT_TRUE(IsString(started));
    EXPECT_STREQ(AsCString(started), "yes");
    EXPECT_TRUE(ScriptManager::LoadObjectClass("Player", false));
    ObjClass* klass = ScriptManager::GetObjectClass("Player");
    ASSERT_NE(klass, nullptr);
    // Both methods are found on one class, so the two files' parts are joined when the class
    // loads.
    EXPECT_TRUE(IsFunction(klass->Methods->Get("Jump")));
    EXPECT_TRUE(IsFunction(klass->Methods->Get("Run")));
    // Teardown in the reverse order of setup. Settings is set to null, so nothing later sees the
    // disposed object.
    SourceFileMap::Dispose();
    ResourceManager::Dispose();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

namespace {

// One way of building Hero: Name labels the case in failure output, Options are extra build
// arguments, and Config is the whole text written to config.ini.
struct ErrorNaming {
    const char* Name;
    std::vector<std::string> Options;
    const char* Config;
    // The report's first line and the message under it.
    std::string Heading;
    std::string Message;
};

// Builds src/Objects/Hero.qsl into Resources and runs the compiled file's
// top level, which calls the method that reads a missing property.
void RunBuiltHero(const TempDir& dir, const std::vector<std::string>& options) {
    // For example, options {"--release"} give {"build", "--release", "src", "Resources"}.
    std::vector<std::string> args = {"build"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"src", "Resources"});
    QslcResult built = RunQslc(dir.Path(), args);
    ASSERT_EQ(built.Status, 0) << built.Stderr;

    char name[48];
    snprintf(name, sizeof(name), "Resources/Objects/%08X.ibc", ScriptManager::MakeFilenameHash("Objects/Hero.qsl"));
    std::string bytes = ReadWholeFile(dir.File(name));
    ASSERT_FALSE(bytes.empty());
    // The bytes are copied into a Memory::Malloc buffer, because the script manager later frees
    // that buffer itself.
    BytecodeContainer container = {(uint8_t*)Memory::Malloc(bytes.size()), (uint32_t)bytes.size()};
    memcpy(container.Data, bytes.data(), bytes.size());
    // The script manager frees the bytes when it is disposed.
    ScriptManager::Sources->Put(0x1234, container);
    VMThread::ForgetReports();
    // The run succeeds even though the script fails; the failure shows up only in the log.
    ASSERT_TRUE(ScriptManager::RunBytecode(container, 0x1234));
}

}  // namespace

// What a game developer reads when a script fails: by default qslc keeps the
// names, lines and file names, so the report says where and what.
TEST_F(QslcBuildTest, RuntimeErrorsNameTheirPlaceUnlessLeftOut) {
    char hashed[32];
    // When names are left out, the property is shown as "$[" plus the 8 hex digits of its Murmur
    // hash plus "]".
    snprintf(hashed, sizeof(hashed), "$[%08X]", Murmur::EncryptString("missingThing"));
    const ErrorNaming cases[] = {
        {"by default", {}, "", "In method Hero::Update of Objects/Hero.qsl, line 5:",
         "Undefined property \"missingThing\"."},
        {"release build", {"--release"}, "", "On line ", "Undefined property " + std::string(hashed) + "."},
        {"config.ini leaves the debug information out", {}, "[compiler]\nwriteDebugInfo = false\n", "On line ",
         "Undefined property " + std::string(hashed) + "."},
    };
    std::filesystem::create_directories(dir.File("src/Objects"));
    WriteWholeFile(dir.File("src/Objects/Hero.qsl"),
                   "// A hero that reads a property nobody set.\n"
                   "class Hero {\n"
                   "    Update() {\n"
                   "        var speed = 2;\n"
                   "        speed += this.missingThing;\n"
                   "    }\n"
                   "}\n"
                   "new Hero().Update();\n");
    for (const ErrorNaming& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty config.ini for the first two cases removes the previous case's setting.
        WriteWholeFile(dir.File("config.ini"), c.Config);
        // This call, before the run, and the one after it bracket the log text of this case alone.
        NewLog();
        RunBuiltHero(dir, c.Options);
        std::string log = NewLog();
        size_t heading = log.find("ERROR: " + c.Heading);
        ASSERT_NE(heading, std::string::npos) << log;
        // The message starts at the first character after the heading line that is neither a space
        // nor a newline.
        size_t message = log.find_first_not_of(" \n", log.find('\n', heading));
        // Only a prefix is compared, so text that follows the message on its line does not matter.
        EXPECT_EQ(log.compare(message, c.Message.size(), c.Message), 0) << log;
        // A fresh runtime for the next case, as a game started anew: names
        // and classes once loaded stay known to the script manager.
        ScriptManager::Dispose();
        // Same order as at qslc's start: the collector first, then the script manager.
        GarbageCollector::Init();
        ScriptManager::Init();
    }
}
