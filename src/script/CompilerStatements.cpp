// Statements and their control flow. Forward jumps are emitted with a
// placeholder and patched once their target is known; `break` and
// `continue` record their jumps on stacks that the enclosing loop, `with`
// or `switch` patches when it ends.
#include "Prelude.h"

#include "script/Chunk.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"

// ---- jump lists ----------------------------------------------------------------------------

void Compiler::StartBreakJumpList() {
    // Each loop or switch pushes a fresh list and the depth at its start; a break pops locals down
    // to that depth before jumping out.
    BreakJumpListStack.emplace_back();
    BreakScopeStack.push_back(ScopeDepth);
}

void Compiler::EndBreakJumpList() {
    // Each jump is patched to the current end, so this must run after the construct's exit code.
    for (int jump : BreakJumpListStack.back())
        PatchJump(jump);
    BreakJumpListStack.pop_back();
    BreakScopeStack.pop_back();
}

void Compiler::StartContinueJumpList() {
    // These jumps are patched when EndContinueJumpList runs, which each loop calls right before
    // the code that starts the next pass, so continue lands there.
    ContinueJumpListStack.emplace_back();
    ContinueScopeStack.push_back(ScopeDepth);
}

void Compiler::EndContinueJumpList() {
    for (int jump : ContinueJumpListStack.back())
        PatchJump(jump);
    ContinueJumpListStack.pop_back();
    ContinueScopeStack.pop_back();
}

void Compiler::StartSwitchJumpList() {
    SwitchJumpListStack.emplace_back();
    // ScopeDepth + 1 because the body's ScopeBegin follows this call, so InSwitchBody holds
    // directly inside the switch braces but not in a nested block.
    SwitchScopeStack.push_back(ScopeDepth + 1);
}

void Compiler::EndSwitchJumpList() {
    SwitchJumpListStack.pop_back();
    SwitchScopeStack.pop_back();
}

bool Compiler::InSwitchBody() {
    return !SwitchScopeStack.empty() && SwitchScopeStack.back() == ScopeDepth;
}

// ---- dispatch ------------------------------------------------------------------------------

void Compiler::GetStatement() {
    NestingLevel level;
    // Each branch consumes its keyword, so the Get* functions start just after it; anything else
    // is an expression statement. 'case' and 'default' are parsed as statements that record labels
    // in the enclosing switch.
    if (MatchToken(TOKEN_LEFT_BRACE))
        GetBlockStatement();
    else if (MatchToken(TOKEN_DO))
        GetDoWhileStatement();
    else if (MatchToken(TOKEN_IF))
        GetIfStatement();
    else if (MatchToken(TOKEN_FOR))
        GetForStatement();
    else if (MatchToken(TOKEN_FOREACH))
        GetForEachStatement();
    else if (MatchToken(TOKEN_CASE))
        GetCaseStatement();
    else if (MatchToken(TOKEN_WITH))
        GetWithStatement();
    else if (MatchToken(TOKEN_BREAK))
        GetBreakStatement();
    else if (MatchToken(TOKEN_WHILE))
        GetWhileStatement();
    else if (MatchToken(TOKEN_REPEAT))
        GetRepeatStatement();
    else if (MatchToken(TOKEN_RETURN))
        GetReturnStatement();
    else if (MatchToken(TOKEN_SWITCH))
        GetSwitchStatement();
    else if (MatchToken(TOKEN_DEFAULT))
        GetDefaultStatement();
    else if (MatchToken(TOKEN_CONTINUE))
        GetContinueStatement();
    else if (MatchToken(TOKEN_PRINT))
        GetPrintStatement();
    else
        GetExpressionStatement();
}

void Compiler::GetBlockStatement() {
    ScopeBegin();
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF))
        GetDeclaration();
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after block.");
    ScopeEnd();
}

void Compiler::GetExpressionStatement() {
    GetExpression();
    EmitByte(OP_POP);
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after expression.");
}

