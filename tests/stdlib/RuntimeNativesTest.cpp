#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "script/StandardLibrary.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/RuntimeNatives.h"

namespace {

class RuntimeNativesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        StandardLibrary::Link();
    }

    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }

    // Waits until a script thread has logged its end; false after a few
    // seconds. The line is the thread's last act.
    bool WaitForThreadEnd() {
        std::string log;
        for (int i = 0; i < 500 && log.find("Thread 1 closed.") == std::string::npos; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log += NewLog();
        }
        return log.find("IMPORTANT: Thread 1 closed.") != std::string::npos && ScriptManager::ThreadCount == 1;
    }
};

TEST_F(RuntimeNativesTest, TheNativesAreRegisteredUnderTheirClasses) {
    const struct {
        const char* Class;
        const char* Native;
        NativeFn Function;
    } natives[] = {
        {"JSON", "ToString", JSON_ToString},
        {"Serializer", "ReadFromStream", Serializer_ReadFromStream},
        {"Serializer", "WriteToStream", Serializer_WriteToStream},
        {"Thread", "RunEvent", Thread_RunEvent},
    };
    for (const auto& native : natives) {
        VMValue klass = ScriptManager::Constants->Get(native.Class);
        ASSERT_TRUE(IsClass(klass)) << native.Class;
        EXPECT_STREQ(AsClass(klass)->Name->Chars, native.Class);
        VMValue method = AsClass(klass)->Methods->Get(native.Native);
        ASSERT_TRUE(IsNative(method)) << native.Native;
        EXPECT_EQ(AsNative(method)->Function, native.Function);
    }
}

TEST_F(RuntimeNativesTest, JSONToStringPrintsValues) {
    ObjArray* array = NewArray();
    array->Values->push_back(IntegerVal(1));
    array->Values->push_back(ObjectVal(CopyString("a")));
    EXPECT_EQ(PrintedValue(Call(JSON_ToString, {ObjectVal(array), IntegerVal(0)})), "\"[1,\"a\"]\"");
    EXPECT_EQ(PrintedValue(Call(JSON_ToString, {ObjectVal(array), IntegerVal(1)})),
              "\"[\n    1,\n    \"a\"\n]\"");
    VMValue text = ObjectVal(CopyString("as is"));
    EXPECT_EQ(AsObject(Call(JSON_ToString, {text, IntegerVal(1)})), AsObject(text));
    NewLog();
    EXPECT_TRUE(IsNull(Call(JSON_ToString, {text})));
    EXPECT_NE(NewLog().find("Expected 2 arguments but got 1."), std::string::npos);
}

// A script writes a value to a stream and reads it back, through the
// natives as scripts call them.
TEST_F(RuntimeNativesTest, ScriptsStoreAndReadValuesThroughStreams) {
    ObjStream* output = NewStream(MemoryStream::New((size_t)256), true);
    ScriptManager::Globals->Put("out", ObjectVal(output));
    Assembler write("write");
    write.OpHash(OP_GET_GLOBAL, "Serializer").OpHash(OP_GET_GLOBAL, "out");
    write.Integer(1).String("two").Op(OP_NEW_ARRAY).U32(2).Invoke("WriteToStream", 2).Return();
    // The class is a constant; scripts reach it by name.
    ScriptManager::Globals->Put("Serializer", ScriptManager::Constants->Get("Serializer"));
    EXPECT_TRUE(IsNull(Run(write.Finish())));

    MemoryStream* written = (MemoryStream*)output->EngineStream;
    size_t size = written->Position();
    ObjStream* input = NewStream(MemoryStream::New(written->Start, size), false);
    ScriptManager::Globals->Put("in", ObjectVal(input));
    Assembler read("read");
    read.OpHash(OP_GET_GLOBAL, "Serializer").OpHash(OP_GET_GLOBAL, "in").Invoke("ReadFromStream", 1).Return();
    EXPECT_EQ(PrintedValue(Run(read.Finish())), "[1,\"two\"]");
    EXPECT_EQ(Count(NewLog(), "ERROR"), 0);
}

