// The dispatch loop's fused sequences: they give what their instructions
// give one by one, fall back to them when their operands are unusual, and
// a jump into the middle of one runs only the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/ScriptManager.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

class DispatchTest : public ScriptTest {};

TEST_F(DispatchTest, AJumpIntoAFusedSequenceRunsOnlyItsRest) {
    // GET_LOCAL 1, GET_LOCAL 1 is one fused pair; the jump lands on its second half.
    for (bool jump : {false, true}) {
        Assembler code("main");
        code.Integer(5);  // local 1
        int over = jump ? code.JumpForward(OP_JUMP) : -1;
        code.GetLocal(1);
        if (jump)
            code.Patch(over);
        code.GetLocal(1);
        if (!jump)
            code.Op(OP_ADD);
        code.Return();
        EXPECT_EQ(AsInteger(Run(code.Finish())), jump ? 5 : 10);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }
}

TEST_F(DispatchTest, FusedSequencesFallBackOnUnusualOperands) {
    // local 1 steps as `x++;` would compile it: GET COPY SAVE INCREMENT SET POP LOAD POP.
    const VMValue starts[] = {IntegerVal(2147483647), DecimalVal(1.5f), NullVal()};
    const char* const results[] = {"-2147483648", "2.500000", "1"};
    for (int i = 0; i < 3; i++) {
        Assembler code("main");
        code.Constant(starts[i]);
        code.GetLocal(1).OpByte(OP_COPY, 1).Op(OP_SAVE_VALUE).Op(OP_INCREMENT).SetLocal(1).Op(OP_POP);
        code.Op(OP_LOAD_VALUE).Op(OP_POP).GetLocal(1).Return();
        NewLog();
        EXPECT_EQ(PrintedValue(Run(code.Finish())), results[i]);
        // Only the null local reports the increment it cannot do.
        EXPECT_EQ(NewLog().find("Cannot perform \"increment\"") != std::string::npos, i == 2);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }

    // A compare-and-jump on a string, a decimal and a linked integer.
    int linked = 3;
    const VMValue subjects[] = {ObjectVal(CopyString("text")), DecimalVal(2.5f), LinkedIntegerVal(&linked)};
    // A string compares as 0 after its error.
    const int expected[] = {100, 100, 200};
    for (int i = 0; i < 3; i++) {
        Assembler code("main");
        code.Constant(subjects[i]);
        code.GetLocal(1).Integer(3).Op(OP_LESS);
        int otherwise = code.JumpForward(OP_JUMP_IF_FALSE);
        code.Op(OP_POP).Integer(100).Return();
        code.Patch(otherwise);
        code.Op(OP_POP).Integer(200).Return();
        NewLog();
        EXPECT_EQ(AsInteger(Run(code.Finish())), expected[i]);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }
}

TEST_F(DispatchTest, LocalMovesAndReturnsGiveWhatTheirInstructionsGiveAlone) {
    // A JUMP over nothing between two instructions keeps them apart.
    auto apart = [](Assembler& code, bool fused) {
        if (!fused)
            code.Patch(code.JumpForward(OP_JUMP));
    };
    // `pick(a, b) { b = a; return b; }`, and a function that ends without
    // a `return`.
    auto pick = [&](bool fused) {
        Assembler code("pick", 2);
        code.GetLocal(1);
        apart(code, fused);
        code.SetLocal(2).Op(OP_POP).GetLocal(2);
        apart(code, fused);
        code.Return();
        return ObjectVal(code.Finish());
    };
    auto none = [&](bool fused) {
        Assembler code("none", 0);
        code.Op(OP_NULL);
        apart(code, fused);
        code.Return();
        return ObjectVal(code.Finish());
    };
    const VMValue values[] = {IntegerVal(-7), DecimalVal(2.5f), ObjectVal(CopyString("text")), NullVal()};
    for (const VMValue& value : values) {
        for (bool fused : {false, true}) {
            Assembler moved("main");
            moved.Constant(pick(fused)).Constant(value).Integer(0).Call(2).Return();
            EXPECT_EQ(PrintedValue(Run(moved.Finish())), PrintedValue(value)) << fused;
            EXPECT_EQ(Thread()->StackSize(), 0);
            // The called functions' results, compared: equal only for null.
            Assembler compared("main");
            compared.Constant(pick(fused)).Constant(value).Integer(0).Call(2);
            compared.Constant(none(fused)).Call(0).Op(OP_EQUAL).Return();
            EXPECT_EQ(AsInteger(Run(compared.Finish())), value.Type == VAL_NULL ? 1 : 0) << fused;
            EXPECT_EQ(Thread()->StackSize(), 0);
        }
    }

    // A move into the slot that the moved value takes up on the stack
    // stores nothing: the value is popped again.
    for (bool fused : {false, true}) {
        Assembler code("main");
        code.Integer(4).GetLocal(1);
        apart(code, fused);
        code.SetLocal(2).Op(OP_POP).GetLocal(1).Return();
        EXPECT_EQ(AsInteger(Run(code.Finish())), 4);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }
}

