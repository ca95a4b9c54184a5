#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <sys/resource.h>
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

// In a copy: says whether it may dump a core, then works for good.
int ReportThenSpin(void*, int channel) {
    rlimit core = {};
    getrlimit(RLIMIT_CORE, &core);
    uint8_t dumpsNoCore = core.rlim_cur == 0 && core.rlim_max == 0;
    Platform::SendToParent(channel, &dumpsNoCore, 1);
    for (volatile unsigned spin = 0;; spin++) {
    }
}

// In a copy: which of a block of 16 MiB and one of 256 MiB it could map.
int MapTwoBlocks(void*, int) {
    int mapped = 0;
    for (size_t megabytes : {16, 256}) {
        void* block = mmap(nullptr, megabytes << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapped = mapped * 2 + (block != MAP_FAILED);
    }
    return mapped;
}

// A copy that never ends dies with the thread that made it, as with a game
// killed while it waits for one; nor does it leave a core behind.
TEST(ForkedCopyTest, DiesWithTheThreadThatMadeItAndDumpsNoCore) {
    Platform::Process copy;
    uint8_t dumpsNoCore = 0;
    bool reported = false;
    std::thread maker([&] {
        // Once the copy has said something, its parent-death signal is set.
        reported = Platform::ForkProcess(ReportThenSpin, nullptr, {}, &copy) &&
                   Platform::ReadProcessOutput(copy, &dumpsNoCore, 1, 20000) == 1;
    });
    maker.join();
    ASSERT_TRUE(reported);
    EXPECT_EQ(dumpsNoCore, 1);
    bool ended = Platform::WaitProcess(&copy, 20000);
    if (!ended)
        Platform::KillProcess(copy);
    Platform::WaitProcess(&copy, -1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(copy.Signal, SIGKILL);
    Platform::CloseProcessOutput(&copy);
}

TEST(ForkedCopyTest, MapsNoMoreThanItsAllowance) {
    struct Case {
        uint64_t allowance;
        int mapped;  // bits: the 16 MiB block, the 256 MiB one
    } cases[] = {{0, 3}, {64 << 20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowance);
        Platform::CopyLimits limits;
        limits.MemoryAllowance = c.allowance;
        Platform::Process copy;
        ASSERT_TRUE(Platform::ForkProcess(MapTwoBlocks, nullptr, limits, &copy));
        EXPECT_TRUE(Platform::WaitProcess(&copy, 20000));
        EXPECT_EQ(copy.ExitCode, c.mapped);
        Platform::CloseProcessOutput(&copy);
    }
}

}  // namespace
