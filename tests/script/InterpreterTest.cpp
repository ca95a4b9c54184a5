#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/hash/Murmur.h"
#include "core/Log.h"
#include "core/LogBudget.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

class InterpreterTest : public ScriptTest {};

int NativeCalls = 0;
int NativeArgCount = -1;
VMValue NativeArgs[4];

VMValue RecordingNative(int argCount, VMValue* args, uint32_t) {
    NativeCalls++;
    NativeArgCount = argCount;
    for (int i = 0; i < argCount && i < 4; i++)
        NativeArgs[i] = args[i];
    return IntegerVal(argCount * 100);
}

VMValue ThrowingNative(int, VMValue*, uint32_t) {
    throw "stopped";
}

TEST_F(InterpreterTest, ArithmeticComparisonsAndConstantsRun) {
    Assembler code;
    // (2 + 3) * 4 - 10 / 4 = 18, then 18 > 17.5 is 1; 1 + 0.5 is 1.5.
    code.Integer(2).Integer(3).Op(OP_ADD).Integer(4).Op(OP_MULTIPLY);
    code.Integer(10).Integer(4).Op(OP_DIVIDE).Op(OP_SUBTRACT);
    code.Decimal(17.5f).Op(OP_GREATER).Decimal(0.5f).Op(OP_ADD).Return();
    VMValue result = Run(code.Finish());
    ASSERT_TRUE(IsDecimal(result));
    EXPECT_EQ(AsDecimal(result), 1.5f);

    Assembler text;
    text.String("n=").Integer(7).Op(OP_ADD).Op(OP_TRUE).Op(OP_ADD).Return();
    EXPECT_STREQ(AsCString(Run(text.Finish())), "n=71");
}

TEST_F(InterpreterTest, LoopsWithLocalsJumpsAndGlobals) {
    // total = 0; for (i = 0; i < 10; i++) total = total + i; return total
    Assembler code;
    code.Integer(0).OpHash(OP_DEFINE_GLOBAL, "total");
    code.Integer(0);  // local slot 1: i
    int loop = code.Here();
    code.GetLocal(1).Integer(10).Op(OP_LESS);
    int exit = code.JumpForward(OP_JUMP_IF_FALSE);
    code.Op(OP_POP);
    code.OpHash(OP_GET_GLOBAL, "total").GetLocal(1).Op(OP_ADD).OpHash(OP_SET_GLOBAL, "total").Op(OP_POP);
    code.GetLocal(1).Op(OP_INCREMENT).SetLocal(1).Op(OP_POP);
    code.JumpBack(loop);
    code.Patch(exit);
    code.Op(OP_POP);
    code.OpHash(OP_GET_GLOBAL, "total").Return();
    VMValue result = Run(code.Finish());
    ASSERT_TRUE(IsInteger(result));
    EXPECT_EQ(AsInteger(result), 45);
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("total")), 45);
}

TEST_F(InterpreterTest, GlobalsConstantsAndLinkedGlobals) {
    int linked = 5;
    ScriptManager::GlobalLinkInteger(nullptr, "Linked", &linked);
    ScriptManager::GlobalConstInteger(nullptr, "Both", 1);
    ScriptManager::Globals->Put("Both", IntegerVal(2));
    NewLog();

    Assembler code;
    code.Decimal(9.75f).OpHash(OP_SET_GLOBAL, "Linked").Op(OP_POP);
    code.Integer(3).OpHash(OP_SET_GLOBAL, "Missing").Op(OP_POP);
    code.Integer(3).OpHash(OP_DEFINE_CONSTANT, "K");
    code.Integer(3).OpHash(OP_DEFINE_CONSTANT, "K");
    code.Integer(4).OpHash(OP_DEFINE_CONSTANT, "K");
    code.Op(OP_NULL).OpHash(OP_DEFINE_CONSTANT, "N");
    code.Op(OP_NULL).OpHash(OP_DEFINE_CONSTANT, "N");
    code.Integer(8).OpHash(OP_SET_GLOBAL, "K");
    code.OpHash(OP_GET_GLOBAL, "Both").Return();
    VMValue result = Run(code.Finish());
    std::string log = NewLog();

    EXPECT_EQ(linked, 9);
    EXPECT_EQ(AsInteger(result), 1);
    EXPECT_EQ(AsInteger(ScriptManager::Constants->Get("K")), 3);
    EXPECT_NE(log.find("Global variable \"Missing\" does not exist."), std::string::npos);
    EXPECT_EQ(Count(log, "Cannot redefine constant \"K\"!"), 2);
    EXPECT_EQ(Count(log, "Cannot redefine constant \"N\"!"), 1);
    EXPECT_FALSE(ScriptManager::Globals->Exists("Missing"));
}

