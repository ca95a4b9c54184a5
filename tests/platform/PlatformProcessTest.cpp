#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/PlatformProcess.h"

namespace {

// Children are ended by the thread that started them: those of another
// thread, and the process's own standing, are left alone.
TEST(PlatformProcessTest, EndChildProcessesEndsOnlyThatThreadsChildren) {
    Platform::Process mine, theirs;
    ASSERT_TRUE(Platform::StartProcess("/bin/sleep", {"60"}, {}, &mine));
    std::mutex mutex;
    std::condition_variable changed;
    int starter = 0;
    bool done = false;
    std::thread other([&] {
        Platform::StartProcess("/bin/sleep", {"60"}, {}, &theirs);
        std::unique_lock<std::mutex> lock(mutex);
        starter = Platform::CurrentThreadId();
        changed.notify_all();
        // The thread's list of children lasts as long as the thread.
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return starter != 0; });
    }
    EXPECT_NE(starter, Platform::CurrentThreadId());
    Platform::EndChildProcesses(starter);
    EXPECT_TRUE(Platform::WaitProcess(&theirs, 20000));
    EXPECT_EQ(theirs.Signal, SIGKILL);
    EXPECT_FALSE(Platform::WaitProcess(&mine, 0));
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
    other.join();
    Platform::KillProcess(mine);
    EXPECT_TRUE(Platform::WaitProcess(&mine, 20000));
}

}  // namespace