TEST_F(DispatchTest, CompoundAssignmentsWithConstantsKeepTheOperatorsRules) {
    // `x += k;` on an integer, a decimal and a string local.
    const VMValue starts[] = {IntegerVal(2147483647), IntegerVal(1), ObjectVal(CopyString("a"))};
    const VMValue constants[] = {IntegerVal(1), DecimalVal(0.5f), IntegerVal(7)};
    const char* const results[] = {"-2147483648", "1.500000", "\"a7\""};
    for (int i = 0; i < 3; i++) {
        Assembler code("main");
        code.Constant(starts[i]);
        code.GetLocal(1);
        if (IsDecimal(constants[i]))
            code.Decimal(constants[i].as.Decimal);
        else
            code.Op(OP_INTEGER).U32((uint32_t)constants[i].as.Integer);
        code.Op(OP_ADD).SetLocal(1).Op(OP_POP).GetLocal(1).Return();
        EXPECT_EQ(PrintedValue(Run(code.Finish())), results[i]);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }
}

TEST_F(DispatchTest, CompoundAssignmentsGiveWhatTheirInstructionsGiveAlone) {
    const VMValue locals[] = {IntegerVal(2147483647), IntegerVal(-3), DecimalVal(0.75f), ObjectVal(CopyString("a")),
                              NullVal()};
    for (OpCode op : {OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_MODULO}) {
        for (const VMValue& start : locals) {
            // `x op= k;` with k an integer, a decimal, true, false and -1;
            // each fused and, with the constant pushed as a constant, apart.
            const VMValue constants[] = {IntegerVal(7), DecimalVal(0.5f), IntegerVal(1), IntegerVal(0),
                                         IntegerVal(-1)};
            for (int constant = 0; constant < 5; constant++) {
                std::string results[2], logs[2];
                for (int fused = 0; fused < 2; fused++) {
                    Assembler code("main");
                    code.Constant(start).GetLocal(1);
                    if (!fused)
                        code.Constant(constants[constant]);
                    else if (constant == 1)
                        code.Decimal(0.5f);
                    else if (constant == 2)
                        code.Op(OP_TRUE);
                    else if (constant == 3)
                        code.Op(OP_FALSE);
                    else
                        code.Integer(AsInteger(constants[constant]));
                    code.Op(op).SetLocal(1).Op(OP_POP).GetLocal(1).Return();
                    NewLog();
                    results[fused] = PrintedValue(Run(code.Finish()));
                    logs[fused] = NewLog();
                    EXPECT_EQ(Thread()->StackSize(), 0);
                }
                EXPECT_EQ(results[1], results[0]) << opcodeNames[op] << " " << PrintedValue(start) << " " << constant;
                EXPECT_EQ(logs[1].empty(), logs[0].empty());
            }
        }
    }
}

TEST_F(DispatchTest, IntegerOperatorsWrapAndDivisorsTakeTheHandler) {
    struct Case {
        OpCode Op;
        int32_t Left, Right, Result;
    };
    const Case cases[] = {
        {OP_ADD, 2147483647, 1, INT32_MIN},  {OP_SUBTRACT, INT32_MIN, 1, 2147483647},
        {OP_MULTIPLY, 65536, 65536, 0},      {OP_DIVIDE, INT32_MIN, -1, INT32_MIN},
        {OP_MODULO, -7, 3, -1},              {OP_MODULO, 7, -1, 0},
        {OP_BITSHIFT_LEFT, 1, 33, 2},        {OP_BITSHIFT_RIGHT, -8, 1, -4},
        {OP_BW_AND, 0xFF, 0x0F, 0x0F},       {OP_DIVIDE, 7, 0, 0},
    };
    for (const Case& c : cases) {
        // Both the fused constant form and the plain form.
        for (bool fused : {true, false}) {
            Assembler code("main");
            code.Integer(c.Left);
            if (fused)
                code.Integer(c.Right);
            else
                code.Constant(IntegerVal(c.Right));
            code.Op(c.Op).Return();
            EXPECT_EQ(AsInteger(Run(code.Finish())), c.Result) << c.Left << " op " << c.Right;
        }
    }
}

// Pushes a number as the compiler's literal instructions push it (TRUE and
// FALSE for 1 and 0), anything else as a constant.
void PushLiteral(Assembler& code, VMValue value) {
    if (IsInteger(value) && (AsInteger(value) == 0 || AsInteger(value) == 1))
        code.Op(AsInteger(value) ? OP_TRUE : OP_FALSE);
    else if (IsInteger(value))
        code.Integer(AsInteger(value));
    else if (IsDecimal(value))
        code.Decimal(AsDecimal(value));
    else
        code.Constant(value);
}