TEST_F(InterpreterTest, NativesGetTheirArgumentsAndReplaceThemByTheResult) {
    VMValue native = ObjectVal(NewNative(RecordingNative));
    VMValue thrower = ObjectVal(NewNative(ThrowingNative));
    Assembler code;
    code.Integer(1).Constant(native).Integer(7).Integer(8).Call(2);
    code.Constant(thrower).Call(0);
    code.Op(OP_ADD).Op(OP_ADD).Return();
    NativeCalls = 0;
    VMValue result = Run(code.Finish());
    EXPECT_EQ(NativeCalls, 1);
    EXPECT_EQ(NativeArgCount, 2);
    EXPECT_EQ(AsInteger(NativeArgs[0]), 7);
    EXPECT_EQ(AsInteger(NativeArgs[1]), 8);
    // 1 + 200 + null: the thrown native left null, which counts as 0.0.
    ASSERT_TRUE(IsDecimal(result));
    EXPECT_EQ(AsDecimal(result), 201.0f);
}

TEST_F(InterpreterTest, ArityErrorsAndOptionalArguments) {
    Assembler callee("pair", 2, 1);
    callee.GetLocal(2).Return();
    ObjFunction* pair = callee.Finish();
    Assembler exact("exact", 2);
    exact.Op(OP_NULL).Return();
    ObjFunction* two = exact.Finish();

    struct Case {
        ObjFunction* Function;
        int Args;
        const char* Message;
    } cases[] = {
        {pair, 0, "Expected at least 1 arguments to function call, got 0."},
        {pair, 3, "Expected at most 2 arguments to function call, got 3."},
        {two, 1, "Expected 2 arguments to function call, got 1."},
    };
    for (const Case& c : cases) {
        Assembler code;
        code.Integer(100).Constant(ObjectVal(c.Function));
        for (int i = 0; i < c.Args; i++)
            code.Integer(i);
        code.Call(c.Args).Integer(1).Op(OP_ADD);
        code.Return();
        NewLog();
        VMValue result = Run(code.Finish());
        std::string log = NewLog();
        EXPECT_NE(log.find(c.Message), std::string::npos) << log;
        EXPECT_NE(log.find("Could not call value!"), std::string::npos);
        // The failed call left one null: null + 1 gives 1.0, and the 100
        // below it is untouched.
        EXPECT_EQ(AsDecimal(result), 1.0f);
        EXPECT_EQ(Thread()->StackSize(), 0);
    }

    Assembler padded;
    padded.Constant(ObjectVal(pair)).Integer(5).Call(1).Return();
    EXPECT_TRUE(IsNull(Run(padded.Finish())));
}

TEST_F(InterpreterTest, FailedEngineCallsReturnNullNotAnEarlierResult) {
    Assembler ok;
    ok.Integer(77).Return();
    EXPECT_EQ(AsInteger(Run(ok.Finish())), 77);

    Assembler needsOne("needsOne", 1);
    needsOne.Integer(1).Return();
    ObjFunction* function = needsOne.Finish();
    Thread()->Push(ObjectVal(function));
    VMValue result = Thread()->RunEntityFunction(function, 0);
    Thread()->Pop();
    EXPECT_TRUE(IsNull(result));
    EXPECT_EQ(Thread()->FrameCount, 0);
}