void Compiler::GetPrintStatement() {
    GetExpression();
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after value.");
    EmitByte(OP_PRINT);
}

void Compiler::GetReturnStatement() {
    if (Type == TYPE_TOP_LEVEL)
        Error("Cannot return from top-level code.");
    // A bare "return;" is allowed in a constructor; only a returned value is rejected there.
    if (MatchToken(TOKEN_SEMICOLON)) {
        EmitReturn();
        return;
    }
    if (Type == TYPE_CONSTRUCTOR)
        Error("Cannot return a value from an initializer.");
    GetExpression();
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after return value.");
    EmitByte(OP_RETURN);
}

// ---- conditionals and loops ------------------------------------------------------------------

void Compiler::GetIfStatement() {
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'if'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    // OP_JUMP_IF_FALSE leaves the condition on the stack, so each path pops it: the then-branch
    // right after the jump, the other path at its target, which the then-branch jumps over.
    int thenJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    GetStatement();
    int elseJump = EmitJump(OP_JUMP);
    PatchJump(thenJump);
    EmitByte(OP_POP);
    if (MatchToken(TOKEN_ELSE))
        GetStatement();
    PatchJump(elseJump);
}

void Compiler::GetWhileStatement() {
    int start = CodePointer();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'while'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();
    EmitLoop(start);
    PatchJump(exitJump);
    // Break jumps are patched after this pop, since the body's pop already removed the condition
    // before any break ran.
    EmitByte(OP_POP);
    EndBreakJumpList();
}

void Compiler::GetDoWhileStatement() {
    int start = CodePointer();
    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    // Patched before the condition is compiled, so continue lands on the condition test.
    EndContinueJumpList();

    ConsumeToken(TOKEN_WHILE, "Expected 'while' at end of 'do' block.");
    ConsumeToken(TOKEN_LEFT_PAREN, "Expected '(' after 'while'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected ')' after condition.");
    ConsumeToken(TOKEN_SEMICOLON, "Expected ';' after ')'.");

    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    EmitLoop(start);
    PatchJump(exitJump);
    EmitByte(OP_POP);
    EndBreakJumpList();
}

void Compiler::GetForStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'for'.");
    if (MatchToken(TOKEN_VAR)) {
        GetVariableDeclaration(false);
    }
    else if (!MatchToken(TOKEN_SEMICOLON)) {
        GetExpression();
        EmitByte(OP_POP);
        ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after expression.");
    }

    int loopStart = CodePointer();
    // Without a condition exitJump stays -1, so no exit test or exit pop is emitted.
    int exitJump = -1;
    if (!MatchToken(TOKEN_SEMICOLON)) {
        GetExpression();
        ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after loop condition.");
        exitJump = EmitJump(OP_JUMP_IF_FALSE);
        EmitByte(OP_POP);
    }

    // The increment is compiled before the body but must run after it: the code jumps over it into
    // the body, the increment loops back to the condition, and loopStart becomes the increment so
    // the body's back-jump runs it first.
    if (!MatchToken(TOKEN_RIGHT_PAREN)) {
        int bodyJump = EmitJump(OP_JUMP);
        int incrementStart = CodePointer();
        GetExpression();
        EmitByte(OP_POP);
        ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after for clauses.");
        EmitLoop(loopStart);
        loopStart = incrementStart;
        PatchJump(bodyJump);
    }

    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();
    EmitLoop(loopStart);
    if (exitJump >= 0) {
        PatchJump(exitJump);
        EmitByte(OP_POP);
    }
    EndBreakJumpList();
    ScopeEnd();
}

