// Every native that waits, reached as a game reaches it (the interpreter
// calls it, on the main thread or on a script thread), against real peers on
// 127.0.0.1: a quit request ends each wait at once instead of after its
// half minute, and a script thread that waits holds no lock the others need.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Host.h"
#include "core/net/WebSocketClient.h"
#include "media/ModelImportTrial.h"
#include "platform/PlatformSocket.h"
#include "script/ErrorDialog.h"
#include "script/support/Assembler.h"
#include "stdlib/RuntimeNatives.h"
#include "stdlib/SceneListNatives.h"
#include "stdlib/SocketNatives.h"
#include "support/ModelFixture.h"
#include "support/NativeLookup.h"
#include "support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// What each wait is asked to last, and how soon a quit must end it: a wait
// that sees no quit fails the bound, and the test still ends.
const int LongMs = 30000;
const auto Bound = std::chrono::seconds(5);

// The host's quit poll: false until the test asks to quit.
std::atomic<bool> s_Quit{false};
bool QuitAsked() {
    return s_Quit.load();
}

// A dialog that nobody answers: it stays open until the test lets it go
// (or a minute has passed).
struct UnansweredDialog {
    static std::mutex Mutex;
    static std::condition_variable Changed;
    static int Releases;
    static int Show(const char*, bool) {
        std::unique_lock<std::mutex> lock(Mutex);
        int seen = Releases;
        Changed.wait_for(lock, std::chrono::seconds(60), [seen] { return Releases != seen; });
        return ERROR_CHOICE_CONTINUE;
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(Mutex);
        Releases++;
        Changed.notify_all();
    }
};
std::mutex UnansweredDialog::Mutex;
std::condition_variable UnansweredDialog::Changed;
int UnansweredDialog::Releases = 0;

// Set by the waiter just before its wait, read without any lock.
std::atomic<bool> s_Waiting{false};
VMValue MarkWaiting(int, VMValue*, uint32_t) {
    s_Waiting = true;
    return NullVal();
}
// A native call takes the script lock while a script thread runs.
VMValue Nothing(int, VMValue*, uint32_t) {
    return IntegerVal(7);
}

VMValue FailOnThisThread(int, VMValue*, uint32_t threadID) {
    ScriptManager::Threads[threadID].ThrowRuntimeError(false, "nobody answers this");
    return NullVal();
}

// A loopback port whose connections the system takes and nobody answers.
class SilentServer {
public:
    SilentServer() {
        Listener = Platform::SocketBindLoopback(0, &Port);
        Platform::SocketListen(Listener, 8);
    }
    ~SilentServer() { Platform::SocketClose(Listener); }
    std::string URL() const { return "ws://127.0.0.1:" + std::to_string(Port) + "/"; }

private:
    Platform::SocketHandle Listener;
    int Port = 0;
};

VMValue Text(const std::string& text) {
    return ObjectVal(CopyString(text.c_str()));
}