TEST_F(InterpreterTest, StackOverflowAndUnderflowAreFatalButReturn) {
    VMThread* thread = Thread();
    for (int i = 0; i < STACK_SIZE_MAX; i++)
        thread->Push(IntegerVal(i));
    NewLog();
    thread->Push(IntegerVal(-1));
    EXPECT_EQ(thread->StackSize(), STACK_SIZE_MAX);
    std::string log = NewLog();
    EXPECT_NE(log.find("Stack overflow! \nStack Top: "), std::string::npos);
    EXPECT_NE(log.find("\nCount: 16384"), std::string::npos);

    thread->ResetStack();
    thread->Stack[0] = IntegerVal(42);
    VMValue bottom = thread->Pop();
    EXPECT_EQ(AsInteger(bottom), 42);
    EXPECT_EQ(thread->StackSize(), 0);
    EXPECT_NE(NewLog().find("Stack underflow!"), std::string::npos);
}

// An overflow is reported once and ends the run: the 17,000 pushes after it
// would each overflow again, with a dump of the whole stack every time. The
// next run goes on as usual.
TEST_F(InterpreterTest, AStackOverflowIsReportedOnceAndEndsTheRun) {
    Assembler code("pushes");
    for (int i = 0; i < STACK_SIZE_MAX + 1000; i++)
        code.Op(OP_NULL);
    code.OpHash(OP_SET_GLOBAL, "reached").Return();
    ObjFunction* pushes = code.Finish();
    ScriptManager::Globals->Put("reached", IntegerVal(0));
    NewLog();
    VMValue result = Run(pushes);
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Stack overflow!"), 1);
    EXPECT_TRUE(IsNull(result));
    EXPECT_EQ(Thread()->FrameCount, 0);
    EXPECT_EQ(Thread()->StackSize(), 0);
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("reached")), 0);

    Assembler next("next");
    next.Integer(7).Return();
    EXPECT_EQ(AsInteger(Run(next.Finish())), 7);
}

// for (i = passes; i > 0; i--) { body } and then the tail, which returns.
template <typename Body, typename Tail>
ObjFunction* CountedLoop(int passes, Body body, Tail tail) {
    Assembler code;
    code.Integer(passes);  // local slot 1
    int loop = code.Here();
    code.GetLocal(1).Integer(0).Op(OP_GREATER);
    int exit = code.JumpForward(OP_JUMP_IF_FALSE);
    code.Op(OP_POP);
    body(code);
    code.GetLocal(1).Op(OP_DECREMENT).SetLocal(1).Op(OP_POP);
    code.JumpBack(loop);
    code.Patch(exit);
    code.Op(OP_POP);
    tail(code);
    return code.Finish();
}

// A loop that fails the same way on every pass: the report is written out
// three times, then its repeats are counted, at every power of ten and when
// another report comes.
TEST_F(InterpreterTest, RepeatedReportsAreCountedNotRepeated) {
    // for (i = 100000; i > 0; i--) -"text"; then one other error.
    ObjFunction* function = CountedLoop(
        100000, [](Assembler& code) { code.String("text").Op(OP_NEGATE).Op(OP_POP); },
        [](Assembler& code) { code.Op(OP_NULL).Op(OP_NEGATE).Return(); });
    NewLog();
    CaptureOutput();
    Run(function);
    std::string out = CapturedOutput();
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "value of type String."), 3);
    EXPECT_EQ(Count(log, "value of type Null."), 1);
    EXPECT_EQ(Count(out, "Stack:\n"), 4);
    const char* counts[] = {"10", "100", "1000", "10000", "99997"};
    for (const char* count : counts)
        EXPECT_EQ(Count(log, std::string("The script error above was repeated ") + count + " more times."), 1)
            << count;
    EXPECT_EQ(Count(log, "    ERROR: "), 3 + 5 + 1);
}