// Every form gave what form 0 gave, and reported errors as it did (the same
// messages, or with wholeLogs false only errors or none alike).
void ExpectFormsAgree(const std::string* results, const std::string* logs, int forms, OpCode op, VMValue left,
                      VMValue right, bool wholeLogs) {
    for (int form = 1; form < forms; form++) {
        EXPECT_EQ(results[form], results[0])
            << opcodeNames[op] << " " << PrintedValue(left) << " " << PrintedValue(right) << " form " << form;
        if (wholeLogs)
            EXPECT_EQ(logs[form], logs[0]);
        else
            EXPECT_EQ(logs[form].empty(), logs[0].empty());
    }
}

TEST_F(DispatchTest, OperatorsOnLocalsGiveWhatTheOperatorsGiveAlone) {
    const OpCode ops[] = {OP_ADD,    OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE,        OP_MODULO,
                          OP_BW_AND, OP_BW_OR,    OP_BW_XOR,   OP_BITSHIFT_LEFT, OP_BITSHIFT_RIGHT};
    const VMValue values[] = {
        IntegerVal(INT32_MIN), IntegerVal(-6),   IntegerVal(-1),   IntegerVal(0),
        IntegerVal(1),         DecimalVal(2.5f), DecimalVal(0.0f), ObjectVal(CopyString("s"))};
    for (OpCode op : ops) {
        for (const VMValue& left : values) {
            for (const VMValue& right : values) {
                // The operands as constants, then as two locals, then the
                // right one as a local, then the right one as a literal;
                // then the last two after a local pushed first.
                std::string results[6], logs[6];
                for (int form = 0; form < 6; form++) {
                    Assembler code("main");
                    code.Constant(left).Constant(right);  // locals 1 and 2
                    if (form == 0)
                        code.Constant(left).Constant(right);
                    else if (form == 1)
                        code.GetLocal(1).GetLocal(2);
                    else if (form == 2)
                        code.Constant(left).GetLocal(2);
                    else if (form == 3)
                        PushLiteral(code.Constant(left), right);
                    else if (form == 4)
                        code.GetLocal(2).GetLocal(1).GetLocal(2);
                    else
                        PushLiteral(code.GetLocal(2).GetLocal(1), right);
                    code.Op(op).Return();
                    NewLog();
                    results[form] = PrintedValue(Run(code.Finish()));
                    logs[form] = NewLog();
                    EXPECT_EQ(Thread()->StackSize(), 0);
                }
                ExpectFormsAgree(results, logs, 6, op, left, right, false);
            }
        }
    }
}

TEST_F(DispatchTest, OperatorResultsStoredInLocalsGiveWhatTheInstructionsGiveAlone) {
    const VMValue values[] = {IntegerVal(INT32_MIN), IntegerVal(-1), IntegerVal(0),           IntegerVal(7),
                              DecimalVal(2.5f),      NullVal(),      ObjectVal(CopyString("s"))};
    // `x = a op b;` with the operands computed on the stack: into a local
    // below them, into the slot the result takes, and into one above it.
    const struct {
        int Locals, Slot;
    } stores[] = {{1, 1}, {0, 1}, {0, 2}};
    for (OpCode op : {OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_MODULO}) {
        for (const VMValue& left : values) {
            for (const VMValue& right : values) {
                for (const auto& store : stores) {
                    std::string results[2], logs[2];
                    for (int fused = 0; fused < 2; fused++) {
                        Assembler code("main");
                        if (store.Locals)
                            code.Integer(-9);
                        code.Constant(left).Constant(right).Op(op);
                        if (!fused)
                            code.Patch(code.JumpForward(OP_JUMP));
                        code.SetLocal(store.Slot).Op(OP_POP).GetLocal(1).Return();
                        NewLog();
                        results[fused] = PrintedValue(Run(code.Finish()));
                        logs[fused] = NewLog();
                        EXPECT_EQ(Thread()->StackSize(), 0);
                    }
                    ExpectFormsAgree(results, logs, 2, op, left, right, true);
                }
            }
        }
    }
}

