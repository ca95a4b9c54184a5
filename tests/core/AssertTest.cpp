#include "Prelude.h"

#include <gtest/gtest.h>

namespace {

// The failure path is linked in whether or not the build keeps its asserts.
TEST(Assert, FailureNamesFileLineAndConditionThenAborts) {
    EXPECT_DEATH(QuernAssertFailed("scene/Entity.cpp", 42, "count > 0"),
                 "^scene/Entity\\.cpp:42: assertion failed: count > 0\n");
}

// Compiled out, an assert does not even evaluate its condition.
TEST(Assert, ChecksOnlyWhenAssertsAreCompiledIn) {
    int evaluated = 0;
    QUERN_ASSERT(++evaluated == 1);
#if QUERN_ASSERTS_ENABLED
    EXPECT_EQ(evaluated, 1);
    EXPECT_DEATH(QUERN_ASSERT(evaluated == 2), "AssertTest\\.cpp:[0-9]+: assertion failed: evaluated == 2");
#else
    EXPECT_EQ(evaluated, 0);
#endif
}

}  // namespace
