// The compiler's start-up, settings and shutdown, and the compilation of one
// source file into one compiled script file.
#include "Prelude.h"

#include "core/hash/Murmur.h"
#include "core/Host.h"
#include "core/io/FileStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "script/Bytecode.h"
#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/ScriptManager.h"

namespace {

// Everything the compiler keeps between calls, in one place: ResetState puts
// it back to a fresh process's. The parse rules are not in it: a constant
// table, built once and freed by Dispose.
struct CompilerState {
    bool DoLogging = false;
    bool ShowWarnings = false;
    bool WriteDebugInfo = false;
    bool WriteSourceFilename = false;
    bool DoOptimizations = true;
    bool ReportErrorsToConsole = false;

    Scanner scanner;
    Parser parser;
    HashMap<VMValue>* StandardConstants = nullptr;
    HashMap<Token>* TokenMap = nullptr;
    std::vector<ObjFunction*> Functions;
    std::vector<Local> ModuleLocals;
    std::vector<Local> ModuleConstants;
    Token InstanceToken;
    int NestingDepth = 0;

    std::vector<std::vector<int>> BreakJumpListStack;
    std::vector<int> BreakScopeStack;
    std::vector<std::vector<int>> ContinueJumpListStack;
    std::vector<int> ContinueScopeStack;
    std::vector<std::vector<SwitchCase>> SwitchJumpListStack;
    std::vector<int> SwitchScopeStack;

    int PendingStepOperator = 0;
    int PendingStepLevel = 0;
    int ExpressionLevel = 0;
};

CompilerState s_Compiler;

}  // namespace

// Each static member is a reference bound to a field of s_Compiler, so ResetState's assignment of
// a fresh CompilerState resets them all without rebinding anything.
bool& Compiler::DoLogging = s_Compiler.DoLogging;
bool& Compiler::ShowWarnings = s_Compiler.ShowWarnings;
bool& Compiler::WriteDebugInfo = s_Compiler.WriteDebugInfo;
bool& Compiler::WriteSourceFilename = s_Compiler.WriteSourceFilename;
bool& Compiler::DoOptimizations = s_Compiler.DoOptimizations;
bool& Compiler::ReportErrorsToConsole = s_Compiler.ReportErrorsToConsole;
Scanner& Compiler::scanner = s_Compiler.scanner;
Parser& Compiler::parser = s_Compiler.parser;
HashMap<VMValue>*& Compiler::StandardConstants = s_Compiler.StandardConstants;
HashMap<Token>*& Compiler::TokenMap = s_Compiler.TokenMap;
std::vector<ObjFunction*>& Compiler::Functions = s_Compiler.Functions;
std::vector<Local>& Compiler::ModuleLocals = s_Compiler.ModuleLocals;
std::vector<Local>& Compiler::ModuleConstants = s_Compiler.ModuleConstants;
Token& Compiler::InstanceToken = s_Compiler.InstanceToken;
int& Compiler::NestingDepth = s_Compiler.NestingDepth;
std::vector<std::vector<int>>& Compiler::BreakJumpListStack = s_Compiler.BreakJumpListStack;
std::vector<int>& Compiler::BreakScopeStack = s_Compiler.BreakScopeStack;
std::vector<std::vector<int>>& Compiler::ContinueJumpListStack = s_Compiler.ContinueJumpListStack;
std::vector<int>& Compiler::ContinueScopeStack = s_Compiler.ContinueScopeStack;
std::vector<std::vector<SwitchCase>>& Compiler::SwitchJumpListStack = s_Compiler.SwitchJumpListStack;
std::vector<int>& Compiler::SwitchScopeStack = s_Compiler.SwitchScopeStack;
int& Compiler::PendingStepOperator = s_Compiler.PendingStepOperator;
int& Compiler::PendingStepLevel = s_Compiler.PendingStepLevel;
int& Compiler::ExpressionLevel = s_Compiler.ExpressionLevel;

namespace {

// The value starts as the fallback, so it comes back unchanged when there are no settings;
// otherwise GetBool may replace it.
bool SettingsBool(const char* section, const char* name, bool fallback) {
    bool value = fallback;
    if (Host::Settings)
        Host::Settings->GetBool(section, name, &value);
    return value;
}

// Steps through the code one whole instruction at a time using GetTotalOpcodeSize, counting the
// steps: if an OP_INTEGER spans 5 bytes and OP_RETURN 1, a 6-byte chunk counts 2.
int32_t CountInstructions(Chunk* chunk) {
    int32_t count = 0;
    for (int offset = 0; offset < chunk->Count; count++)
        offset += Compiler::GetTotalOpcodeSize(chunk->Code + offset);
    return count;
}

}  // namespace

// ---- start-up and shutdown ----------------------------------------------------------------

void Compiler::Init() {
    MakeRules();
    DoLogging = SettingsBool("compiler", "log", false);
    // Warnings need both the log setting and showWarnings, so showWarnings alone does nothing.
    ShowWarnings = DoLogging && SettingsBool("compiler", "showWarnings", false);
    WriteDebugInfo = SettingsBool("compiler", "writeDebugInfo", false);
    WriteSourceFilename = SettingsBool("compiler", "writeSourceFilename", false);
    DoOptimizations = SettingsBool("compiler", "optimizations", true);
}

