// Names and scopes: the stack slots and local constants of a function, the
// module locals and module constants of a file, their resolution, and the
// warnings about variables that are never read or could be constant.
#include "Prelude.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"

namespace {

const int ModuleLocalsMax = 65535;

// The module locals and constants by name, so that a file with tens of
// thousands of them compiles in linear time. A repeated constant name (two
// enumerations may share a member) finds the latest, as a search from the
// end would.
typedef std::unordered_map<std::string_view, int> NameIndex;
// The keys view the text the tokens point to rather than copies, so that text must outlive the
// entries; ClearModuleNames empties these together with the vectors whose positions they hold.
NameIndex s_ModuleLocalIndex;
NameIndex s_ModuleConstantIndex;

std::string_view NameOf(const Token& token) {
    return std::string_view(token.Start, (size_t)token.Length);
}

int FindIndexed(const NameIndex& index, Token* name) {
    auto found = index.find(NameOf(*name));
    return found == index.end() ? -1 : found->second;
}

// Depth -1 marks a variable declared but not yet initialized: FindNamed reports a read of it, and
// MarkInitialized or DefineModuleVariable later sets a real depth.
Local NewLocal(Token name, int depth) {
    Local local;
    local.Name = name;
    local.Depth = depth;
    local.Resolved = false;
    local.Modified = false;
    local.Constant = false;
    local.ConstantValue.Type = VAL_NO_CONSTANT;
    local.ConstantValue.as.Object = nullptr;
    return local;
}

Token TextToken(const char* text, int length) {
    Token token = {TOKEN_IDENTIFIER, (char*)text, length, 0, 0};
    return token;
}

}  // namespace

// ---- scopes -------------------------------------------------------------------------------

void Compiler::ScopeBegin() {
    ScopeDepth++;
}

void Compiler::ScopeEnd() {
    // Depth is lowered first, so ClearToScope removes every entry deeper than the scope that is
    // now current.
    ScopeDepth--;
    ClearToScope(ScopeDepth);
}

void Compiler::ClearToScope(int depth) {
    int removed = 0;
    // Walking from the top stops at the first local at or above depth, including one still at -1.
    // Unread locals are recorded as unused, and read, unmodified ones holding a constant value as
    // able to be const.
    while (LocalCount > 0 && Locals[LocalCount - 1].Depth > depth) {
        Local& local = Locals[LocalCount - 1];
        if (!local.Resolved) {
            if (UnusedVariables)
                UnusedVariables->push_back(local);
        }
        else if (local.ConstantValue.Type != VAL_NO_CONSTANT && !local.Modified) {
            if (UnsetVariables)
                UnsetVariables->push_back(local);
        }
        LocalCount--;
        removed++;
    }
    // Local constants have no stack slot, so they are dropped here but not counted in removed.
    while (!Constants.empty() && Constants.back().Depth > depth)
        Constants.pop_back();
    PopMultiple(removed);
}

// Emits pops for the slots above depth but leaves them in Locals, because code after a break or
// continue still lies inside those scopes, which clear them normally.
void Compiler::PopToScope(int depth) {
    int count = 0;
    for (int i = LocalCount - 1; i >= 0 && Locals[i].Depth > depth; i--)
        count++;
    PopMultiple(count);
}

// ---- slots ------------------------------------------------------------------------------------

int Compiler::AddLocal(Token name) {
    // The test stops one short, so at most LOCALS_MAX - 1 slots are in use; -1 signals failure and
    // callers check for a negative slot.
    if (LocalCount == LOCALS_MAX - 1) {
        Error("Too many local variables in function.");
        return -1;
    }
    Locals[LocalCount] = NewLocal(name, -1);
    return LocalCount++;
}

int Compiler::AddLocal(const char* text, int length) {
    return AddLocal(TextToken(text, length));
}

int Compiler::AddHiddenLocal(const char* text, int length) {
    // Marked resolved so no unused warning names it, and given the current depth at once since no
    // initializer follows; at top level it keeps -1.
    int slot = AddLocal(text, length);
    if (slot < 0)
        return slot;
    Locals[slot].Resolved = true;
    if (ScopeDepth != 0)
        Locals[slot].Depth = ScopeDepth;
    return slot;
}