TEST_F(DispatchTest, OperatorResultsStoredInFieldsOrReturnedGiveWhatTheInstructionsGiveAlone) {
    const VMValue values[] = {IntegerVal(INT32_MIN), IntegerVal(-1), IntegerVal(0), DecimalVal(2.5f), NullVal(),
                              ObjectVal(CopyString("s"))};
    ObjClass* klass = NewClass(NameHash("Point"));
    for (OpCode op : {OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_MODULO}) {
        for (const VMValue& left : values) {
            for (const VMValue& right : values) {
                // `o.y = a op b;` into an instance with the field, one
                // without it and a string; then `return a op b;` from a
                // called function. Fused, then kept apart by a JUMP.
                for (int target = 0; target < 4; target++) {
                    std::string results[2], logs[2];
                    for (int fused = 0; fused < 2; fused++) {
                        ObjInstance* instance = NewInstance(klass);
                        if (target == 0)
                            instance->Fields->Put(NameHash("y"), IntegerVal(-9));
                        VMValue object = target == 2 ? ObjectVal(CopyString("o")) : ObjectVal(instance);
                        Assembler callee("f", 0);
                        callee.Constant(left).Constant(right).Op(op);
                        if (!fused)
                            callee.Patch(callee.JumpForward(OP_JUMP));
                        callee.Return();
                        Assembler code("main");
                        if (target == 3) {
                            code.Constant(ObjectVal(callee.Finish())).Call(0).Return();
                        }
                        else {
                            code.Constant(object).Constant(left).Constant(right).Op(op);
                            if (!fused)
                                code.Patch(code.JumpForward(OP_JUMP));
                            code.OpHash(OP_SET_PROPERTY, "y").Op(OP_POP);
                            code.Constant(object).OpHash(OP_GET_PROPERTY, "y").Return();
                        }
                        NewLog();
                        results[fused] = PrintedValue(Run(code.Finish()));
                        logs[fused] = NewLog();
                        EXPECT_EQ(Thread()->StackSize(), 0);
                    }
                    ExpectFormsAgree(results, logs, 2, op, left, right, true);
                }
            }
        }
    }
}

// A log without the counts of repeated errors, which the log writes when
// the next different line comes, in whichever run that is.
std::string WithoutRepeatCounts(const std::string& log) {
    const std::string repeated = "    ERROR: The script error above was repeated";
    std::string kept;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        if (log.compare(start, repeated.size(), repeated) != 0)
            kept.append(log, start, end - start);
        start = end;
    }
    return kept;
}

TEST_F(DispatchTest, LoopStepsAndConditionsGiveWhatTheirInstructionsGiveAlone) {
    int linked = 1;
    const VMValue starts[] = {IntegerVal(0), IntegerVal(2147483646),     DecimalVal(0.5f),
                              NullVal(),     ObjectVal(CopyString("s")), LinkedIntegerVal(&linked)};
    const VMValue limits[] = {IntegerVal(3), IntegerVal(1), IntegerVal(0), DecimalVal(2.5f), NullVal()};
    const OpCode comparisons[] = {OP_LESS, OP_LESS_EQUAL, OP_GREATER, OP_GREATER_EQUAL, OP_EQUAL, OP_EQUAL_NOT};
    for (OpCode op : comparisons) {
        for (OpCode step : {OP_INCREMENT, OP_DECREMENT}) {
            for (const VMValue& start : starts) {
                for (const VMValue& limit : limits) {
                    // `for (i = start; i op limit; i++)` counting at most six
                    // turns, the limit a local and then a literal; the
                    // step's jump back kept apart from the step, then not.
                    for (bool literal : {false, true}) {
                        if (literal && !IsInteger(limit))
                            continue;
                        std::string results[2], logs[2];
                        for (int fused = 0; fused < 2; fused++) {
                            linked = 1;
                            Assembler code("main");
                            code.Constant(start).Constant(limit).Integer(0);  // locals 1, 2 and 3
                            int condition = code.Here();
                            code.GetLocal(1);
                            if (literal)
                                PushLiteral(code, limit);
                            else
                                code.GetLocal(2);
                            code.Op(op);
                            int exit = code.JumpForward(OP_JUMP_IF_FALSE);
                            code.Op(OP_POP);
                            int body = code.JumpForward(OP_JUMP);
                            int increment = code.Here();
                            code.GetLocal(1).OpByte(OP_COPY, 1).Op(OP_SAVE_VALUE).Op(step).SetLocal(1).Op(OP_POP);
                            code.Op(OP_LOAD_VALUE).Op(OP_POP);
                            if (!fused)
                                code.Patch(code.JumpForward(OP_JUMP));
                            code.JumpBack(condition);
                            code.Patch(body);
                            code.GetLocal(3).Op(OP_TRUE).Op(OP_ADD).SetLocal(3).Op(OP_POP);
                            code.GetLocal(3).Integer(6).Op(OP_LESS);
                            int enough = code.JumpForward(OP_JUMP_IF_FALSE);
                            code.Op(OP_POP).JumpBack(increment);
                            code.Patch(enough);
                            code.Patch(exit);
                            code.Op(OP_POP).GetLocal(1).String(",").Op(OP_ADD).GetLocal(3).Op(OP_ADD).Return();
                            NewLog();
                            results[fused] = PrintedValue(Run(code.Finish()));
                            logs[fused] = WithoutRepeatCounts(NewLog());
                            EXPECT_EQ(Thread()->StackSize(), 0);
                        }
                        ExpectFormsAgree(results, logs, 2, op, start, limit, true);
                    }
                }
            }
        }
    }
}

