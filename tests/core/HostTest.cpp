/*
 * Death tests for Host's fatal exits. Each runs in a child that must exit with status 255, which
 * is -1 cut to a byte, and print exactly the pattern on standard error.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/Host.h"

namespace {

// Says on standard error that it ran, so the death test's pattern sees it.
void SayShutDown() {
    fputs("shut down\n", stderr);
}

// A shutdown that fails fatally itself.
void FailWhileShuttingDown() {
    fputs("shutting down\n", stderr);
    // The nested FatalExit must not run the hook again: the pattern allows the line only once.
    Host::FatalExit();
}

TEST(Host, FatalExitEndsWithMinusOneWithoutAHook) {
    EXPECT_EXIT(Host::FatalExit(), testing::ExitedWithCode(255), "^$");
    // FatalExitNow skips the hook, so nothing is printed even when one is set.
    EXPECT_EXIT(Host::FatalExitNow(), testing::ExitedWithCode(255), "^$");
}

TEST(Host, FatalExitRunsTheHostsHookFirstAndFatalExitNowDoesNot) {
    EXPECT_EXIT(
        {
            Host::SetFatalHook(SayShutDown);
            Host::FatalExit();
        },
        testing::ExitedWithCode(255), "^shut down\n$");
    EXPECT_EXIT(
        {
            Host::SetFatalHook(SayShutDown);
            Host::FatalExitNow();
        },
        testing::ExitedWithCode(255), "^$");
}

TEST(Host, AFatalErrorInTheHookEndsTheProcessOnce) {
    EXPECT_EXIT(
        {
            Host::SetFatalHook(FailWhileShuttingDown);
            Host::FatalExit();
        },
        testing::ExitedWithCode(255), "^shutting down\n$");
}

}  // namespace
