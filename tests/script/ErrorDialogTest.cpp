// The script error dialog's answers, and the quit requests that end the
// wait for one that nobody answers. A dialog of the test's own stands in
// for the real one, which no test may reach.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "core/Host.h"
#include "script/ErrorDialog.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"

namespace {

// Stays open until the test closes it, or gives up after a while so that a
// wait that nothing ends fails the test instead of hanging it.
struct HeldDialog {
    static std::mutex Mutex;
    static std::condition_variable Changed;
    static int Shown;
    static bool Open, Closed, GaveUp;
    static std::string Report;
    static int Answer;
    static void (*OnShow)();

    static int Show(const char* report, bool) {
        std::unique_lock<std::mutex> lock(Mutex);
        Shown++;
        Report = report;
        Open = true;
        Changed.notify_all();
        if (OnShow)
            OnShow();
        GaveUp = !Changed.wait_for(lock, std::chrono::seconds(20), [] { return Closed; });
        Open = false;
        Changed.notify_all();
        return Answer;
    }
    static bool IsOpen() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Open;
    }
    static int TimesShown() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Shown;
    }
    static std::string LastReport() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Report;
    }
    static void WhenShown(void (*action)()) {
        std::lock_guard<std::mutex> lock(Mutex);
        OnShow = action;
    }
    // Closes the dialog and waits until its thread has let go of it.
    static void Close() {
        std::unique_lock<std::mutex> lock(Mutex);
        Closed = true;
        Changed.notify_all();
        Changed.wait(lock, [] { return !Open; });
    }
};
std::mutex HeldDialog::Mutex;
std::condition_variable HeldDialog::Changed;
int HeldDialog::Shown = 0;
bool HeldDialog::Open = false;
bool HeldDialog::Closed = false;
bool HeldDialog::GaveUp = false;
std::string HeldDialog::Report;
int HeldDialog::Answer = ERROR_CHOICE_CONTINUE;
void (*HeldDialog::OnShow)() = nullptr;

// What the engine looks for on the main thread: a quit event from SDL.
bool QuitEventPending() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

class ErrorDialogTest : public ScriptTest {
protected:
    // Starts a script thread that calls the native "fail", which reports an
    // error, and then defines the global "after".
    void StartFailingThread() {
        ScriptManager::Globals->Put("fail", ObjectVal(NewNative([](int, VMValue*, uint32_t id) {
                                        ScriptManager::Threads[id].ThrowRuntimeError(false, "on a script thread");
                                        return NullVal();
                                    })));
        Assembler code("failing");
        code.OpHash(OP_GET_GLOBAL, "fail").Call(0).Op(OP_POP);
        code.Integer(1).OpHash(OP_DEFINE_GLOBAL, "after").Op(OP_NULL).Return();
        ASSERT_TRUE(ScriptManager::StartScriptThread(ObjectVal(code.Finish()), 0, nullptr, 0));
    }
    static bool WaitUntilShown() {
        std::unique_lock<std::mutex> lock(HeldDialog::Mutex);
        return HeldDialog::Changed.wait_for(lock, std::chrono::seconds(20), [] { return HeldDialog::Shown > 0; });
    }
    // Until the script thread has ended; false after a few seconds.
    static bool WaitForThreadEnd() {
        for (int i = 0; i < 500 && ScriptManager::ThreadCount != 1; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ScriptManager::ThreadCount == 1;
    }

    void SetUp() override {
        ScriptTest::SetUp();
        HeldDialog::Shown = 0;
        HeldDialog::Open = HeldDialog::Closed = HeldDialog::GaveUp = false;
        HeldDialog::Answer = ERROR_CHOICE_CONTINUE;
        HeldDialog::OnShow = nullptr;
        ErrorDialog::Show = HeldDialog::Show;
    }
    void TearDown() override {
        if (HeldDialog::TimesShown())
            HeldDialog::Close();
        ErrorDialog::Show = saved;
        VMThread::PollQuit = nullptr;
        ScriptTest::TearDown();
    }

    int (*saved)(const char*, bool) = ErrorDialog::Show;
};

TEST_F(ErrorDialogTest, AnswersAreTheButtonsChosen) {
    HeldDialog::Closed = true;
    const struct {
        int Answer;
        bool IgnoreAll;
    } cases[] = {{ERROR_CHOICE_CONTINUE, false}, {ERROR_CHOICE_IGNORE_ALL, true}};
    for (const auto& c : cases) {
        VMThread::InstructionIgnoreMap[0] = false;
        HeldDialog::Answer = c.Answer;
        EXPECT_TRUE(Thread()->ThrowRuntimeError(false, "answer %d", c.Answer));
        EXPECT_EQ(VMThread::InstructionIgnoreMap[0], c.IgnoreAll) << c.Answer;
        EXPECT_EQ(HeldDialog::LastReport(), "answer " + std::to_string(c.Answer) + "\n");
    }
    // After "Ignore All" no dialog comes.
    Thread()->ThrowRuntimeError(true, "ignored");
    EXPECT_EQ(HeldDialog::TimesShown(), 2);
}

// SIGTERM while the dialog waits on the main thread: SDL turns it into a
// quit event, which ends the wait as it ends the game: every script run
// stops, and the event stays for the main loop.
TEST_F(ErrorDialogTest, ASignalToQuitEndsTheWaitOnTheMainThread) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    VMThread::PollQuit = QuitEventPending;
    HeldDialog::WhenShown([] { raise(SIGTERM); });
    EXPECT_TRUE(Thread()->ThrowRuntimeError(false, "nobody answers"));
    HeldDialog::WhenShown(nullptr);
    EXPECT_EQ(HeldDialog::TimesShown(), 1);
    EXPECT_TRUE(HeldDialog::IsOpen());
    for (const VMThread& thread : ScriptManager::Threads)
        EXPECT_TRUE(thread.Interrupt.load() & INTERRUPT_QUIT);
    EXPECT_TRUE(QuitEventPending());
    // Once quitting, errors are logged but ask no more.
    NewLog();
    EXPECT_TRUE(Thread()->ThrowRuntimeError(false, "while quitting"));
    EXPECT_EQ(HeldDialog::TimesShown(), 1);
    EXPECT_NE(NewLog().find("while quitting"), std::string::npos);
    HeldDialog::Close();
    EXPECT_FALSE(HeldDialog::GaveUp);
    SDL_Quit();
}