// Containers and indices of every kind the element instructions meet.
struct ElementCase {
    VMValue Container, Index;
};

std::vector<ElementCase> ElementCases() {
    ObjArray* array = NewArray();
    array->Values->push_back(IntegerVal(10));
    array->Values->push_back(IntegerVal(20));
    ObjMap* map = NewMap();
    uint32_t hash = GetMapKeyHash(CopyString("k"));
    map->Values->Put(hash, IntegerVal(5));
    map->Keys->Put(hash, CopyMapKey("k"));
    const VMValue containers[] = {ObjectVal(array), ObjectVal(map), ObjectVal(CopyString("abc")), NullVal()};
    const VMValue indices[] = {IntegerVal(0), IntegerVal(1), IntegerVal(2), IntegerVal(-1), DecimalVal(1.0f),
                               ObjectVal(CopyString("k")), ObjectVal(CopyString("other")), ObjectVal(CopyString(""))};
    std::vector<ElementCase> cases;
    for (const VMValue& container : containers)
        for (const VMValue& index : indices)
            cases.push_back({container, index});
    return cases;
}

TEST_F(DispatchTest, ElementReadsOfLocalsGiveWhatGetElementGives) {
    for (const ElementCase& c : ElementCases()) {
        // The operands as constants, as two locals, then the index alone
        // as a local; then as two locals after one and two locals pushed.
        std::string results[5], logs[5];
        for (int form = 0; form < 5; form++) {
            Assembler code("main");
            code.Constant(c.Container).Constant(c.Index);  // locals 1 and 2
            if (form == 0)
                code.Constant(c.Container).Constant(c.Index);
            else if (form == 1)
                code.GetLocal(1).GetLocal(2);
            else if (form == 2)
                code.Constant(c.Container).GetLocal(2);
            else if (form == 3)
                code.GetLocal(2).GetLocal(1).GetLocal(2);
            else
                code.GetLocal(2).GetLocal(1).GetLocal(1).GetLocal(2);
            code.Op(OP_GET_ELEMENT).Return();
            NewLog();
            results[form] = PrintedValue(Run(code.Finish()));
            logs[form] = NewLog();
            EXPECT_EQ(Thread()->StackSize(), 0);
        }
        for (int form = 1; form < 5; form++) {
            EXPECT_EQ(results[form], results[0]) << PrintedValue(c.Container) << "[" << PrintedValue(c.Index) << "]";
            EXPECT_EQ(logs[form].empty(), logs[0].empty());
        }
    }
}

TEST_F(DispatchTest, ElementAssignmentStatementsStoreWhatSetElementStores) {
    // The containers each form leaves behind, fresh ones for each form.
    auto statesAfter = [this](bool statement) {
        std::string states;
        for (const ElementCase& c : ElementCases()) {
            Assembler code("main");
            code.Constant(c.Container).Constant(c.Index).Integer(99).Op(OP_SET_ELEMENT);
            if (statement)
                code.Op(OP_POP).Op(OP_NULL);
            code.Return();
            NewLog();
            Run(code.Finish());
            states += PrintedValue(c.Container) + (NewLog().empty() ? "" : " (error)") + "\n";
            EXPECT_EQ(Thread()->StackSize(), 0);
        }
        return states;
    };
    EXPECT_EQ(statesAfter(true), statesAfter(false));
}

TEST_F(DispatchTest, InlineEqualityAgreesWithTheLooseComparison) {
    int linked = 3;
    ObjArray* array = NewArray();
    ObjBoundMethod* bound = NewBoundMethod(IntegerVal(1), nullptr);
    const VMValue values[] = {
        NullVal(),          IntegerVal(3),          IntegerVal(-3),          DecimalVal(3.0f),
        DecimalVal(NAN),    LinkedIntegerVal(&linked), ObjectVal(CopyString("ab")), ObjectVal(CopyString("ab")),
        ObjectVal(CopyString("a\0c", 3)), ObjectVal(CopyString("a\0d", 3)), ObjectVal(CopyString("")),
        ObjectVal(array),   ObjectVal(bound),       ObjectVal(NewBoundMethod(IntegerVal(1), nullptr)),
    };
    for (const VMValue& left : values) {
        for (const VMValue& right : values) {
            for (OpCode op : {OP_EQUAL, OP_EQUAL_NOT}) {
                Assembler code("main");
                code.Constant(left).Constant(right).Op(op).Return();
                bool equal = ScriptManager::ValuesSortaEqual(left, right);
                EXPECT_EQ(AsInteger(Run(code.Finish())), equal == (op == OP_EQUAL) ? 1 : 0)
                    << PrintedValue(left) << (op == OP_EQUAL ? " == " : " != ") << PrintedValue(right);
            }
        }
    }
}