// Two reports that alternate, as two entities failing in turn in every
// frame do, are never a repeat in a row; the log counts each instead: a
// hundred are written out with their stack dumps, the rest are counted.
TEST_F(InterpreterTest, AlternatingReportsAreCountedByTheLog) {
    // for (i = 5000; i > 0; i--) { -"text"; -null; }
    ObjFunction* function = CountedLoop(
        5000,
        [](Assembler& code) {
            code.String("text").Op(OP_NEGATE).Op(OP_POP);
            code.Op(OP_NULL).Op(OP_NEGATE).Op(OP_POP);
        },
        [](Assembler& code) { code.Op(OP_NULL).Return(); });
    NewLog();
    CaptureOutput();
    Run(function);
    std::string out = CapturedOutput();
    std::string log = NewLog();
    // Summed up at 128, 256, ... 4096 repeats, citing the report.
    for (const char* report : {"value of type String.", "value of type Null."})
        EXPECT_EQ(Count(log, report), 100 + 6) << report;
    EXPECT_EQ(Count(log, "    ERROR: Left out "), 2 * 6);
    EXPECT_EQ(Count(out, "Stack:\n"), 200);
    EXPECT_LT(log.size(), 100000u);
}

uint64_t s_LogNow = 0;

uint64_t LogMilliseconds() {
    return s_LogNow;
}

// What goes to standard output with an error (the stack dump of a report,
// the value that is no callback) goes with an error line the log writes,
// and not with one it counts or leaves out for want of room: each site in
// a loop writes as many as the log writes lines.
TEST_F(InterpreterTest, DumpsGoOnlyWithTheErrorLinesTheLogWrites) {
    ObjInstance* instance = NewInstance(NewClass(2));
    struct Site {
        const char* name;
        std::function<void()> run;
        const char* line;  // starts each error line written
        const char* dump;  // on standard output, once per dump
        int most;
    } sites[] = {
        // for (i = 3000; i > 0; i--) [][i]; a report of its own every pass.
        {"reports",
         [this] {
             Run(CountedLoop(
                 3000,
                 [](Assembler& code) { code.Op(OP_NEW_ARRAY).U32(0).GetLocal(1).Op(OP_GET_ELEMENT).Op(OP_POP); },
                 [](Assembler& code) { code.Op(OP_NULL).Return(); }));
         },
         "    ERROR: In ", "Stack:\n", (int)LogBudget::BurstLines},
        // for (i = 300; i > 0; i--) with (instance) {}
        {"with over an instance",
         [this, instance] {
             Run(CountedLoop(
                 300,
                 [instance](Assembler& code) {
                     code.Constant(ObjectVal(instance));
                     int skip = code.WithStart();
                     int body = code.Here();
                     code.WithStep(body);
                     code.WithEnd();
                     code.Patch(skip);
                 },
                 [](Assembler& code) { code.Op(OP_NULL).Return(); }));
         },
         "    ERROR: hey you might", "Stack:\n", 100},
        {"a thread of no callback",
         [] {
             for (int i = 0; i < 300; i++)
                 ScriptManager::StartScriptThread(IntegerVal(271828), 0, nullptr, 0);
         },
         "    ERROR: No callback.", "271828\n", 100},
    };
    Log::SetClock(LogMilliseconds);
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        Log::ForgetRepeats();
        NewLog();
        CaptureOutput();
        site.run();
        std::string out = CapturedOutput();
        std::string log = NewLog();
        int lines = Count(log, site.line);
        EXPECT_GT(lines, 0);
        EXPECT_LE(lines, site.most);
        EXPECT_EQ(Count(out, site.dump), lines);
    }
    Log::SetClock(nullptr);
}