// The engine's shutdown stops the script threads; one whose error dialog
// nobody answers is not waited for in vain.
TEST_F(ErrorDialogTest, TheShutdownEndsTheWaitOnAScriptThread) {
    StartFailingThread();
    ASSERT_TRUE(WaitUntilShown());
    ScriptManager::StopScriptThreads();
    EXPECT_EQ(ScriptManager::ThreadCount, 1);
    EXPECT_TRUE(HeldDialog::IsOpen());
    HeldDialog::Close();
    EXPECT_FALSE(HeldDialog::GaveUp);
}

// A script thread's dialog waits without the script lock that the native's
// call holds: the main thread goes on running its scripts (and drawing),
// where a quit request is seen. With the lock kept, the script below would
// wait until the dialog gave up.
TEST_F(ErrorDialogTest, AScriptThreadsDialogWaitsWithoutTheScriptLock) {
    StartFailingThread();
    ASSERT_TRUE(WaitUntilShown());
    Assembler main("main");
    main.Integer(7).OpHash(OP_DEFINE_GLOBAL, "seen").Op(OP_NULL).Return();
    Run(main.Finish());
    EXPECT_TRUE(HeldDialog::IsOpen());
    HeldDialog::Close();
    EXPECT_FALSE(HeldDialog::GaveUp);
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("seen")), 7);
    // Continued, the thread took the lock back and ran on.
    EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("after")), 1);
}

bool s_ShutDownHere = false;

// "Exit Game" on a script thread: the engine is shut down by the main
// thread alone (the host's hook never runs here), which is asked to end the
// process with status -1. The chooser's run stops, as every run does, and
// its thread ends.
TEST_F(ErrorDialogTest, ExitGameOnAScriptThreadLeavesTheShutdownToTheMainThread) {
    s_ShutDownHere = false;
    Host::SetFatalHook([] { s_ShutDownHere = true; });
    HeldDialog::Answer = ERROR_CHOICE_EXIT;
    HeldDialog::Closed = true;
    StartFailingThread();
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_FALSE(s_ShutDownHere);
    EXPECT_TRUE(Host::FatalExitRequested());
    EXPECT_FALSE(ScriptManager::Globals->Exists("after"));
    for (const VMThread& thread : ScriptManager::Threads)
        EXPECT_TRUE(thread.Interrupt.load() & INTERRUPT_QUIT);
    Host::SetFatalHook(nullptr);
}

}  // namespace