void Compiler::GetForEachStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'foreach'.");
    ConsumeToken(TOKEN_IDENTIFIER, "Expect variable name.");
    Token name = parser.Previous;
    ConsumeToken(TOKEN_IN, "Expect 'in' after variable name.");
    GetExpression();
    // The value just compiled sits in the $iterObj slot, and $iterValue starts as null.
    int iterObj = AddHiddenLocal("$iterObj", 8);
    EmitByte(OP_NULL);
    int iterValue = AddHiddenLocal("$iterValue", 10);
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after expression.");

    // Each pass calls iterate with the previous value, stores the result and leaves when it is
    // null; otherwise iteratorValue turns it into the item.
    int start = CodePointer();
    EmitBytes(OP_GET_LOCAL, (uint8_t)iterObj);
    EmitBytes(OP_GET_LOCAL, (uint8_t)iterValue);
    EmitCall(MakeTokenRaw(TOKEN_IDENTIFIER, "iterate"), 1, false);
    EmitBytes(OP_SET_LOCAL, (uint8_t)iterValue);
    EmitByte(OP_NULL);
    // OP_SET_LOCAL leaves the stored value on the stack, where it is compared with null.
    EmitByte(OP_EQUAL_NOT);
    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    EmitBytes(OP_GET_LOCAL, (uint8_t)iterObj);
    EmitBytes(OP_GET_LOCAL, (uint8_t)iterValue);
    EmitCall(MakeTokenRaw(TOKEN_IDENTIFIER, "iteratorValue"), 1, false);

    StartBreakJumpList();
    StartContinueJumpList();
    // The item is already on the stack and becomes the named local of an inner scope whose end
    // pops it each pass. A continue records the outer depth, so it pops the item itself before
    // jumping past those pops.
    ScopeBegin();
    AddLocal(name);
    MarkInitialized();
    GetStatement();
    ScopeEnd();
    EndContinueJumpList();

    EmitLoop(start);
    PatchJump(exitJump);
    EmitByte(OP_POP);
    EndBreakJumpList();
    ScopeEnd();
}

void Compiler::GetRepeatStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'repeat'.");
    GetExpression();
    Token remainingName = {0, nullptr, 0, 0, 0}, indexName = remainingName;
    bool hasIndex = false, hasRemaining = false;
    if (MatchToken(TOKEN_COMMA)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expect variable name.");
        indexName = parser.Previous;
        hasIndex = true;
        if (MatchToken(TOKEN_COMMA)) {
            ConsumeToken(TOKEN_IDENTIFIER, "Expect variable name.");
            remainingName = parser.Previous;
            hasRemaining = true;
        }
    }
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    // The hidden counter's name holds its NUL, so that no identifier reaches it.
    int counter = hasRemaining ? AddLocal(remainingName) : AddHiddenLocal("$remaining", 11);
    MarkInitialized();
    // The count is raised by one so the decrement at the loop head runs before the first test: a
    // count of 3 becomes 4, the head yields 3, 2, 1, then 0, and the jump leaves when the value
    // tests false.
    EmitByte(OP_INCREMENT);

    if (!hasIndex) {
        int start = CodePointer();
        // The counter's own slot is the stack top here, so the decrement changes it in place and
        // no copy or pop is needed.
        EmitByte(OP_DECREMENT);
        StartBreakJumpList();
        StartContinueJumpList();
        int exitJump = EmitJump(OP_JUMP_IF_FALSE);
        GetStatement();
        EndContinueJumpList();
        EmitLoop(start);
        PatchJump(exitJump);
    }
    else {
        // The index starts at -1 and the increment before the body makes it 0 on the first pass, 1
        // on the next, and so on.
        EmitByte(OP_INTEGER);
        EmitSint32(-1);
        int index = AddLocal(indexName);
        MarkInitialized();
        if (index >= 0)
            Locals[index].Constant = true;
        int start = CodePointer();
        // With the index above it, the counter is read as a copy, decremented, tested, written
        // back and the copy popped; on exit the final pop removes it.
        EmitBytes(OP_GET_LOCAL, (uint8_t)counter);
        EmitByte(OP_DECREMENT);
        StartBreakJumpList();
        StartContinueJumpList();
        int exitJump = EmitJump(OP_JUMP_IF_FALSE);
        EmitBytes(OP_SET_LOCAL, (uint8_t)counter);
        EmitByte(OP_POP);
        EmitByte(OP_INCREMENT);
        GetStatement();
        EndContinueJumpList();
        EmitLoop(start);
        PatchJump(exitJump);
        EmitByte(OP_POP);
    }
    EndBreakJumpList();
    ScopeEnd();
}