TEST_F(DispatchTest, StringsJoinInlineAsTheHandlerJoinsThem) {
    ObjArray* array = NewArray();
    array->Values->push_back(IntegerVal(1));
    const struct {
        VMValue Left, Right;
        const char* Result;
    } cases[] = {
        {ObjectVal(CopyString("a")), IntegerVal(-7), "\"a-7\""},
        {DecimalVal(1.5f), ObjectVal(CopyString("b")), "\"1.500000b\""},
        {ObjectVal(CopyString("a")), NullVal(), "\"anull\""},
        {ObjectVal(CopyString("a\0b", 3)), ObjectVal(CopyString("c")), "\"a\""},
        {ObjectVal(CopyString("a")), ObjectVal(array), "\"a[1]\""},
    };
    for (const auto& c : cases) {
        Assembler code("main");
        code.Constant(c.Left).Constant(c.Right).Op(OP_ADD).Return();
        VMValue result = Run(code.Finish());
        EXPECT_EQ(PrintedValue(result), c.Result);
    }
    // The embedded NUL is kept: only printing stops at it.
    Assembler code("main");
    code.Constant(ObjectVal(CopyString("a\0b", 3))).Constant(ObjectVal(CopyString("c"))).Op(OP_ADD).Return();
    EXPECT_EQ(AsString(Run(code.Finish()))->Length, 4u);
}

TEST_F(DispatchTest, GlobalsSetInlineUnlessLinkedOrMissing) {
    int linked = 0;
    uint32_t plain = 0x1001, link = 0x1002, missing = 0x1003;
    ScriptManager::Globals->Put(plain, IntegerVal(1));
    ScriptManager::Globals->Put(link, LinkedIntegerVal(&linked));
    for (uint32_t hash : {plain, link, missing}) {
        Assembler code("main");
        code.Decimal(7.5f).Op(OP_SET_GLOBAL).U32(hash).Return();
        NewLog();
        EXPECT_EQ(PrintedValue(Run(code.Finish())), "7.500000");
        EXPECT_EQ(NewLog().find("does not exist") != std::string::npos, hash == missing);
    }
    EXPECT_EQ(PrintedValue(ScriptManager::Globals->Get(plain)), "7.500000");
    // A linked integer global takes the value converted.
    EXPECT_EQ(linked, 7);
}

TEST_F(DispatchTest, FieldInstructionsFindFieldsInEveryInstancesOwnSlots) {
    // Instances of one class whose field "y" lies in different slots: alone,
    // after a field with the same home slot (which then holds that field),
    // after enough fields to grow the table, or put again after a removal.
    ObjClass* klass = NewClass(NameHash("Point"));
    uint32_t y = NameHash("y");
    std::string rival;
    for (int i = 0; rival.empty(); i++) {
        std::string name = "f" + std::to_string(i);
        if (NewInstance(klass)->Fields->HomeSlot(NameHash(name.c_str())) == NewInstance(klass)->Fields->HomeSlot(y))
            rival = name;
    }
    std::vector<ObjInstance*> points;
    for (int extra : {0, -1, 20, 0}) {
        ObjInstance* point = NewInstance(klass);
        if (extra < 0)
            point->Fields->Put(NameHash(rival.c_str()), IntegerVal(-1));
        for (int i = 0; i < extra; i++)
            point->Fields->Put(NameHash(("g" + std::to_string(i)).c_str()), IntegerVal(i));
        point->Fields->Put(y, IntegerVal(0));
        points.push_back(point);
    }
    for (bool fused : {true, false}) {
        // get(o) { return o.y; } with GET_LOCAL and GET_PROPERTY fused or apart.
        Assembler get("get", 1);
        get.GetLocal(1);
        if (!fused)
            get.Integer(0).Op(OP_POP);
        get.OpHash(OP_GET_PROPERTY, "y").Return();
        ObjFunction* getter = get.Finish();
        Assembler set("set", 2);
        set.GetLocal(1).GetLocal(2).OpHash(OP_SET_PROPERTY, "y").Return();
        ObjFunction* setter = set.Finish();
        for (int round = 0; round < 3; round++) {
            if (round == 2) {
                points[1]->Fields->Remove(y);
                points[1]->Fields->Remove(NameHash(rival.c_str()));
                points[1]->Fields->Put(y, IntegerVal(0));
            }
            for (size_t i = 0; i < points.size(); i++) {
                int32_t value = (int32_t)(round * 100 + i);
                Assembler main("main");
                main.Constant(ObjectVal(setter)).Constant(ObjectVal(points[i])).Integer(value).Call(2).Op(OP_POP);
                main.Constant(ObjectVal(getter)).Constant(ObjectVal(points[i])).Call(1).Return();
                EXPECT_EQ(AsInteger(Run(main.Finish())), value) << "instance " << i << ", round " << round;
                EXPECT_EQ(AsInteger(points[i]->Fields->Get(y)), value);
            }
        }
    }
}

