#include <gtest/gtest.h>

#include "scene/ObjectList.h"

namespace {

TEST(ObjectList, StartsEmptyWithItsFunctionNames) {
    ObjectList list("Player");
    EXPECT_STREQ(list.ObjectName, "Player");
    EXPECT_STREQ(list.LoadFunctionName, "Player_Load");
    EXPECT_STREQ(list.GlobalUpdateFunctionName, "Player_GlobalUpdate");
    EXPECT_EQ(list.Activity, 2);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.EntityFirst, nullptr);
    EXPECT_EQ(list.SpawnFunction, nullptr);

    list.AverageUpdateTime = 0.5;
    list.UpdateCount = 3;
    list.AverageRenderTime = 0.25;
    list.RenderCount = 1;
    list.UpdateEarlyCount = 2;
    list.AverageUpdateLateTime = 1;
    list.ResetPerf();
    const double counters[] = {list.AverageUpdateEarlyTime, list.UpdateEarlyCount, list.AverageUpdateTime,
                               list.UpdateCount, list.AverageUpdateLateTime, list.UpdateLateCount,
                               list.AverageRenderTime, list.RenderCount};
    for (double counter : counters)
        EXPECT_EQ(counter, 0.0);
}

}  // namespace