// ---- switch -------------------------------------------------------------------------------------

void Compiler::GetCaseStatement() {
    if (SwitchJumpListStack.empty())
        Error("Cannot use case label outside of switch statement.");
    SwitchCase label;
    label.IsDefault = false;
    label.Position = CodePointer();
    label.JumpPosition = -1;
    GetExpression();

    // The value is compared in the dispatch code, not run in the body.
    Chunk* chunk = CurrentChunk();
    for (int i = label.Position; i < chunk->Count; i++) {
        label.Code.push_back(chunk->Code[i]);
        label.Lines.push_back(chunk->LineAt(i));
    }
    chunk->Count = label.Position;
    ConsumeToken(TOKEN_COLON, "Expected \":\" after \"case\".");
    if (!SwitchJumpListStack.empty())
        SwitchJumpListStack.back().push_back(label);
}

void Compiler::GetDefaultStatement() {
    if (SwitchJumpListStack.empty())
        Error("Cannot use default label outside of switch statement.");
    ConsumeToken(TOKEN_COLON, "Expected \":\" after \"default\".");
    SwitchCase label;
    label.IsDefault = true;
    label.Position = CodePointer();
    label.JumpPosition = -1;
    if (!SwitchJumpListStack.empty())
        SwitchJumpListStack.back().push_back(label);
}

// Places the dispatch code in front of the compiled body: the body is cut
// out, the dispatch emitted, the body appended again, and every jump that
// points into the body or was recorded inside it is moved with it.
void Compiler::MoveSwitchBody(int bodyStart, std::vector<SwitchCase>& cases) {
    Chunk* chunk = CurrentChunk();
    std::vector<uint8_t> body(chunk->Code + bodyStart, chunk->Code + chunk->Count);
    std::vector<int32_t> lines;
    for (int i = bodyStart; i < chunk->Count; i++)
        lines.push_back(chunk->LineAt(i));
    chunk->Count = bodyStart;

    const SwitchCase* defaultCase = nullptr;
    for (SwitchCase& label : cases) {
        if (label.IsDefault) {
            defaultCase = &label;
            continue;
        }
        // Each test copies the switch value, appends the saved case bytes and compares; on a match
        // the result and the switch value are popped before jumping to the case, otherwise only
        // the result is.
        EmitCopy(1);
        for (size_t i = 0; i < label.Code.size(); i++)
            chunk->Write(label.Code[i], label.Lines[i]);
        EmitByte(OP_EQUAL);
        int nextJump = EmitJump(OP_JUMP_IF_FALSE);
        EmitBytes(OP_POPN, 2);
        label.JumpPosition = EmitJump(OP_JUMP);
        PatchJump(nextJump);
        EmitByte(OP_POP);
    }
    // With no match the switch value is popped and the jump goes to the default label, or past the
    // body when there is none, so the body always runs without the switch value on the stack.
    EmitByte(OP_POP);
    int finalJump = EmitJump(OP_JUMP);

    int newStart = chunk->Count;
    for (size_t i = 0; i < body.size(); i++)
        chunk->Write(body[i], lines[i]);
    // Every body offset moves by delta, the size of the dispatch; a label at old position p now
    // starts at p + delta.
    int delta = newStart - bodyStart;

    for (SwitchCase& label : cases) {
        if (!label.IsDefault)
            PatchJumpTo(label.JumpPosition, label.Position + delta);
    }
    PatchJumpTo(finalJump, defaultCase ? defaultCase->Position + delta : chunk->Count);

    // Every jump on this switch's break list is shifted, while on the enclosing loop's continue
    // list only those at or after bodyStart, the ones emitted in the body, are.
    for (int& jump : BreakJumpListStack.back())
        jump += delta;
    if (!ContinueJumpListStack.empty()) {
        for (int& jump : ContinueJumpListStack.back()) {
            if (jump >= bodyStart)
                jump += delta;
        }
    }
}