void Compiler::GetStandardConstants() {
    // Without script constants the previous table is kept. Otherwise the table is rebuilt from
    // scratch with the source table's capacity, keeping only integers, decimals, their linked
    // forms and strings.
    if (!ScriptManager::Constants)
        return;
    delete StandardConstants;
    StandardConstants = new HashMap<VMValue>(Murmur::EncryptData, ScriptManager::Constants->Capacity);
    ScriptManager::Constants->ForAll([](uint32_t hash, VMValue value) {
        bool kept = IsInteger(value) || IsDecimal(value) || IsLinkedInteger(value) || IsLinkedDecimal(value) ||
                    IsString(value);
        if (kept)
            StandardConstants->Put(hash, value);
    });
}

void Compiler::PrepareCompiling() {
    // The map of hashes to names is created once and reused; WriteBytecode swaps in an empty one
    // after each write, and FinishCompiling frees it.
    if (!TokenMap)
        TokenMap = new HashMap<Token>(Murmur::EncryptData, 8);
}

// What one compile run leaves behind, shared by its end and the reset.
void Compiler::ClearCompileRun() {
    Functions.clear();
    ClearModuleNames();
    BreakJumpListStack.clear();
    BreakScopeStack.clear();
    ContinueJumpListStack.clear();
    ContinueScopeStack.clear();
    SwitchJumpListStack.clear();
    SwitchScopeStack.clear();
}

void Compiler::FinishCompiling() {
    ClearCompileRun();
    delete TokenMap;
    TokenMap = nullptr;
}

void Compiler::ResetState() {
    s_Compiler = CompilerState();
    // The module names' indexes stay beside the lookups that use them.
    ClearModuleNames();
}

void Compiler::Dispose() {
    delete StandardConstants;
    StandardConstants = nullptr;
    // Rules is nulled so the next CompileSource rebuilds it through MakeRules.
    Memory::Free(Rules);
    Rules = nullptr;
}

// ---- compiling ------------------------------------------------------------------------------

bool Compiler::CompileSource(const char* sourceFilename, const char* source) {
    if (!Rules)
        MakeRules();
    // Scanner and parser state is shared across runs, so every field a run depends on is reset
    // before the top-level compiler starts.
    scanner.Line = 1;
    scanner.Start = scanner.Current = scanner.LinePos = source;
    scanner.SourceFilename = sourceFilename;
    parser.HadError = false;
    parser.PanicMode = false;
    InstanceToken.Type = -1;
    PendingStepOperator = 0;
    ExpressionLevel = 0;
    NestingDepth = 0;

    // The top-level compiler is this object at scope depth 0, and it compiles declarations until
    // the end of file.
    Initialize(nullptr, 0, TYPE_TOP_LEVEL);
    AdvanceToken();
    while (!CheckToken(TOKEN_EOF))
        GetDeclaration();
    ConsumeToken(TOKEN_EOF, "Expected end of file.");

    // Module locals are reported after the top level's own variables, in
    // the order they were defined.
    // Each goes in front of the ones before it, in one insertion per list.
    std::vector<Local> unused;
    std::vector<Local> unset;
    // Unreferenced module locals go to the unused list; referenced ones that were never modified
    // and still hold a recorded constant go to the unset list.
    for (Local& local : ModuleLocals) {
        if (!local.Resolved)
            unused.push_back(local);
        else if (local.ConstantValue.Type != VAL_NO_CONSTANT && !local.Modified)
            unset.push_back(local);
    }
    UnusedVariables->insert(UnusedVariables->begin(), unused.rbegin(), unused.rend());
    UnsetVariables->insert(UnsetVariables->begin(), unset.rbegin(), unset.rend());
    // Finish must come after the merge so its warnings include the module locals.
    Finish();

    // Instruction counts are taken once every function, nested ones included, has its full code.
    for (ObjFunction* function : Functions)
        function->Chunk.OpcodeCount = CountInstructions(&function->Chunk);

    if (SettingsBool("dev", "debugCompiler", false)) {
        for (ObjFunction* function : Functions) {
            DebugChunk(&function->Chunk, function->Name->Chars, function->MinArity, function->Arity);
            Log::PrintSimple("\n");
        }
    }
    return !parser.HadError;
}

bool Compiler::Compile(const char* sourceFilename, const char* source, const char* outputPath) {
    if (SettingsBool("dev", "debugCompiler", false))
        Log::PrintSimple("Compiling script into file %s\n", outputPath);
    // The compile's result is returned once the file is written; failing to open the file returns
    // false.
    bool compiled = CompileSource(sourceFilename, source);

    FileStream* stream = FileStream::New(outputPath, FileStream::WRITE_ACCESS);
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s' for writing compiled script!", outputPath);
        // The chunks are freed on both paths so no code outlives the run.
        FreeFunctionChunks();
        return false;
    }
    WriteBytecode(stream, sourceFilename);
    stream->Close();
    FreeFunctionChunks();
    return compiled;
}

void Compiler::WriteBytecode(Stream* stream, const char* sourceFilename) {
    Bytecode bytecode;
    bytecode.Functions = Functions;
    bytecode.HasDebugInfo = WriteDebugInfo;
    // The source filename is written only with writeSourceFilename; TokenMap is passed along, then
    // replaced with an empty map so the next file starts without this one's names.
    bytecode.Write(stream, WriteSourceFilename ? sourceFilename : nullptr, TokenMap);
    if (TokenMap) {
        delete TokenMap;
        TokenMap = new HashMap<Token>(Murmur::EncryptData, 8);
    }
}

void Compiler::FreeFunctionChunks() {
    // Frees only each chunk's storage; the Functions list itself is emptied by ClearCompileRun.
    for (ObjFunction* function : Functions)
        function->Chunk.Free();
}