TEST_F(InterpreterTest, FrameOverflowStopsTheSixtyFifthCall) {
    // f() calls itself forever; the 65th frame is refused.
    Assembler callee("recurse", 0);
    ObjFunction* recurse = callee.Function;
    callee.Constant(ObjectVal(recurse)).Call(0).Return();
    callee.Finish();
    NewLog();
    VMValue result = Run(recurse);
    std::string log = NewLog();
    EXPECT_NE(log.find("Frame overflow. (Count 64 / 64)"), std::string::npos);
    EXPECT_TRUE(IsNull(result));
    EXPECT_EQ(Thread()->FrameCount, 0);
    EXPECT_EQ(Thread()->StackSize(), 0);
}

TEST_F(InterpreterTest, ReportsCarryLocationCallTraceAndStackDump) {
    Assembler inner("inner", 0);
    inner.Line = 7;
    inner.Op(OP_NULL).Integer(1).Op(OP_ADD).Return();
    ObjFunction* innerFunction = inner.Finish();
    inner.Module()->SourceFilename = CopyString("Objects/Player.qsl");

    Assembler outer("main", 0, -1, inner.Module());
    outer.Line = 3;
    outer.String("marker").Constant(ObjectVal(innerFunction)).Call(0).Return();
    ObjFunction* main = outer.Finish();

    NewLog();
    CaptureOutput();
    Run(main);
    std::string out = CapturedOutput();
    std::string log = NewLog();
    EXPECT_NE(log.find("In function inner of Objects/Player.qsl, line 7:\n\n    "
                       "Cannot perform \"plus\" operation on non-number value of type Null.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nCall Trace (Thread 0):\n"
                       "    called top-level function of Objects/Player.qsl, then\n"
                       "    called function inner of Objects/Player.qsl on Line 3\n"),
              std::string::npos)
        << log;
    // The operator has taken its operands off the stack when it reports.
    EXPECT_NE(out.find("Stack:\n   0 '<fn inner>'\n  -1 '\"marker\"'\n  -2 '<fn main>'\n"),
              std::string::npos)
        << out;
}

// Every report dumps the stack, so the dump must stay short whatever the
// stack holds: each value by its text when that is short, else by the start
// of it with its kind and size, and only the values nearest the top. In
// full, the values below would take a gigabyte, or 2^61 copies of a leaf,
// or 2,000 lines.
TEST_F(InterpreterTest, StackDumpsStayShortWhateverTheStackHolds) {
    std::string megabyte(1 << 20, 'm');
    VMValue big = ObjectVal(CopyString(megabyte.c_str()));
    VMValue shared = SharedArrays(61, IntegerVal(1));
    struct Case {
        const char* stack;
        std::function<void(Assembler&)> push;
        std::string line;
    } cases[] = {
        {"a short value", [](Assembler& code) { code.Integer(45); }, "\n   0 '45'\n"},
        {"a megabyte string", [&](Assembler& code) { code.Constant(big); },
         "\n   0 '\"" + std::string(79, 'm') + "...' (String, 1048576 bytes)\n"},
        {"arrays that share their children", [&](Assembler& code) { code.Constant(shared); },
         "\n   0 '" + std::string(61, '[') + "1,1],[1,1]],[[1,1],...' (Array, 2 elements)\n"},
        {"2,000 values", [](Assembler& code) { for (int i = 0; i < 2000; i++) code.Integer(i); },
         "\n -63 '1936'\n     ... 1937 more\n"},
    };
    for (const Case& c : cases) {
        Assembler code;
        c.push(code);
        code.Op(OP_NULL).Op(OP_NEGATE).Return();
        NewLog();
        CaptureOutput();
        Run(code.Finish());
        std::string out = CapturedOutput();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.stack << "\n" << out.substr(0, 1000);
        EXPECT_LT(out.size(), 10000u) << c.stack;
        EXPECT_EQ(Count(NewLog(), "\"negate\" operation"), 1) << c.stack;
    }
}