TEST_F(DispatchTest, FieldWritesThroughLinksConvertAsTheHandlerDoes) {
    // `o.f = v` as an expression, as a statement, and as `o.f = v + 0;`,
    // into a linked decimal and a linked integer: numbers are converted and
    // stored through the link, anything else is refused with nothing stored.
    float decimal = 0.0f;
    int32_t integer = 0;
    ObjInstance* instance = NewInstance(NewClass(NameHash("Body")));
    instance->Fields->Put(NameHash("d"), LinkedDecimalVal(&decimal));
    instance->Fields->Put(NameHash("i"), LinkedIntegerVal(&integer));
    VMValue object = ObjectVal(instance);
    struct Case {
        VMValue Value;
        const char* Result;  // of the expression form
        float Decimal;
        int32_t Integer;
    };
    const Case cases[] = {
        {IntegerVal(7), "7", 7.0f, 7},
        {DecimalVal(2.5f), "2.500000", 2.5f, 2},
        {DecimalVal(-2.5f), "-2.500000", -2.5f, -2},
        {ObjectVal(CopyString("s")), "null", 100.0f, 100},
    };
    for (const Case& c : cases) {
        for (const char* name : {"d", "i"}) {
            bool isDecimal = name[0] == 'd';
            for (int form = 0; form < 3; form++) {
                decimal = 100.0f;
                integer = 100;
                Assembler code("main");
                code.Constant(object).Constant(c.Value);
                if (form == 2)
                    code.Integer(0).Op(OP_ADD);
                code.OpHash(OP_SET_PROPERTY, name);
                if (form > 0)
                    code.Op(OP_POP).Constant(object).OpHash(OP_GET_PROPERTY, name);
                code.Return();
                NewLog();
                std::string result = PrintedValue(Run(code.Finish()));
                std::string log = NewLog();
                std::string context = PrintedValue(c.Value) + " into " + name + ", form " + std::to_string(form);
                EXPECT_EQ(Thread()->StackSize(), 0) << context;
                bool refused = IsString(c.Value);
                EXPECT_EQ(decimal, isDecimal ? c.Decimal : 100.0f) << context;
                EXPECT_EQ(integer, isDecimal ? 100 : c.Integer) << context;
                std::string stored = isDecimal ? PrintedValue(DecimalVal(c.Decimal)) : std::to_string(c.Integer);
                if (form == 0) {
                    EXPECT_EQ(result, c.Result) << context;
                }
                else if (!refused) {
                    EXPECT_EQ(result, stored) << context;
                }
                EXPECT_EQ(log.find("Expected value to be of type") != std::string::npos, refused) << context;
            }
        }
    }
}

TEST_F(DispatchTest, MapStoresChangeOnlyValuesOfKeysAlreadyStoredWithTheirText) {
    // A key with its text and value; a key with text but no value (as a
    // deserialized map may hold); a key whose stored text is another's.
    ObjMap* map = NewMap();
    const char* const names[] = {"held", "textOnly", "other"};
    uint32_t hashes[3];
    for (int i = 0; i < 3; i++) {
        hashes[i] = GetMapKeyHash(CopyString(names[i]));
        map->Keys->Put(hashes[i], CopyMapKey(i == 2 ? "stranger" : names[i]));
    }
    map->Values->Put(hashes[0], IntegerVal(1));
    map->Values->Put(hashes[2], IntegerVal(1));
    for (int i = 0; i < 3; i++) {
        Assembler code("main");
        code.Constant(ObjectVal(map)).String(names[i]).Integer(10 + i).Op(OP_SET_ELEMENT).Return();
        EXPECT_EQ(AsInteger(Run(code.Finish())), 10 + i);
        EXPECT_EQ(AsInteger(map->Values->Get(hashes[i])), 10 + i) << names[i];
        EXPECT_STREQ(map->Keys->Get(hashes[i]), names[i]);
    }
    EXPECT_EQ(map->Values->Count, 3);
}