void Compiler::RenameLocal(Local* local, const char* text) {
    RenameLocal(local, text, (int)strlen(text));
}

void Compiler::RenameLocal(Local* local, const char* text, int length) {
    local->Name = TextToken(text, length);
}

void Compiler::RenameLocal(Local* local, Token name) {
    local->Name = name;
}

void Compiler::MarkInitialized() {
    // At depth 0 names are globals or module locals, not stack slots, so nothing is marked;
    // otherwise the newest local gets the current depth and becomes readable.
    if (ScopeDepth == 0 || LocalCount == 0)
        return;
    Locals[LocalCount - 1].Depth = ScopeDepth;
}

bool Compiler::IdentifiersEqual(Token* a, Token* b) {
    return a->Length == b->Length && memcmp(a->Start, b->Start, (size_t)a->Length) == 0;
}

// ---- resolution ---------------------------------------------------------------------------------

// The innermost of `count` names (variables, then constants) that matches;
// -1 when none does.
int Compiler::FindNamed(Local* names, int count, Token* name, bool variables, Local** out) {
    // Searching from the end lets inner declarations shadow outer ones. A hit is marked resolved
    // even when it raises the initializer error, which is checked only when variables is true.
    for (int i = count - 1; i >= 0; i--) {
        Local* local = &names[i];
        if (!IdentifiersEqual(name, &local->Name))
            continue;
        if (variables && local->Depth == -1)
            Error("Cannot read local variable in its own initializer.");
        local->Resolved = true;
        *out = local;
        return i;
    }
    return -1;
}

int Compiler::ResolveLocal(Token* name, Local** out) {
    int index = FindNamed(Locals, LocalCount, name, true, out);
    // Stack variables are tried before local constants, so a variable shadows a constant of the
    // same name wherever each was declared; the index is into whichever array matched.
    return index >= 0 ? index : FindNamed(Constants.data(), (int)Constants.size(), name, false, out);
}

int Compiler::ResolveModuleLocal(Token* name, Local** out) {
    int index = FindIndexed(s_ModuleLocalIndex, name);
    // The index names one candidate; FindNamed over that single entry returns 0 when it matches,
    // so the sum is its position, and the call still marks it resolved, sets out and checks for a
    // read in its own initializer.
    if (index >= 0)
        return FindNamed(&ModuleLocals[(size_t)index], 1, name, true, out) + index;
    index = FindIndexed(s_ModuleConstantIndex, name);
    if (index >= 0)
        return FindNamed(&ModuleConstants[(size_t)index], 1, name, false, out) + index;
    return -1;
}

// ---- declaring -------------------------------------------------------------------------------------

int Compiler::DeclareVariable(Token* name, bool isConst) {
    // At depth 0 nothing is declared here; -1 is returned and DefineVariableToken emits a global
    // definition instead.
    if (ScopeDepth == 0)
        return -1;
    for (int i = LocalCount - 1; i >= 0; i--) {
        Local* local = &Locals[i];
        // Only the current scope is checked: an entry from a shallower scope ends the loop, while
        // one still at -1 counts as part of it.
        if (local->Depth != -1 && local->Depth < ScopeDepth)
            break;
        if (IdentifiersEqual(name, &local->Name))
            Error("Variable with this name already declared in this scope.");
    }
    for (int i = (int)Constants.size() - 1; i >= 0; i--) {
        Local* local = &Constants[(size_t)i];
        if (local->Depth < ScopeDepth)
            break;
        if (IdentifiersEqual(name, &local->Name))
            Error("Constant with this name already declared in this scope.");
    }
    // A constant gets its depth at once, and the value returned is an index into Constants, not a
    // stack slot.
    if (isConst) {
        Local constant = NewLocal(*name, ScopeDepth);
        constant.Constant = true;
        Constants.push_back(constant);
        return (int)Constants.size() - 1;
    }
    return AddLocal(*name);
}

int Compiler::ParseVariable(const char* message, bool isConst) {
    ConsumeToken(TOKEN_IDENTIFIER, message);
    return DeclareVariable(&parser.Previous, isConst);
}