TEST_F(RuntimeNativesTest, SerializerNativesRefuseUnusableStreams) {
    ObjStream* closed = NewStream(nullptr, true);
    closed->Closed = true;
    ObjStream* readOnly = NewStream(MemoryStream::New((size_t)16), false);
    struct Case {
        NativeFn Native;
        std::vector<VMValue> Args;
        const char* Error;
    } cases[] = {
        {Serializer_ReadFromStream, {ObjectVal(closed)}, "Cannot read closed stream!"},
        {Serializer_WriteToStream, {ObjectVal(closed), IntegerVal(1)}, "Cannot write to closed stream!"},
        {Serializer_WriteToStream, {ObjectVal(readOnly), IntegerVal(1)}, "Cannot write to read-only stream!"},
        {Serializer_ReadFromStream, {IntegerVal(3)}, "Expected argument 1 to be of type Stream instead of Integer."},
        {Serializer_WriteToStream, {ObjectVal(readOnly)}, "Expected 2 arguments but got 1."},
        {Serializer_ReadFromStream, {ObjectVal(readOnly)}, "Invalid magic!"},
    };
    NewLog();
    for (Case& c : cases) {
        EXPECT_TRUE(IsNull(c.Native((int)c.Args.size(), c.Args.data(), 0)));
        EXPECT_NE(NewLog().find(c.Error), std::string::npos) << c.Error;
    }
    EXPECT_EQ(readOnly->EngineStream->Position(), 4u);
}

TEST_F(RuntimeNativesTest, RunEventRunsAFunctionOnAScriptThread) {
    Assembler body("body", 2);
    body.GetLocal(1).GetLocal(2).Op(OP_ADD).OpHash(OP_DEFINE_GLOBAL, "sum").Op(OP_NULL).Return();
    ObjFunction* function = body.Finish();
    ScriptManager::Globals->Put("body", ObjectVal(function));
    NewLog();
    EXPECT_TRUE(IsNull(Call(Thread_RunEvent, {ObjectVal(function), IntegerVal(40), IntegerVal(2)})));
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("sum")), 42);

    // A bound method runs its function without its receiver.
    Call(Thread_RunEvent, {ObjectVal(NewBoundMethod(IntegerVal(9), function)), IntegerVal(1), IntegerVal(2)});
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("sum")), 3);

    NewLog();
    EXPECT_TRUE(IsNull(Call(Thread_RunEvent, {})));
    EXPECT_NE(NewLog().find("Expected at least 1 arguments but got 0."), std::string::npos);
    EXPECT_TRUE(IsNull(Call(Thread_RunEvent, {IntegerVal(5)})));
    EXPECT_NE(NewLog().find("No callback."), std::string::npos);
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
}

// A value that cannot run is shown on standard output in short: its text
// when that is short, else its start, kind and size, however large it is.
TEST_F(RuntimeNativesTest, RunEventShowsAValueItCannotRunInShort) {
    std::string megabyte(1 << 20, 'm');
    VMValue shared = SharedArrays(61, IntegerVal(1));
    struct Case {
        VMValue value;
        std::string shown;
    } cases[] = {
        {IntegerVal(5), "5\n"},
        {ObjectVal(CopyString(megabyte.c_str())), "\"" + std::string(79, 'm') + "... (String, 1048576 bytes)\n"},
        {shared, std::string(61, '[') + "1,1],[1,1]],[[1,1],... (Array, 2 elements)\n"},
    };
    for (const Case& c : cases) {
        NewLog();
        CaptureOutput();
        EXPECT_TRUE(IsNull(Call(Thread_RunEvent, {c.value})));
        std::string out = CapturedOutput();
        // The value follows its error line.
        size_t line = out.find("No callback.\n");
        ASSERT_NE(line, std::string::npos) << out.substr(0, 200);
        size_t value = line + strlen("No callback.\n");
        EXPECT_EQ(out.compare(value, c.shown.size(), c.shown), 0) << out.substr(0, 200);
        EXPECT_LT(out.size(), 1000u);
        EXPECT_EQ(Count(NewLog(), "No callback."), 1);
    }
}