TEST_F(DispatchTest, ConditionsBranchAsTheirInstructionsBranchAlone) {
    const OpCode comparisons[] = {OP_LESS, OP_LESS_EQUAL, OP_GREATER, OP_GREATER_EQUAL, OP_EQUAL, OP_EQUAL_NOT};
    const VMValue values[] = {IntegerVal(0),    IntegerVal(1),     IntegerVal(-5),
                              DecimalVal(1.0f), DecimalVal(-0.5f), ObjectVal(CopyString("s")),
                              NullVal()};
    for (OpCode op : comparisons) {
        for (const VMValue& left : values) {
            for (const VMValue& right : values) {
                // `if (left op right)` with the operands as constants and
                // the condition's POP kept apart (nothing fused), then on
                // the stack, with the right one a literal, with the left one
                // a local, and both locals; the false branch's target starts
                // with the POP or, in a second pass, returns the condition.
                // Then the same with the comparison as the left operand of
                // `|| false`, as an `if` condition and as a value returned.
                for (int pass = 0; pass < 4; pass++) {
                    bool popAtTarget = pass % 2 == 0;
                    std::string results[5], logs[5];
                    for (int form = 0; form < 5; form++) {
                        Assembler code("main");
                        code.Constant(left).Constant(right);  // locals 1 and 2
                        if (form <= 1)
                            code.Constant(left).Constant(right);
                        else if (form == 2)
                            PushLiteral(code.Constant(left), right);
                        else if (form == 3)
                            PushLiteral(code.GetLocal(1), right);
                        else
                            code.GetLocal(1).GetLocal(2);
                        code.Op(op);
                        if (pass >= 2) {
                            int orRight = code.JumpForward(OP_JUMP_IF_FALSE);
                            if (form == 0)
                                code.OpByte(OP_COPY, 0);
                            int end = code.JumpForward(OP_JUMP);
                            code.Patch(orRight);
                            code.Op(OP_POP).Op(OP_FALSE);
                            code.Patch(end);
                            if (!popAtTarget) {
                                code.Return();
                                NewLog();
                                results[form] = PrintedValue(Run(code.Finish()));
                                logs[form] = NewLog();
                                EXPECT_EQ(Thread()->StackSize(), 0);
                                continue;
                            }
                        }
                        int otherwise = code.JumpForward(OP_JUMP_IF_FALSE);
                        if (form == 0)
                            code.OpByte(OP_COPY, 0);
                        code.Op(OP_POP).Integer(100).Return();
                        code.Patch(otherwise);
                        if (popAtTarget)
                            code.Op(OP_POP).Integer(200);
                        code.Return();
                        NewLog();
                        results[form] = PrintedValue(Run(code.Finish()));
                        logs[form] = NewLog();
                        EXPECT_EQ(Thread()->StackSize(), 0);
                    }
                    ExpectFormsAgree(results, logs, 5, op, left, right, true);
                }
            }
        }
    }
}

TEST_F(DispatchTest, ComputedConditionsPopAsAJumpAndAPopDo) {
    int linked = 0;
    const VMValue conditions[] = {NullVal(),
                                  IntegerVal(0),
                                  IntegerVal(3),
                                  DecimalVal(0.0f),
                                  DecimalVal(0.25f),
                                  ObjectVal(CopyString("")),
                                  LinkedIntegerVal(&linked)};
    for (const VMValue& condition : conditions) {
        for (bool popAtTarget : {true, false}) {
            std::string results[2];
            for (int fused = 0; fused < 2; fused++) {
                Assembler code("main");
                code.Constant(condition);
                int otherwise = code.JumpForward(OP_JUMP_IF_FALSE);
                if (!fused)
                    code.OpByte(OP_COPY, 0);
                code.Op(OP_POP).Integer(100).Return();
                code.Patch(otherwise);
                if (popAtTarget)
                    code.Op(OP_POP).Integer(200);
                code.Return();
                results[fused] = PrintedValue(Run(code.Finish()));
                EXPECT_EQ(Thread()->StackSize(), 0);
            }
            EXPECT_EQ(results[1], results[0]) << PrintedValue(condition);
        }
    }
}

TEST_F(DispatchTest, AGlobalReadSeesAConstantDefinedAfterItsLastRead) {
    // The instruction caches where it found the global; a constant of the
    // same name, put later, wins over it as an uncached read would find.
    uint32_t hash = 0x2001;
    ScriptManager::Globals->Put(hash, IntegerVal(1));
    Assembler code("main");
    code.Op(OP_GET_GLOBAL).U32(hash).Return();
    ObjFunction* read = code.Finish();
    EXPECT_EQ(AsInteger(Run(read)), 1);
    ScriptManager::Globals->Put(hash, IntegerVal(2));
    EXPECT_EQ(AsInteger(Run(read)), 2);
    ScriptManager::Constants->Put(hash, IntegerVal(3));
    EXPECT_EQ(AsInteger(Run(read)), 3);
    ScriptManager::Constants->Remove(hash);
    EXPECT_EQ(AsInteger(Run(read)), 2);
    // A table that grows moves its entries.
    for (uint32_t other = 0x3000; other < 0x3400; other++)
        ScriptManager::Globals->Put(other, NullVal());
    ScriptManager::Globals->Put(hash, IntegerVal(4));
    EXPECT_EQ(AsInteger(Run(read)), 4);
}

}  // namespace