int Compiler::AddModuleLocal(Token name) {
    if ((int)ModuleLocals.size() >= ModuleLocalsMax) {
        Error("Too many locals in module.");
        return -1;
    }
    ModuleLocals.push_back(NewLocal(name, -1));
    s_ModuleLocalIndex[NameOf(name)] = (int)ModuleLocals.size() - 1;
    return (int)ModuleLocals.size() - 1;
}

void Compiler::AddModuleConstant(Token name, VMValue value) {
    Local constant = NewLocal(name, 0);
    constant.Constant = true;
    constant.ConstantValue = value;
    ModuleConstants.push_back(constant);
    s_ModuleConstantIndex[NameOf(name)] = (int)ModuleConstants.size() - 1;
}

void Compiler::ClearModuleNames() {
    ModuleLocals.clear();
    ModuleConstants.clear();
    s_ModuleLocalIndex.clear();
    s_ModuleConstantIndex.clear();
}

int Compiler::DeclareModuleVariable(Token* name, bool isConst) {
    // Both indexes are checked, so a module local and a module constant cannot share a name; a
    // const declaration adds no module local and returns -1.
    if (FindIndexed(s_ModuleLocalIndex, name) >= 0 || FindIndexed(s_ModuleConstantIndex, name) >= 0)
        Error("Local with this name already declared in this module.");
    if (isConst)
        return -1;
    return AddModuleLocal(*name);
}

int Compiler::ParseModuleVariable(const char* message, bool isConst) {
    ConsumeToken(TOKEN_IDENTIFIER, message);
    return DeclareModuleVariable(&parser.Previous, isConst);
}

void Compiler::DefineModuleVariable(int index) {
    EmitByte(OP_DEFINE_MODULE_LOCAL);
    // Depth 0 clears the -1 that made FindNamed report reads from the variable's own initializer;
    // with index -1 only the opcode is emitted.
    if (index >= 0)
        ModuleLocals[(size_t)index].Depth = 0;
}

void Compiler::DefineVariableToken(Token name, bool isConst) {
    // Inside a scope a constant already has its depth from DeclareVariable, so only variables need
    // MarkInitialized; at top level the define opcode is followed by the name's string hash.
    if (ScopeDepth > 0) {
        if (!isConst)
            MarkInitialized();
        return;
    }
    EmitByte(isConst ? OP_DEFINE_CONSTANT : OP_DEFINE_GLOBAL);
    EmitStringHash(name);
}

// ---- nesting -----------------------------------------------------------------------------------

NestingLevel::NestingLevel() {
    // Each level raises the shared depth and its destructor lowers it, so every exit from a
    // statement or expression keeps the count balanced.
    if (++Compiler::NestingDepth > NESTING_MAX)
        Compiler::Error("Code nested too deeply: more than 1000 levels of statements and expressions.");
}

NestingLevel::~NestingLevel() {
    Compiler::NestingDepth--;
}

// ---- warnings ----------------------------------------------------------------------------------

void Compiler::WarnVariablesUnusedUnset() {
    if (!ShowWarnings)
        return;
    // All warnings go into one message, each after the first on an indented line; both lists are
    // walked from the end, in reverse of the order they were recorded.
    std::string text;
    auto add = [&text](const char* format, const Local& local) {
        char line[512];
        // Token text is not NUL-terminated, so '%.*s' takes the length first; snprintf truncates a
        // line longer than the 512-byte buffer.
        snprintf(line, sizeof(line), format, (int)local.Name.Length, local.Name.Start, (int)local.Name.Line);
        if (!text.empty())
            text += "\n    ";
        text += line;
    };
    for (size_t i = UnusedVariables->size(); i > 0; i--)
        add("Variable '%.*s' is unused. (Declared on line %d)", (*UnusedVariables)[i - 1]);
    for (size_t i = UnsetVariables->size(); i > 0; i--)
        add("Variable '%.*s' can be const. (Declared on line %d)", (*UnsetVariables)[i - 1]);
    if (!text.empty())
        WarningInFunction("%s", text.c_str());
}