TEST_F(InterpreterTest, ReportsOutsideAnyFrame) {
    ObjFunction* function = NewFunction();
    function->NameHash = NameHash("Method");
    function->ClassName = CopyString("Player");
    Thread()->FunctionToInvoke = ObjectVal(function);
    NewLog();
    Thread()->ThrowRuntimeError(false, "Count %d%%", 5);
    EXPECT_NE(NewLog().find("While calling method Player::Method:\n\n    Count 5%\n"), std::string::npos);

    Thread()->FunctionToInvoke = ObjectVal(NewNative(RecordingNative));
    Thread()->ThrowRuntimeError(false, "n");
    EXPECT_NE(NewLog().find("While calling native function:\n\n    n\n"), std::string::npos);

    Thread()->FunctionToInvoke = NullVal();
    Thread()->ThrowRuntimeError(false, "plain %s", "%d");
    EXPECT_NE(NewLog().find("ERROR: plain %d\n"), std::string::npos);

    EXPECT_STREQ(VMThread::GetToken(0xABCDEF), "ABCDEF");
    EXPECT_STREQ(VMThread::GetVariableOrMethodName(0xABCDEF), "$[00ABCDEF]");
    EXPECT_STREQ(VMThread::GetVariableOrMethodName(NameHash("known")), "\"known\"");
}

TEST_F(InterpreterTest, WithoutADisplayTheFirstErrorActsAsIgnoreAll) {
    EXPECT_FALSE(VMThread::InstructionIgnoreMap[0]);
    Thread()->ThrowRuntimeError(false, "first");
    EXPECT_TRUE(VMThread::InstructionIgnoreMap[0]);
    // Later errors, fatal ones too, are still logged and return.
    NewLog();
    EXPECT_TRUE(Thread()->ThrowRuntimeError(true, "second"));
    EXPECT_NE(NewLog().find("second"), std::string::npos);
}

TEST_F(InterpreterTest, GlobalLockIsFreeWithOneThreadAndRecursiveForItsHolder) {
    EXPECT_TRUE(ScriptManager::Lock());
    // With one thread nothing is taken: another OS thread gets the mutex at once.
    std::atomic<bool> taken(false);
    std::thread probe([&] {
        if (SDL_TryLockMutex((SDL_mutex*)ScriptManager::GlobalLock) == 0) {
            taken = true;
            SDL_UnlockMutex((SDL_mutex*)ScriptManager::GlobalLock);
        }
    });
    probe.join();
    EXPECT_TRUE(taken);
    ScriptManager::Unlock();

    int id = ScriptManager::AcquireThread();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ScriptManager::ThreadCount, 2);
    EXPECT_TRUE(ScriptManager::Lock());
    EXPECT_TRUE(ScriptManager::Lock());
    std::thread blocked([&] { taken = SDL_TryLockMutex((SDL_mutex*)ScriptManager::GlobalLock) == 0; });
    blocked.join();
    EXPECT_FALSE(taken);
    ScriptManager::Unlock();
    // A thread ending while the lock is held still balances the pair.
    ScriptManager::ReleaseThread(id);
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
    ScriptManager::Unlock();
    std::thread free([&] {
        taken = SDL_TryLockMutex((SDL_mutex*)ScriptManager::GlobalLock) == 0;
        if (taken)
            SDL_UnlockMutex((SDL_mutex*)ScriptManager::GlobalLock);
    });
    free.join();
    EXPECT_TRUE(taken);
}

TEST_F(InterpreterTest, ScriptThreadRecordsAreNeverShared) {
    int ids[7];
    for (int i = 0; i < 7; i++)
        ids[i] = ScriptManager::AcquireThread();
    EXPECT_EQ(ScriptManager::AcquireThread(), -1);
    EXPECT_EQ(ScriptManager::ThreadCount, 8);
    // Threads ending out of order free their own records; the next thread
    // takes a free one, never the record of one still running.
    ScriptManager::ReleaseThread(ids[1]);
    ScriptManager::ReleaseThread(ids[4]);
    EXPECT_EQ(ScriptManager::ThreadCount, 6);
    int next = ScriptManager::AcquireThread();
    EXPECT_TRUE(next == ids[1] || next == ids[4]);
    int last = ScriptManager::AcquireThread();
    EXPECT_TRUE((last == ids[1] || last == ids[4]) && last != next);
    EXPECT_EQ(ScriptManager::AcquireThread(), -1);
    for (int i = 0; i < 7; i++)
        ScriptManager::ReleaseThread(ids[i]);
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
}