void Compiler::GetSwitchStatement() {
    // The break list opens before the body's scope, so its recorded depth is below the body's and
    // a break pops the body's locals.
    StartBreakJumpList();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'switch'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");
    ConsumeToken(TOKEN_LEFT_BRACE, "Expected \"{\" before statements.");

    int bodyStart = CodePointer();
    StartSwitchJumpList();
    ScopeBegin();
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF))
        GetDeclaration();
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after block.");
    // ScopeEnd comes before the move, so the pops for the body's locals move with the body.
    ScopeEnd();

    // The move runs before EndBreakJumpList so that break jumps are shifted before being patched
    // to the end.
    MoveSwitchBody(bodyStart, SwitchJumpListStack.back());
    EndSwitchJumpList();
    EndBreakJumpList();
}

// ---- with ---------------------------------------------------------------------------------------

void Compiler::GetWithStatement() {
    ScopeBegin();
    // The null reserves the hidden slot below the expression's value; in a method it is
    // overwritten with slot 0.
    EmitByte(OP_NULL);
    int other = AddHiddenLocal("other", 5);
    bool inMethod = Type == TYPE_METHOD || Type == TYPE_CONSTRUCTOR;
    if (inMethod) {
        EmitBytes(OP_GET_LOCAL, 0);
        EmitBytes(OP_SET_LOCAL, (uint8_t)other);
        EmitByte(OP_POP);
    }
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'with'.");
    GetExpression();

    // With "as" the hidden slot takes the given name; outside a method without one it is named
    // "this"; in a method without one it keeps the name other.
    bool named = MatchToken(TOKEN_AS);
    if (named) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expect receiver name.");
        if (other >= 0)
            RenameLocal(&Locals[other], parser.Previous);
    }
    else if (!inMethod && other >= 0) {
        RenameLocal(&Locals[other], "this");
    }
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    EmitByte(OP_WITH);
    if (inMethod && !named) {
        EmitByte(WITH_MODE_START);
    }
    else {
        EmitByte(WITH_MODE_START_SLOT);
        EmitByte((uint8_t)other);
    }
    // PatchJump fills this operand once the end instruction is emitted, so it points past the
    // whole statement.
    int skipJump = CodePointer();
    EmitUint16(0xFFFF);

    int bodyStart = CodePointer();
    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();
    // Continue jumps land before this step, which loops back by the distance to bodyStart; break
    // jumps land after it, at the end instruction.
    EmitBytes(OP_WITH, WITH_MODE_STEP);
    EmitUint16((uint16_t)GetLoopDistance(bodyStart));
    EndBreakJumpList();
    EmitBytes(OP_WITH, WITH_MODE_END);
    EmitUint16(0xFFFF);

    PatchJump(skipJump);
    ScopeEnd();
}

// ---- break and continue ---------------------------------------------------------------------------

void Compiler::GetBreakStatement() {
    if (BreakJumpListStack.empty()) {
        Error("Cannot break outside of loop or switch statement.");
        return;
    }
    // Pops the locals declared since the loop or switch began, then jumps; the locals stay in
    // Locals for the code that follows.
    PopToScope(BreakScopeStack.back());
    BreakJumpListStack.back().push_back(EmitJump(OP_JUMP));
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after break.");
}

void Compiler::GetContinueStatement() {
    if (ContinueJumpListStack.empty()) {
        Error("Can't continue outside of loop.");
        return;
    }
    // For a continue inside a switch this is the enclosing loop's list, which MoveSwitchBody
    // shifts when it moves the body.
    PopToScope(ContinueScopeStack.back());
    ContinueJumpListStack.back().push_back(EmitJump(OP_JUMP));
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after continue.");
}