VMValue CallNative(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

// One way a game waits: the native, how its call is prepared, and whether
// it may run on a script thread at all.
struct WaitSite {
    const char* Name;
    bool MainThreadOnly;
    // Makes what the wait needs and returns the native and its arguments.
    std::function<std::pair<NativeFn, std::vector<VMValue>>()> Prepare;
};

class NativeWaitsOnThreads : public ModelTest {
protected:
    PeerProcess* Server = nullptr;
    std::string ServerURL;
    SilentServer Silent;
    int (*savedDialog)(const char*, bool) = ErrorDialog::Show;

    void SetUp() override {
        ModelTest::SetUp();
        s_Quit = false;
        s_Waiting = false;
        Host::SetQuitPoll(QuitAsked);
        ErrorDialog::Show = UnansweredDialog::Show;
        WebSocketClient::TimeoutMs = LongMs;
        ModelImportTrial::BaseDeadlineMs = LongMs;
    }
    void TearDown() override {
        UnansweredDialog::Release();
        ErrorDialog::Show = savedDialog;
        CallNative(FindNative(SocketClientNativeList(), "Close"), {});
        Host::SetQuitPoll(nullptr);
        delete Server;
        ModelTest::TearDown();
    }

    std::string ServerPath(const std::string& path) {
        if (!Server) {
            Server = new PeerProcess("core/net/WebSocketServer.py");
            std::string line;
            EXPECT_TRUE(Server->ReadLine(&line, 20) && line.rfind("port ", 0) == 0) << "the server did not start";
            ServerURL = "ws://127.0.0.1:" + line.substr(5);
        }
        return ServerURL + path;
    }

    // A client whose peer has closed the connection: the close handshake
    // done, the socket gone.
    void OpenClientThePeerCloses() {
        NativeList socket = SocketClientNativeList();
        ASSERT_EQ(AsInteger(CallNative(FindNative(socket, "Open"), {Text(ServerPath("/close"))})), 1);
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (AsInteger(CallNative(FindNative(socket, "IsOpen"), {})) && Clock::now() < deadline) {
            CallNative(FindNative(socket, "Poll"), {IntegerVal(20)});
            CallNative(FindNative(socket, "BytesToRead"), {});
        }
        for (int i = 0; i < 3; i++)
            CallNative(FindNative(socket, "Poll"), {IntegerVal(20)});
        ASSERT_EQ(AsInteger(CallNative(FindNative(socket, "IsOpen"), {})), 0);
    }

    std::vector<WaitSite> Sites() {
        NativeList socket = SocketClientNativeList();
        return {
            {"Thread.Sleep", false, [] {
                 return std::make_pair(FindNative(ThreadNativeList(), "Sleep"), std::vector<VMValue>{IntegerVal(LongMs)});
             }},
            {"SocketClient.Poll after the peer closed", false, [this, socket] {
                 OpenClientThePeerCloses();
                 return std::make_pair(FindNative(socket, "Poll"), std::vector<VMValue>{IntegerVal(LongMs)});
             }},
            {"SocketClient.Poll of an idle connection", false, [this, socket] {
                 EXPECT_EQ(AsInteger(CallNative(FindNative(socket, "Open"), {Text(ServerPath("/echo"))})), 1);
                 return std::make_pair(FindNative(socket, "Poll"), std::vector<VMValue>{IntegerVal(LongMs)});
             }},
            {"SocketClient.Open of a server that never answers", false, [this, socket] {
                 return std::make_pair(FindNative(socket, "Open"), std::vector<VMValue>{Text(Silent.URL())});
             }},
            {"the error dialog", false, [] {
                 return std::make_pair(FailOnThisThread, std::vector<VMValue>{});
             }},
            {"a model's import trial", true, [this] {
                 std::string cube = ReadWholeFile(AssimpModels + "/PLY/cube.ply");
                 PlaceBytes(cube.substr(0, 16), "Models/cut.ply");
                 return std::make_pair(FindNative(ResourcesNativeList(), "LoadModel"),
                                       std::vector<VMValue>{Text("Models/cut.ply"), IntegerVal(1)});
             }},
        };
    }

    // A function that marks the global "waiting" and then calls the native
    // with the arguments, as a script would.
    ObjFunction* Waiter(NativeFn native, const std::vector<VMValue>& args) {
        ScriptManager::Globals->Put("site", ObjectVal(NewNative(native)));
        ScriptManager::Globals->Put("mark", ObjectVal(NewNative(MarkWaiting)));
        Assembler code("waiter");
        code.OpHash(OP_GET_GLOBAL, "mark").Call(0).Op(OP_POP);
        code.OpHash(OP_GET_GLOBAL, "site");
        for (VMValue arg : args)
            code.Constant(arg);
        code.Call((int)args.size()).Op(OP_POP).Op(OP_NULL).Return();
        return code.Finish();
    }

    // Until the script thread has reached its wait (and a little more, for
    // the native to begin waiting); false after a few seconds.
    static bool WaitUntilWaiting() {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!s_Waiting && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return s_Waiting;
    }

    static bool WaitForThreadEnd() {
        auto deadline = Clock::now() + Bound;
        while (ScriptManager::ThreadCount != 1 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ScriptManager::ThreadCount == 1;
    }

    // Back to a game that is not quitting, for the next site.
    void Recover() {
        s_Quit = false;
        UnansweredDialog::Release();
        ScriptManager::StopScriptThreads();
        ScriptManager::ResetThreads();
        CallNative(FindNative(SocketClientNativeList(), "Close"), {});
        s_Waiting = false;
    }
};

// The quit comes from the host (the window closed, SIGTERM) while the main
// thread waits in an event: the wait ends, and every script run with it.
TEST_F(NativeWaitsOnThreads, AQuitRequestEndsEveryWaitOnTheMainThread) {
    for (WaitSite& site : Sites()) {
        SCOPED_TRACE(site.Name);
        auto call = site.Prepare();
        ObjFunction* waiter = Waiter(call.first, call.second);
        std::thread host([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            s_Quit = true;
        });
        auto start = Clock::now();
        Run(waiter);
        auto took = Clock::now() - start;
        host.join();
        EXPECT_LT(took, Bound);
        for (const VMThread& thread : ScriptManager::Threads)
            EXPECT_TRUE(thread.Interrupt.load() & INTERRUPT_QUIT);
        Recover();
    }
}

// The engine's shutdown stops the script threads and joins them: a thread
// that waits ends its wait at once. Meanwhile the main thread runs its own
// scripts, which take the lock the waiting native's call held.
TEST_F(NativeWaitsOnThreads, TheShutdownEndsEveryWaitOnAScriptThreadThatHoldsNoLock) {
    for (WaitSite& site : Sites()) {
        if (site.MainThreadOnly)
            continue;
        SCOPED_TRACE(site.Name);
        auto call = site.Prepare();
        // Put before the thread starts: the thread reads the globals.
        ScriptManager::Globals->Put("nothing", ObjectVal(NewNative(Nothing)));
        ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(Waiter(call.first, call.second)), 0, nullptr, 0));
        ASSERT_TRUE(WaitUntilWaiting());

        Assembler main("main");
        main.OpHash(OP_GET_GLOBAL, "nothing").Call(0).Return();
        auto start = Clock::now();
        VMValue seen = Run(main.Finish());
        EXPECT_LT(Clock::now() - start, Bound) << "the main thread waited for the lock";
        EXPECT_EQ(PrintedValue(seen), "7");

        start = Clock::now();
        ScriptManager::StopScriptThreads();
        EXPECT_LT(Clock::now() - start, Bound) << "the join waited out the wait";
        EXPECT_EQ(ScriptManager::ThreadCount, 1);
        Recover();
    }
}

// A quit request that the host sees (SIGTERM, the window closed) while a
// script thread waits ends that wait too, before any shutdown stops the
// thread, and stops its run.
TEST_F(NativeWaitsOnThreads, AQuitRequestEndsEveryWaitOnAScriptThreadByItself) {
    for (WaitSite& site : Sites()) {
        if (site.MainThreadOnly)
            continue;
        SCOPED_TRACE(site.Name);
        auto call = site.Prepare();
        ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(Waiter(call.first, call.second)), 0, nullptr, 0));
        ASSERT_TRUE(WaitUntilWaiting());
        s_Quit = true;
        EXPECT_TRUE(WaitForThreadEnd());
        Recover();
    }
}

}  // namespace
