/*
 * Runs hand-assembled bytecode through the interpreter to check each family of opcodes: classes
 * and inheritance, properties and invocation, arrays and maps, with blocks, switches,
 * enumerations, namespaces, and the stack and module-local operations. Each test adds a fresh
 * module to ScriptManager::ModuleList. The first function a test makes is index 0 and later ones
 * count up, which is the index OP_METHOD and OP_EVENT name. DeclareClass only emits instructions,
 * so its classes exist once that function has run. Failures are logged and execution goes on, so
 * tests compare returned values and the collected log.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/hash/Murmur.h"
#include "scene/ObjectList.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/MethodClasses.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

class OpcodesTest : public ScriptTest {
protected:
    ObjModule* module = nullptr;

    void SetUp() override {
        ScriptTest::SetUp();
        module = NewModule();
        ScriptManager::ModuleList.push_back(module);
    }

    // A function of the test's module; its index is its creation order.
    Assembler Function(const char* name, int arity = 0, int minArity = -1) {
        return Assembler(name, arity, minArity, module);
    }

    // class name [< parent] with the given methods (name, function index).
    static void DeclareClass(Assembler& code, const char* name, const char* parent,
                             std::initializer_list<std::pair<const char*, int>> methods) {
        // OP_CLASS takes the name hash and a byte, 0 here. For each method the class is pushed
        // again with OP_GET_GLOBAL before OP_METHOD, which carries the function index and the
        // method name's hash.
        code.OpHash(OP_CLASS, name).Byte(0);
        if (parent)
            code.OpHash(OP_INHERIT, parent);
        code.OpHash(OP_DEFINE_GLOBAL, name);
        for (const auto& method : methods) {
            code.OpHash(OP_GET_GLOBAL, name);
            code.Op(OP_METHOD).Byte((uint8_t)method.second).U32(NameHash(method.first));
        }
    }

    // Strings come back as their text, so "ABC" can be compared directly; any other value is
    // printed.
    std::string RunForText(ObjFunction* function) {
        VMValue result = Run(function);
        return IsString(result) ? AsCString(result) : PrintedValue(result);
    }
};

// ---- classes ------------------------------------------------------------------------------

TEST_F(OpcodesTest, SuperCallsStartAboveTheDefiningClass) {
    // main is made first, so the three methods get indices 1, 2 and 3.
    Assembler main = Function("main");
    Assembler a = Function("m");
    a.String("A").Return();
    Assembler b = Function("m");
    // Invoke with true makes a super call, which starts from the parent of the class that defined
    // the running method. C.m calls B.m, and B.m, though its receiver is a C, must then call A.m.
    // Starting from the receiver's class would call B.m again and again until the frames overflow.
    b.GetLocal(0).Invoke("m", 0, true).String("B").Op(OP_ADD).Return();
    Assembler c = Function("m");
    c.GetLocal(0).Invoke("m", 0, true).String("C").Op(OP_ADD).Return();
    a.Finish(), b.Finish(), c.Finish();

    DeclareClass(main, "A", nullptr, {{"m", 1}});
    DeclareClass(main, "B", "A", {{"m", 2}});
    DeclareClass(main, "C", "B", {{"m", 3}});
    main.OpHash(OP_GET_GLOBAL, "C").OpByte(OP_NEW, 0).Invoke("m", 0).Return();
    NewLog();
    EXPECT_EQ(RunForText(main.Finish()), "ABC");
    EXPECT_EQ(NewLog().find("Frame overflow"), std::string::npos);

    ObjClass* classC = ScriptManager::GetObjectClass("C");
    ASSERT_NE(classC, nullptr);
    EXPECT_STREQ(classC->Name->Chars, "C");
    // Attaching a method records the defining class in the function's ClassName.
    EXPECT_STREQ(AsFunction(classC->Methods->Get("m"))->ClassName->Chars, "C");
    EXPECT_EQ(ScriptManager::GetClassParent(classC), ScriptManager::GetObjectClass("B"));
}

TEST_F(OpcodesTest, ConstructionRunsTheInitializer) {
    Assembler main = Function("main");
    // The initializer is the method named after the class, with arity 1. It stores its argument in
    // field x and returns the receiver, so new Point(5).x is 5.
    Assembler init = Function("Point", 1);
    init.GetLocal(0).GetLocal(1).OpHash(OP_SET_PROPERTY, "x").Op(OP_POP).GetLocal(0).Return();
    init.Finish();
    DeclareClass(main, "Point", nullptr, {{"Point", 1}});
    main.OpHash(OP_GET_GLOBAL, "Point").Integer(5).OpByte(OP_NEW, 1).OpHash(OP_GET_PROPERTY, "x").Return();
    EXPECT_EQ(AsInteger(Run(main.Finish())), 5);
    EXPECT_TRUE(IsFunction(ScriptManager::GetObjectClass("Point")->Initializer));
}

TEST_F(OpcodesTest, FailedInstantiationLeavesOneNull) {
    Assembler main = Function("main");
    DeclareClass(main, "Plain", nullptr, {});
    // Each failed OP_NEW must leave exactly one value, the one OP_POP removes. Any leftover would
    // push 20 out of slot 2, and the sum would not be 10 + 20 = 30.
    main.Integer(10);  // local 1
    main.OpHash(OP_GET_GLOBAL, "Plain").Integer(1).Integer(2).OpByte(OP_NEW, 2).Op(OP_POP);
    main.Integer(1).OpByte(OP_NEW, 0).Op(OP_POP);
    main.Integer(20);  // local 2
    main.GetLocal(2).GetLocal(1).Op(OP_ADD).Return();
    NewLog();
    EXPECT_EQ(AsInteger(Run(main.Finish())), 30);
    std::string log = NewLog();
    EXPECT_NE(log.find("Expected no arguments to initializer, got 2."), std::string::npos);
    EXPECT_NE(log.find("Cannot instantiate non-class."), std::string::npos);
    EXPECT_EQ(Count(log, "Could not instantiate class!"), 2);
}

TEST_F(OpcodesTest, FailedCallsKeepLaterLocalsInTheirSlots) {
    Assembler main = Function("main");
    main.Integer(10);  // local 1
    // Calling the integer 3 with two arguments fails, and so does invoking on null. Like a failed
    // construction, each leaves one value for the OP_POP, so local 2 stays in place.
    main.Integer(3).Integer(4).Integer(5).Call(2).Op(OP_POP);
    main.Op(OP_NULL).Integer(4).Invoke("nothing", 1).Op(OP_POP);
    main.Integer(20);  // local 2
    main.GetLocal(2).GetLocal(1).Op(OP_ADD).Return();
    NewLog();
    EXPECT_EQ(AsInteger(Run(main.Finish())), 30);
    std::string log = NewLog();
    EXPECT_NE(log.find("Could not call value!"), std::string::npos);
    EXPECT_NE(log.find("Only instances and classes have methods."), std::string::npos);
}

TEST_F(OpcodesTest, RedefiningAClassMergesIntoTheExistingOne) {
    Assembler main = Function("main");
    Assembler first = Function("first");
    first.Integer(1).Return();
    Assembler second = Function("second");
    second.Integer(2).Return();
    first.Finish(), second.Finish();
    DeclareClass(main, "K", nullptr, {{"first", 1}});
    // A second declaration with its method attached before it is defined.
    main.OpHash(OP_CLASS, "K").Byte(0).OpByte(OP_COPY, 1);
    // OP_COPY 1 duplicated the class, so OP_METHOD takes the copy and the original remains for
    // OP_DEFINE_GLOBAL. That merges the second declaration's methods into the K already defined.
    main.Op(OP_METHOD).Byte(2).U32(NameHash("second"));
    main.OpHash(OP_DEFINE_GLOBAL, "K");
    main.Op(OP_NULL).Return();
    ObjFunction* function = main.Finish();
    Run(function);
    ObjClass* k = ScriptManager::GetObjectClass("K");
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->Methods->Exists("first"));
    EXPECT_TRUE(k->Methods->Exists("second"));
    // The method from the first declaration carries the hash of the class that remains after the
    // merge.
    EXPECT_EQ(AsFunction(k->Methods->Get("first"))->ClassHash, k->Hash);
}

// ---- properties and invocation ---------------------------------------------------------------

TEST_F(OpcodesTest, PropertyLookupOrder) {
    Assembler main = Function("main");
    Assembler m = Function("m");
    m.Integer(7).Return();
    m.Finish();
    DeclareClass(main, "Base", nullptr, {});
    DeclareClass(main, "Derived", "Base", {{"m", 1}});
    // The value is set on the class Base itself, so an instance of Derived finds it only by
    // looking up the class chain.
    main.OpHash(OP_GET_GLOBAL, "Base").Integer(10).OpHash(OP_SET_PROPERTY, "shared").Op(OP_POP);
    main.OpHash(OP_GET_GLOBAL, "Derived").OpByte(OP_NEW, 0);  // local 1: the instance
    main.Op(OP_RETURN);
    Run(main.Finish());

    ObjClass* derived = ScriptManager::GetObjectClass("Derived");
    ObjInstance* instance = NewInstance(derived);
    VMValue self = ObjectVal(instance);
    int linked = 0;
    // A linked integer field writes through to the int that linked refers to.
    instance->Fields->Put("Linked", LinkedIntegerVal(&linked));

    // OP_HAS_PROPERTY on the instance sees only its fields (0 for shared), while on the class
    // Derived it finds shared in Base (1). Setting Linked to 3.7 gives 3.7 as the expression's
    // value but stores 3 in linked. A string is refused and leaves it at 3.
    struct Case {
        OpCode Op;
        VMValue Target;
        const char* Name;
        VMValue Value;
        const char* Expected;
    } cases[] = {
        {OP_GET_PROPERTY, self, "shared", NullVal(), "10"},
        {OP_HAS_PROPERTY, self, "shared", NullVal(), "0"},
        {OP_HAS_PROPERTY, ObjectVal(derived), "shared", NullVal(), "1"},
        {OP_GET_PROPERTY, self, "m", NullVal(), "<fn m>"},
        {OP_GET_PROPERTY, self, "nope", NullVal(), "null"},
        {OP_SET_PROPERTY, self, "fresh", IntegerVal(3), "3"},
        {OP_GET_PROPERTY, self, "fresh", NullVal(), "3"},
        {OP_SET_PROPERTY, self, "Linked", DecimalVal(3.7f), "3.700000"},
        {OP_SET_PROPERTY, self, "Linked", ObjectVal(CopyString("s")), "null"},
        {OP_GET_PROPERTY, self, "Linked", NullVal(), "3"},
        {OP_GET_PROPERTY, IntegerVal(1), "x", NullVal(), "null"},
    };
    for (const Case& c : cases) {
        Assembler code = Function("probe");
        code.Constant(c.Target);
        if (c.Op == OP_SET_PROPERTY)
            code.Constant(c.Value);
        code.OpHash(c.Op, c.Name).Return();
        // A failing case is labelled with its opcode name and property name.
        EXPECT_EQ(PrintedValue(Run(code.Finish())), c.Expected) << opcodeNames[c.Op] << " " << c.Name;
    }
    EXPECT_EQ(linked, 3);
    EXPECT_TRUE(instance->Fields->Exists("fresh"));
    std::string log = NewLog();
    EXPECT_NE(log.find("Undefined property \"nope\"."), std::string::npos);
    EXPECT_NE(log.find("Could not find \"nope\" in instance!"), std::string::npos);
    EXPECT_NE(log.find("Expected value to be of type Integer; value was of type String."), std::string::npos);
    EXPECT_NE(log.find("Only instances and classes have properties; value was of type Integer."), std::string::npos);
}

// Gives argCount * 10, plus 1 when args[0] is an array. An array invoked with one argument gives 2
// * 10 + 1 = 21, which shows the receiver comes first and counts in argCount.
VMValue ReceiverNative(int argCount, VMValue* args, uint32_t) {
    return IntegerVal(argCount * 10 + (IsArray(args[0]) ? 1 : 0));
}

// Answers only for the hash of "hooked", with 99. False for any other name leaves the lookup to
// the interpreter. result may be null, in which case only the true answer is given.
bool HookGetter(Obj*, uint32_t hash, VMValue* result, uint32_t) {
    if (hash != Murmur::EncryptString("hooked"))
        return false;
    if (result)
        *result = IntegerVal(99);
    return true;
}

TEST_F(OpcodesTest, InvocationOnClassesInstancesAndBuiltIns) {
    // probe is added to the built-in array class, so any array receiver can invoke it.
    ScriptManager::DefineNative(ArrayImpl::Class, "probe", ReceiverNative);
    Assembler main = Function("main");
    Assembler m = Function("m");
    m.Integer(5).Return();
    m.Finish();
    DeclareClass(main, "Top", nullptr, {{"m", 1}});
    DeclareClass(main, "Leaf", "Top", {});
    main.Op(OP_RETURN);
    Run(main.Finish());
    NewLog();

    ObjInstance* leaf = NewInstance(ScriptManager::GetObjectClass("Leaf"));
    leaf->PropertyGet = HookGetter;
    Assembler code = Function("probe");
    code.Constant(ObjectVal(leaf)).Invoke("m", 0);                                  // 5, found up the chain
    code.Constant(ObjectVal(NewArray())).Integer(1).Invoke("probe", 1);               // 21: receiver first
    code.Op(OP_ADD);
    code.OpHash(OP_GET_GLOBAL, "Leaf").Invoke("m", 0).Op(OP_POP);                   // no superclass search
    code.Constant(ObjectVal(leaf)).OpHash(OP_GET_PROPERTY, "hooked").Op(OP_ADD);    // + 99
    code.Constant(ObjectVal(leaf)).OpHash(OP_HAS_PROPERTY, "hooked").Op(OP_ADD);    // + 1
    code.Constant(ObjectVal(NewMap())).Invoke("nothing", 0).Op(OP_POP);
    code.Return();
    // 5 from m found in Top, 21 from probe, 99 from the hook and 1 from OP_HAS_PROPERTY, which the
    // hook also answers: 126. The two failing invokes add nothing, since their results are popped.
    EXPECT_EQ(AsInteger(Run(code.Finish())), 126);
    std::string log = NewLog();
    EXPECT_NE(log.find("Method \"m\" does not exist in class Leaf."), std::string::npos);
    EXPECT_NE(log.find("Method \"nothing\" does not exist in object."), std::string::npos);
}

TEST_F(OpcodesTest, EnginesCallValuesOnThreads) {
    Assembler event = Function("Update", 1);
    event.GetLocal(0).GetLocal(1).OpHash(OP_SET_PROPERTY, "seen").Return();
    ObjFunction* update = event.Finish();
    ObjInstance* instance = NewInstance(NewClass(1));

    // The receiver and its argument go on the stack first. Afterwards both are still there, the
    // result is in ReturnValue, and FunctionToInvoke is cleared.
    Thread()->Push(ObjectVal(instance));
    Thread()->Push(IntegerVal(8));
    Thread()->InvokeForEntity(ObjectVal(update), 1);
    EXPECT_EQ(Thread()->StackSize(), 2);
    EXPECT_EQ(AsInteger(Thread()->ReturnValue), 8);
    EXPECT_TRUE(IsNull(Thread()->FunctionToInvoke));
    // Empties the thread before the next case uses it again.
    Thread()->ResetStack();

    // An event that cannot run (arity) leaves null, not the last result.
    Thread()->Push(ObjectVal(instance));
    Thread()->InvokeForEntity(ObjectVal(update), 0);
    EXPECT_TRUE(IsNull(Thread()->ReturnValue));
    Thread()->ResetStack();

    // Thread 3 runs the bound method held in its stack slot 0 with one argument. The method sets
    // seen on the bound instance and leaves no frame behind.
    VMThread* script = &ScriptManager::Threads[3];
    script->Push(ObjectVal(NewBoundMethod(ObjectVal(instance), update)));
    script->Push(IntegerVal(9));
    script->RunValue(script->Stack[0], 1);
    EXPECT_EQ(AsInteger(instance->Fields->Get("seen")), 9);
    EXPECT_EQ(script->FrameCount, 0);
}

// ---- elements -------------------------------------------------------------------------------

TEST_F(OpcodesTest, ArraysAndMaps) {
    Assembler code = Function("main");
    // OP_NEW_ARRAY takes the element count as a 32-bit operand and gathers that many values from
    // the stack.
    code.Integer(1).Integer(2).Integer(3).Op(OP_NEW_ARRAY).U32(3);                 // local 1
    code.GetLocal(1).Integer(1).Integer(20).Op(OP_SET_ELEMENT).Op(OP_POP);
    code.GetLocal(1).Integer(3).Integer(9).Op(OP_SET_ELEMENT).Op(OP_POP);          // out of bounds
    // Unlike strings, arrays do not count a negative index from the end, so -1 is reported as out
    // of bounds.
    code.GetLocal(1).Integer(-1).Op(OP_GET_ELEMENT).Op(OP_POP);
    // The map literal repeats key a, and the later value, 2, is what a reads below.
    code.String("a").Integer(1).String("a").Integer(2).String("b").Integer(3).Op(OP_NEW_MAP).U32(3);  // local 2
    code.GetLocal(2).String("b").Integer(30).Op(OP_SET_ELEMENT).Op(OP_POP);         // same key again
    code.GetLocal(2).String("").Op(OP_GET_ELEMENT).Op(OP_POP);
    code.GetLocal(2).String("zzz").Op(OP_GET_ELEMENT).Op(OP_POP);
    code.GetLocal(1).Integer(1).Op(OP_GET_ELEMENT);
    code.GetLocal(2).String("a").Op(OP_GET_ELEMENT).Op(OP_ADD);
    code.GetLocal(2).String("b").Op(OP_GET_ELEMENT).Op(OP_ADD);
    // 5[0] fails because 5 is neither an array nor a map. The result is 20 + 2 + 30 = 52. The four
    // errors are index 3, index -1, the empty key and this one; reading the missing key zzz logs
    // nothing.
    code.Integer(5).Integer(0).Op(OP_GET_ELEMENT).Op(OP_POP);
    code.Return();
    NewLog();
    EXPECT_EQ(AsInteger(Run(code.Finish())), 52);
    std::string log = NewLog();
    EXPECT_NE(log.find("Index 3 is out of bounds of array of size 3."), std::string::npos);
    EXPECT_NE(log.find("Index -1 is out of bounds of array of size 3."), std::string::npos);
    EXPECT_EQ(Count(log, "Cannot find value at empty key."), 1);
    EXPECT_NE(log.find("Cannot get value from non-Array or non-Map."), std::string::npos);
    EXPECT_EQ(Count(log, "ERROR: "), 4);
}

// ---- with -------------------------------------------------------------------------------------

TEST_F(OpcodesTest, WithOverAnInstanceRunsOnceAndRestoresTheReceiver) {
    ObjInstance* instance = NewInstance(NewClass(2));
    instance->Fields->Put("v", IntegerVal(4));
    Assembler code = Function("main");
    code.Integer(0);  // local 1: sum
    code.Constant(ObjectVal(instance));
    // WithStart returns the forward jump that skips the block, patched once the block is emitted.
    // Inside the block local 0 is the instance, and the body runs once, giving 4.
    int skip = code.WithStart();
    int body = code.Here();
    code.GetLocal(1).GetLocal(0).OpHash(OP_GET_PROPERTY, "v").Op(OP_ADD).SetLocal(1).Op(OP_POP);
    code.WithStep(body);
    code.WithEnd();
    code.Patch(skip);
    code.GetLocal(0).Op(OP_NULL).Op(OP_EQUAL).Integer(10).Op(OP_MULTIPLY).GetLocal(1).Op(OP_ADD).Return();
    NewLog();
    // The message comes with a stack dump on standard output, which is captured so it stays out of
    // the test's own output.
    CaptureOutput();
    VMValue result = Run(code.Finish());
    CapturedOutput();
    // Slot 0 is the function again afterwards, so the comparison adds 0.
    EXPECT_EQ(AsInteger(result), 4);
    EXPECT_NE(NewLog().find("hey you might need to handle the stack here (receiverStack: 1, iterator: 1)"),
              std::string::npos);
}

// The stack dump after the "hey you" line goes with the line, as a
// report's does: once the log only counts the line, a loop that meets it
// every pass dumps nothing more.
TEST_F(OpcodesTest, WithOverAnInstanceDumpsTheStackOnlyWithItsLine) {
    ObjInstance* instance = NewInstance(NewClass(2));
    Assembler code = Function("main");
    code.Constant(ObjectVal(instance));
    int skip = code.WithStart();
    int body = code.Here();
    code.WithStep(body);
    code.WithEnd();
    code.Patch(skip);
    code.Op(OP_NULL).Return();
    ObjFunction* function = code.Finish();
    NewLog();
    CaptureOutput();
    for (int pass = 0; pass < 300; pass++) {
        // The function is pushed into slot 0 before each run and popped after it, so every one of
        // the 300 passes starts from the same stack.
        Thread()->Push(ObjectVal(function));
        Thread()->RunEntityFunction(function, 0);
        Thread()->Pop();
    }
    std::string out = CapturedOutput();
    // Fewer than 300 lines shows the repeated line stops being printed, and an equal count of
    // Stack: headers shows each dump goes with a printed line.
    int lines = Count(out, "ERROR: hey you might need to handle the stack here");
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 300);
    EXPECT_EQ(Count(out, "Stack:\n"), lines);
}

TEST_F(OpcodesTest, WithWalksClassListsAndRegistries) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Ring"));
    ScriptEntity entities[4];
    ObjectList list("Ring");
    ObjectRegistry registry;
    for (int i = 0; i < 4; i++) {
        entities[i].Link(NewInstance(klass));
        entities[i].Active = entities[i].Interactable = 1;
        // n takes 1, 2, 4 and 8, so a sum shows which entities the body visited. 4 + 8 means
        // entity 0 (inactive) and entity 1 (not interactable) were skipped.
        entities[i].Instance->Fields->Put("n", IntegerVal(1 << i));
        list.Add(&entities[i]);
        registry.Add(&entities[i]);
    }
    entities[0].Active = 0;
    entities[1].Interactable = 0;
    Scene::ObjectLists = new HashMap<ObjectList*>();
    Scene::ObjectLists->Put("Ring", &list);
    Scene::ObjectRegistries = new HashMap<ObjectRegistry*>();
    Scene::ObjectRegistries->Put("Chosen", &registry);

    auto sumOver = [&](const char* name) {
        Assembler code = Function("main");
        code.Integer(0);  // local 1: sum
        code.Op(OP_NULL);  // local 2: receiver slot
        code.String(name);
        // WithStart(2) names local 2 as the receiver slot, so the body reads each entity's
        // instance from there rather than from local 0.
        int skip = code.WithStart(2);
        int body = code.Here();
        code.GetLocal(1).GetLocal(2).OpHash(OP_GET_PROPERTY, "n").Op(OP_ADD).SetLocal(1).Op(OP_POP);
        code.WithStep(body);
        code.WithEnd();
        code.Patch(skip);
        code.GetLocal(1).Return();
        return AsInteger(Run(code.Finish()));
    };
    // The class list skips inactive entities throughout; a registry tests only
    // its first entity.
    EXPECT_EQ(sumOver("Ring"), 4 + 8);
    EXPECT_EQ(sumOver("Chosen"), 4 + 8);
    entities[2].Active = 0;
    entities[3].Active = 0;
    EXPECT_EQ(sumOver("Ring"), 0);
    // A name that is neither a list nor a registry runs the body zero times.
    EXPECT_EQ(sumOver("Unknown"), 0);

    delete Scene::ObjectLists;
    delete Scene::ObjectRegistries;
    Scene::ObjectLists = nullptr;
    Scene::ObjectRegistries = nullptr;
    // These entities end with the test, before the runtime's last collection
    // frees their instances: the instances must not point back at them.
    for (ScriptEntity& entity : entities)
        entity.Instance->LinkedEntity = nullptr;
}

TEST_F(OpcodesTest, SeventeenNestedWithBlocksAreRefused) {
    ObjInstance* instance = NewInstance(NewClass(3));
    Assembler code = Function("main");
    code.Integer(0);  // local 1: depth reached
    int skips[17];
    // Each level increments the count before opening the next, so the result counts the levels
    // that ran. The 17th is refused, giving 16. The blocks are then closed and their skip jumps
    // patched, innermost first.
    for (int i = 0; i < 17; i++) {
        code.Constant(ObjectVal(instance));
        skips[i] = code.WithStart();
        code.GetLocal(1).Op(OP_INCREMENT).SetLocal(1).Op(OP_POP);
    }
    for (int i = 16; i >= 0; i--) {
        code.WithEnd();
        code.Patch(skips[i]);
    }
    code.GetLocal(1).Return();
    NewLog();
    VMValue result = Run(code.Finish());
    EXPECT_EQ(AsInteger(result), 16);
    EXPECT_NE(NewLog().find("Too many nested with blocks. (Count 16 / 16)"), std::string::npos);
    // Nothing is left on the thread's stack after the refused block.
    EXPECT_EQ(Thread()->StackSize(), 0);
}

// ---- switches, enumerations, namespaces ----------------------------------------------------

TEST_F(OpcodesTest, SwitchTablesJumpToTheMatchingCase) {
    for (int subject : {1, 2, 9}) {
        Assembler code = Function("main");
        VMValue one = IntegerVal(1);
        VMValue two = DecimalVal(2.0f);
        // Table entries name constants by index: constant 0 is integer 1 and constant 1 is decimal
        // 2.0. Subject 2 matches the decimal, so here an integer equals a decimal of the same
        // value.
        code.Function->Chunk.AddConstant(one);
        code.Function->Chunk.AddConstant(two);
        code.Integer(subject);
        // Three entries; targets count from 3 bytes past the entries.
        code.Op(OP_SWITCH_TABLE).U16(3);
        code.Byte(0).U16(0);
        code.Byte(1).U16(7);
        // Each body is 5 + 1 + 1 = 7 bytes, so the second starts at 7 and the default at 14.
        // Subject 9 matches nothing and takes the default, 300.
        code.Byte(SWITCH_TABLE_DEFAULT).U16(14);
        code.Op(OP_NULL).Op(OP_NULL).Op(OP_NULL);  // the 3 bytes before the base
        code.Integer(100).Op(OP_RETURN).Op(OP_NULL);
        code.Integer(200).Op(OP_RETURN).Op(OP_NULL);
        code.Integer(300).Return();
        EXPECT_EQ(AsInteger(Run(code.Finish())), subject == 1 ? 100 : subject == 2 ? 200 : 300);
    }

    ScriptManager::Globals->Put("Target", IntegerVal(7));
    for (int subject : {5, 7, 8}) {
        Assembler code = Function("main");
        code.Function->Chunk.AddConstant(IntegerVal(5));
        code.Integer(subject);
        // The first operand, 11, is the byte length of the entries: 4 for the constant case plus 7
        // for the global one. The second operand is the entry count.
        code.Op(OP_SWITCH).U16(11).U16(2);
        code.Byte(SWITCH_CASE_CONSTANT).U16(0).Byte(0);
        // A global case compares with the global's current value, 7 here. Its body is at 6 because
        // the first body, Integer(1) and OP_RETURN, takes 6 bytes.
        code.Byte(SWITCH_CASE_GLOBAL).U16(6).U32(NameHash("Target"));
        code.Op(OP_NULL);  // the byte before the base
        code.Integer(1).Op(OP_RETURN);
        code.Integer(2).Op(OP_RETURN);
        code.Integer(3).Return();  // no match and no default: after the entries
        // No match falls through to the first case body.
        EXPECT_EQ(AsInteger(Run(code.Finish())), subject == 5 ? 1 : subject == 7 ? 2 : 1);
    }
}

TEST_F(OpcodesTest, NamedEnumerationsReadTheirMembers) {
    Assembler code = Function("main");
    code.Integer(100);  // local 1, placed before the enumeration
    code.OpHash(OP_NEW_ENUM, "Color").OpHash(OP_DEFINE_CONSTANT, "Color");
    // Red = 0, Green = previous + 1, each followed by the OP_POP that keeps
    // the stack level.
    code.OpHash(OP_GET_GLOBAL, "Color").Op(OP_FALSE).OpByte(OP_COPY, 1).Op(OP_SAVE_VALUE);
    code.OpHash(OP_ADD_ENUM, "Red").Op(OP_POP);
    // OP_SAVE_VALUE pops the value it keeps. OP_LOAD_VALUE then pushes Red's 0 back, and
    // OP_ENUM_NEXT with true gives 1 for Green.
    code.OpHash(OP_GET_GLOBAL, "Color").Op(OP_LOAD_VALUE).Op(OP_TRUE).Op(OP_ENUM_NEXT).OpByte(OP_COPY, 1);
    code.Op(OP_SAVE_VALUE).OpHash(OP_ADD_ENUM, "Green").Op(OP_POP);
    code.Integer(7);  // local 2
    code.OpHash(OP_GET_GLOBAL, "Color").OpHash(OP_GET_PROPERTY, "Green");
    code.OpHash(OP_GET_GLOBAL, "Color").OpHash(OP_HAS_PROPERTY, "Red").Op(OP_ADD);
    code.OpHash(OP_GET_GLOBAL, "Color").OpHash(OP_HAS_PROPERTY, "Blue").Op(OP_ADD);
    // The write to Red is refused, so Red still reads 0. The terms are Green 1, has Red 1, has
    // Blue 0, Red 0, local 2 (7) and local 1 (100).
    code.OpHash(OP_GET_GLOBAL, "Color").Integer(5).OpHash(OP_SET_PROPERTY, "Red").Op(OP_POP);
    code.OpHash(OP_GET_GLOBAL, "Color").OpHash(OP_GET_PROPERTY, "Red").Op(OP_ADD);
    code.GetLocal(2).Op(OP_ADD).GetLocal(1).Op(OP_ADD).Return();
    NewLog();
    EXPECT_EQ(AsInteger(Run(code.Finish())), 1 + 1 + 0 + 0 + 7 + 100);
    std::string log = NewLog();
    EXPECT_NE(log.find("Cannot modify the values of an enumeration."), std::string::npos);
    EXPECT_EQ(Count(log, "ERROR: "), 1);
    // The enumeration is defined into ScriptManager::Constants, yet OP_GET_GLOBAL above reads it.
    EXPECT_STREQ(AsEnum(ScriptManager::Constants->Get("Color"))->Name->Chars, "Color");
}

TEST_F(OpcodesTest, NamespacesAreUsedOnce) {
    // Lib holds its own Shared class with a method added, and Shared also exists as a global
    // class. Using the namespace merges added into the global class.
    ObjNamespace* ns = NewNamespace(NameHash("Lib"));
    ns->Fields->Put(NameHash("Answer"), IntegerVal(42));
    ObjClass* extra = NewClass(NameHash("Shared"));
    extra->Methods->Put(NameHash("added"), IntegerVal(1));
    ns->Fields->Put(NameHash("Shared"), ObjectVal(extra));
    ObjClass* shared = NewClass(NameHash("Shared"));
    ScriptManager::Globals->Put("Shared", ObjectVal(shared));
    ScriptManager::Constants->Put("Lib", ObjectVal(ns));

    Assembler code = Function("main");
    code.OpHash(OP_USE_NAMESPACE, "Lib");
    // Answer is set to 1 after the first use. The second OP_USE_NAMESPACE of Lib must not bring
    // back 42, so the function returns 1.
    code.Integer(1).OpHash(OP_SET_GLOBAL, "Answer").Op(OP_POP);
    code.OpHash(OP_USE_NAMESPACE, "Lib");
    // An unknown namespace is reported and execution goes on.
    code.OpHash(OP_USE_NAMESPACE, "Nowhere");
    code.OpHash(OP_GET_GLOBAL, "Answer").Return();
    NewLog();
    EXPECT_EQ(AsInteger(Run(code.Finish())), 1);
    EXPECT_TRUE(ns->InUse);
    EXPECT_TRUE(shared->Methods->Exists(NameHash("added")));
    EXPECT_TRUE(extra->Methods->Exists(NameHash("added")));
    EXPECT_NE(NewLog().find("Namespace \"Nowhere\" does not exist."), std::string::npos);

    Assembler write = Function("main");
    // A namespace's fields cannot be set, and the failed OP_SET_PROPERTY leaves null as the
    // result.
    write.Constant(ObjectVal(ns)).Integer(2).OpHash(OP_SET_PROPERTY, "Answer").Return();
    EXPECT_TRUE(IsNull(Run(write.Finish())));
    EXPECT_NE(NewLog().find("Cannot modify a namespace."), std::string::npos);
}

// ---- everything else ---------------------------------------------------------------------------

TEST_F(OpcodesTest, StackModuleLocalsEventsAndMarkers) {
    Assembler main = Function("main");
    Assembler helper = Function("helper");
    helper.Integer(1).Return();
    helper.Finish();
    main.Integer(3).Op(OP_DEFINE_MODULE_LOCAL);                             // module local 0 = 3
    main.Integer(4).Op(OP_SET_MODULE_LOCAL).U16(0).Op(OP_POP);
    main.Integer(9).Op(OP_SET_MODULE_LOCAL).U16(5).Op(OP_POP);              // beyond: nothing
    main.Op(OP_GET_MODULE_LOCAL).U16(0);                                   // 4
    main.Op(OP_GET_MODULE_LOCAL).U16(7).Op(OP_POP);                        // beyond: null
    main.Integer(10).Integer(20).OpByte(OP_COPY, 2);                        // 4 10 20 10 20
    main.OpByte(OP_POPN, 2).Op(OP_ADD).Op(OP_ADD);                          // 4 + 30
    // OP_SAVE_VALUE pops the 5 it keeps, and each OP_LOAD_VALUE pushes it again, adding 10: 34 +
    // 10 = 44.
    main.Integer(5).Op(OP_SAVE_VALUE).Op(OP_LOAD_VALUE).Op(OP_LOAD_VALUE).Op(OP_ADD).Op(OP_ADD);  // + 10
    // OP_EVENT 1 pushes the module's function 1, helper, which returns 1 when called: 45. There is
    // no function 9, so OP_EVENT 9 pushes nothing.
    main.OpByte(OP_EVENT, 1).Call(0).Op(OP_ADD);                            // + 1
    main.OpByte(OP_EVENT, 9);                                               // nothing pushed
    // These leave the stack as it was, so the dump shows only 45 in slot 0. OP_FAILSAFE with
    // offset 0 points the chunk's Failsafe at the start of its code.
    main.Op(OP_ERROR).Op(OP_SUPER).Op(OP_FAILSAFE).U16(0).Op(OP_PRINT_STACK);
    // OP_PRINT logs a copy of 45 at INFO level and consumes it, so 45 is still there to return.
    main.OpByte(OP_COPY, 1).Op(OP_PRINT);
    main.Return();
    NewLog();
    CaptureOutput();
    VMValue result = Run(main.Finish());
    std::string out = CapturedOutput();
    EXPECT_EQ(AsInteger(result), 45);
    EXPECT_NE(out.find("Stack:\n   0 '45'\n"), std::string::npos);
    EXPECT_NE(NewLog().find("     INFO: 45\n"), std::string::npos);
    EXPECT_EQ((*module->Locals)[0].as.Integer, 4);
    EXPECT_EQ(main.Function->Chunk.Failsafe, main.Function->Chunk.Code);
}

TEST_F(OpcodesTest, SuperclassOfClassesAndInstances) {
    Assembler main = Function("main");
    DeclareClass(main, "Root", nullptr, {});
    DeclareClass(main, "Child", "Root", {});
    // Child's instance gives Root, which is returned. Root has no superclass and an integer has
    // none; both errors are logged and their results popped.
    main.OpHash(OP_GET_GLOBAL, "Child").OpByte(OP_NEW, 0).Op(OP_GET_SUPERCLASS);
    main.OpHash(OP_GET_GLOBAL, "Root").Op(OP_GET_SUPERCLASS).Op(OP_POP);
    main.Integer(3).Op(OP_GET_SUPERCLASS).Op(OP_POP);
    main.Return();
    NewLog();
    VMValue result = Run(main.Finish());
    EXPECT_EQ(AsObject(result), (Obj*)ScriptManager::GetObjectClass("Root"));
    std::string log = NewLog();
    EXPECT_NE(log.find("Class 'Root' has no superclass!"), std::string::npos);
    EXPECT_NE(log.find("Only instances and classes have superclasses; value was of type Integer."),
              std::string::npos);
}

TEST_F(OpcodesTest, EntitySpawnLinksFieldsAndNatives) {
    Assembler main = Function("main");
    Assembler animate = Function("Animate");
    animate.Integer(1).Return();
    animate.Finish();
    DeclareClass(main, "Hero", nullptr, {{"Animate", 1}});
    main.Op(OP_NULL).Return();
    Run(main.Finish());

    ObjClass* hero = ScriptManager::GetObjectClass("Hero");
    // Natives are added beside the script's methods, and Animate stays the script function.
    ScriptManager::AddNativeObjectFunctions(hero);
    EXPECT_TRUE(IsFunction(hero->Methods->Get("Animate")));
    EXPECT_TRUE(IsNative(hero->Methods->Get("StopAllSounds")));
    EXPECT_EQ(hero->Methods->Count, 26);

    // SpawnObject looks the class up by name. An unknown name returns null and logs the failure.
    EXPECT_EQ(ScriptManager::SpawnObject("Villain"), nullptr);
    EXPECT_NE(NewLog().find("Could not find class of Villain!"), std::string::npos);
    ScriptEntity* entity = ScriptManager::SpawnObject("Hero");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->Instance->LinkedEntity, entity);
    EXPECT_EQ(entity->Active, 1);
    EXPECT_EQ(entity->Activity, ACTIVE_BOUNDS);
    EXPECT_EQ(entity->ViewRenderFlag, -1);
    EXPECT_EQ(entity->ScaleX, 1.0f);
    EXPECT_EQ(entity->SlotID, -1);

    Assembler code = Function("probe");
    // X and Persistent are entity members, not instance fields. The write lands in entity->X, and
    // the read returns entity->Persistence, which is set to 2 before the run.
    code.Constant(ObjectVal(entity->Instance)).Decimal(12.5f).OpHash(OP_SET_PROPERTY, "X").Op(OP_POP);
    code.Constant(ObjectVal(entity->Instance)).OpHash(OP_GET_PROPERTY, "Persistent").Return();
    entity->Persistence = 2;
    VMValue result = Run(code.Finish());
    EXPECT_EQ(entity->X, 12.5f);
    EXPECT_TRUE(IsInteger(result));
    EXPECT_EQ(AsInteger(result), 2);
    // Removed entities are deleted by the collector with their instance.
    entity->Removed = true;
}

}  // namespace