// Thread.Sleep on a thread that holds the global lock (as every native call
// does while script threads run) lets go of it while it sleeps. Here the
// other thread, once it has the lock, asks the sleeper to quit: a sleep that
// kept the lock would run its full hour.
TEST_F(RuntimeNativesTest, SleepLetsTheOtherThreadsRun) {
    ASSERT_EQ(ScriptManager::AcquireThread(), 1);
    ASSERT_TRUE(ScriptManager::Lock());
    std::thread other([] {
        ScriptManager::Lock();
        VMThread::RequestQuit();
        ScriptManager::Unlock();
    });
    Call(Thread_Sleep, {IntegerVal(3600000)});
    other.join();
    ScriptManager::Unlock();
    ScriptManager::ReleaseThread(1);
}

// A long sleep on the main thread keeps the loop from its events. When the
// host asks (as its stall timer does while the loop stands still), a slice
// of the sleep looks for a quit request: SIGTERM, which SDL turns into a quit
// event, ends the sleep and every script run, and the event stays for the
// loop. A sleep that never looked is ended by the test after ten seconds.
TEST_F(RuntimeNativesTest, ASignalToQuitEndsASleepOnTheMainThread) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    VMThread::PollQuit = [] {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    };
    std::atomic<bool> awake{false};
    bool rescued = false;
    std::thread host([&] {
        raise(SIGTERM);
        for (int i = 0; i < 400 && !awake; i++) {
            ScriptManager::Threads[0].Interrupt.fetch_or(INTERRUPT_POLL);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        rescued = !awake;
        VMThread::RequestQuit();
    });
    Call(Thread_Sleep, {IntegerVal(2147483647)});
    awake = true;
    host.join();
    EXPECT_FALSE(rescued);
    for (const VMThread& thread : ScriptManager::Threads)
        EXPECT_TRUE(thread.Interrupt.load() & INTERRUPT_QUIT);
    EXPECT_TRUE(VMThread::PollQuit());
    VMThread::PollQuit = nullptr;
    SDL_Quit();
}

// A script thread still running when the runtime is disposed is stopped
// and joined first; under the sanitizer one left running would use the freed
// interpreter.
TEST_F(RuntimeNativesTest, ThreadsStillRunningAtDisposeAreJoined) {
    Assembler spin("spin");
    int loop = spin.Here();
    spin.Integer(1).OpHash(OP_SET_GLOBAL, "spun").Op(OP_POP);
    spin.JumpBack(loop);
    ObjFunction* spinner = spin.Finish();
    ScriptManager::Globals->Put("spun", IntegerVal(0));
    Call(Thread_RunEvent, {ObjectVal(spinner)});
    // The thread writes the global under the script lock.
    auto spun = [] {
        ScriptManager::Lock();
        int value = AsInteger(ScriptManager::Globals->Get("spun"));
        ScriptManager::Unlock();
        return value;
    };
    for (int i = 0; i < 500 && spun() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ScriptManager::ThreadCount, 2);
    // TearDown disposes the runtime with the thread still looping.
}

// A thread just started may not have begun to run when the stop comes: it
// is waited for all the same, or it would start on what is freed next.
TEST_F(RuntimeNativesTest, ThreadsThatHaveNotBegunAreJoinedByTheStop) {
    Assembler spin("spin");
    int loop = spin.Here();
    spin.Op(OP_NEW_ARRAY).U32(0).Op(OP_POP);
    spin.JumpBack(loop);
    ObjFunction* spinner = spin.Finish();
    ScriptManager::Globals->Put("spin", ObjectVal(spinner));
    for (int run = 0; run < 20; run++) {
        Call(Thread_RunEvent, {ObjectVal(spinner)});
        ASSERT_EQ(ScriptManager::ThreadCount, 2);
        ScriptManager::StopScriptThreads();
        ASSERT_EQ(ScriptManager::ThreadCount, 1) << "run " << run;
        ScriptManager::ResetThreads();
    }
}

}  // namespace