TEST_F(InterpreterTest, ScriptThreadRunsOnAFreeRecordAndGivesItBack) {
    ScriptManager::Globals->Put("fromThread", IntegerVal(0));
    Assembler code("worker", 1);
    code.GetLocal(1).Integer(2).Op(OP_MULTIPLY).OpHash(OP_SET_GLOBAL, "fromThread").Return();
    ObjFunction* worker = code.Finish();
    NewLog();

    VMValue arg = IntegerVal(21);
    ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(worker), 1, &arg, 0));
    std::string log;
    for (int i = 0; i < 500 && log.find("Thread 1 closed.") == std::string::npos; i++) {
        SDL_Delay(10);
        log += NewLog();
    }
    EXPECT_NE(log.find("Thread 1 closed."), std::string::npos);
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("fromThread")), 42);

    int ids[7];
    for (int& id : ids)
        id = ScriptManager::AcquireThread();
    EXPECT_FALSE(ScriptManager::StartScriptThread(ObjectVal(worker), 1, &arg, 0));
    EXPECT_NE(NewLog().find("Cannot start a script thread: all 7 are running."), std::string::npos);
    for (int id : ids)
        ScriptManager::ReleaseThread(id);
}

// Script threads are joined when the runtime is disposed, whatever they are
// doing: one loops for good, one sleeps for an hour. Under the sanitizer a
// thread left running would use the freed interpreter.
TEST_F(InterpreterTest, DisposeStopsAndJoinsScriptThreads) {
    Assembler spin("spin");
    int loop = spin.Here();
    spin.Op(OP_NULL).Op(OP_POP);
    spin.JumpBack(loop);
    ObjFunction* spinner = spin.Finish();
    Assembler sleep("sleep");
    sleep.OpHash(OP_GET_GLOBAL, "sleeper").Integer(3600000).Call(1).Return();
    ObjFunction* sleeper = sleep.Finish();
    ScriptManager::Globals->Put("sleeper", ObjectVal(NewNative([](int argCount, VMValue* args, uint32_t id) {
                                    // What Thread.Sleep does, without the standard library.
                                    (void)argCount;
                                    const std::atomic<uint32_t>& interrupt = ScriptManager::Threads[id].Interrupt;
                                    for (int left = args[0].as.Integer;
                                         left > 0 && !(interrupt.load() & INTERRUPT_QUIT); left -= 10)
                                        SDL_Delay(10);
                                    return NullVal();
                                })));
    ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(spinner), 0, nullptr, 0));
    ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(sleeper), 0, nullptr, 0));
    SDL_Delay(50);
    EXPECT_EQ(ScriptManager::ThreadCount, 3);
    ScriptManager::StopScriptThreads();
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
}

// A thread that waits lets go of the global lock: a script thread that
// needs it gets it while the main thread sleeps.
TEST_F(InterpreterTest, AWaitLetsGoOfTheGlobalLock) {
    ASSERT_EQ(ScriptManager::AcquireThread(), 1);
    ASSERT_TRUE(ScriptManager::Lock());
    ASSERT_TRUE(ScriptManager::Lock());
    std::atomic<bool> taken{false};
    std::thread other([&taken] {
        ScriptManager::Lock();
        taken = true;
        ScriptManager::Unlock();
    });
    int depth = ScriptManager::ReleaseLock();
    EXPECT_EQ(depth, 2);
    for (int i = 0; i < 500 && !taken; i++)
        SDL_Delay(10);
    EXPECT_TRUE(taken);
    ScriptManager::RetakeLock(depth);
    other.join();
    ScriptManager::Unlock();
    ScriptManager::Unlock();
    ScriptManager::ReleaseThread(1);
}

}  // namespace
