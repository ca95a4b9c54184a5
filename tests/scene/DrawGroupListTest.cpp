// Draw groups: depth sorting, their flags, and the scene's array of them.
#include <gtest/gtest.h>

#include <vector>

#include "scene/DrawGroupList.h"
#include "scene/Entity.h"
#include "scene/Scene.h"

namespace {

// Copies the group's entity vector so a whole list can be compared in one EXPECT_EQ. It
// dereferences Entities, so it may only be called before Dispose.
std::vector<Entity*> Entries(const DrawGroupList& group) {
    return *group.Entities;
}

// The entities are added as d, a, b, c with depths 0.5, 0, 0, -1 and must come out c, a, b, d. a
// stays ahead of b because both have depth 0 and a was added first. Sorting three times shows that
// sorting an already sorted list moves nothing.
TEST(DrawGroupList, SortIsStableByAscendingDepth) {
    DrawGroupList group;
    Entity a, b, c, d;
    a.Depth = 0;
    b.Depth = 0;
    c.Depth = -1;
    d.Depth = 0.5f;
    for (Entity* e : {&d, &a, &b, &c})
        group.Add(e);
    for (int i = 0; i < 3; i++) {
        group.Sort();
        EXPECT_EQ(Entries(group), (std::vector<Entity*>{&c, &a, &b, &d}));
    }
    // Dispose frees the entity vector and leaves Entities null, which is why Entries is not called
    // after it.
    group.Dispose();
    EXPECT_EQ(group.Entities, nullptr);
}

TEST(DrawGroupList, NeedsSortingFollowsAddsClearsAndSorts) {
    DrawGroupList group;
    Entity a;
    // Add returns the index the entity was given, which is 0 for the first one.
    EXPECT_EQ(group.Add(&a), 0);
    // With depth sorting off, adding does not mark the group for sorting.
    EXPECT_FALSE(group.NeedsSorting);  // sorting off
    group.EntityDepthSortingEnabled = true;
    // Adding the same entity again gives it a second slot at index 1.
    EXPECT_EQ(group.Add(&a), 1);  // no duplicate test
    EXPECT_TRUE(group.NeedsSorting);
    // Clear empties the group and drops NeedsSorting, but keeps EntityDepthSortingEnabled as set.
    group.Clear();
    EXPECT_FALSE(group.NeedsSorting);
    EXPECT_TRUE(group.EntityDepthSortingEnabled);
    EXPECT_EQ(group.Count(), 0);
    group.NeedsSorting = true;
    group.Sort();  // empty
    // Even on an empty group, Sort clears a NeedsSorting that was set by hand.
    EXPECT_FALSE(group.NeedsSorting);
    group.Dispose();
}

TEST(DrawGroupList, RemoveTakesTheFirstOccurrenceKeepingOrder) {
    DrawGroupList group;
    Entity a, b, c;
    for (Entity* e : {&a, &b, &a, &c})
        group.Add(e);
    // With a at indices 0 and 2, GetEntityIndex reports the first occurrence.
    EXPECT_EQ(group.GetEntityIndex(&a), 0);
    EXPECT_EQ(group.GetEntityIndex(&c), 3);
    // Only the first a is taken out, and the rest shift down in order, so the group becomes b, a,
    // c.
    group.Remove(&a);
    EXPECT_EQ(Entries(group), (std::vector<Entity*>{&b, &a, &c}));
    Entity absent;
    // Removing an entity the group does not hold changes nothing, so the count stays 3.
    group.Remove(&absent);
    EXPECT_FALSE(group.Contains(&absent));
    EXPECT_EQ(group.GetEntityIndex(&absent), -1);
    EXPECT_EQ(group.Count(), 3);
    group.Dispose();
}

TEST(SceneDrawGroups, CountIsClampedToOneThrough256) {
    const struct {
        int Asked, Got;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {300, 256}, {256, 256}, {32, 32}};
    for (const auto& c : cases) {
        Scene::SetPriorityPerLayer(c.Asked);
        EXPECT_EQ(Scene::PriorityPerLayer, c.Got) << c.Asked;
        for (int i = 0; i < c.Got; i++)
            ASSERT_NE(Scene::PriorityLists[i].Entities, nullptr);
    }
    // FreePriorityLists nulls the array and sets the count to 0, which the next test relies on.
    Scene::FreePriorityLists();
    EXPECT_EQ(Scene::PriorityLists, nullptr);
    EXPECT_EQ(Scene::PriorityPerLayer, 0);
}

TEST(SceneDrawGroups, GrowingKeepsGroupsAndShrinkingEmptiesTheRest) {
    Scene::InitPriorityLists();
    // Called with no array yet, InitPriorityLists sets up 32 groups.
    ASSERT_EQ(Scene::PriorityPerLayer, 32);
    Entity e[32];
    for (int i = 0; i < 32; i++) {
        Scene::PriorityLists[i].EntityDepthSortingEnabled = true;
        Scene::PriorityLists[i].Add(&e[i]);
    }
    // Growing to 64 keeps groups 0 to 31 with their entities. Groups 32 to 63 start empty, with
    // sorting off and nothing pending.
    Scene::SetPriorityPerLayer(64);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(Entries(Scene::PriorityLists[i]), std::vector<Entity*>{&e[i]}) << i;
    for (int i = 32; i < 64; i++) {
        EXPECT_EQ(Scene::PriorityLists[i].Count(), 0) << i;
        EXPECT_FALSE(Scene::PriorityLists[i].EntityDepthSortingEnabled);
        EXPECT_FALSE(Scene::PriorityLists[i].NeedsSorting);
    }

    // Shrinking to 8 and then growing back to 32 keeps only groups 0 to 7 filled. Groups 8 to 31
    // come back empty, not with their old entities.
    Scene::SetPriorityPerLayer(8);
    Scene::SetPriorityPerLayer(32);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Scene::PriorityLists[i].Count(), 1) << i;
    for (int i = 8; i < 32; i++)
        EXPECT_EQ(Scene::PriorityLists[i].Count(), 0) << i;
    Scene::FreePriorityLists();
}

TEST(SceneDrawGroups, InitReusesTheArrayAndClearResetsIndices) {
    Scene::PriorityPerLayer = 16;
    // With the count preset to 16, InitPriorityLists allocates 16 groups.
    Scene::InitPriorityLists();
    DrawGroupList* array = Scene::PriorityLists;
    Entity a;
    Scene::PriorityLists[3].EntityDepthSortingEnabled = true;
    a.PriorityListIndex = Scene::PriorityLists[3].Add(&a);
    // a is made the first static object, and after the clear below its PriorityListIndex reads -1.
    Scene::StaticObjectFirst = &a;

    Scene::ClearPriorityLists();
    EXPECT_EQ(Scene::PriorityLists[3].Count(), 0);
    EXPECT_EQ(a.PriorityListIndex, -1);
    // Clearing empties the groups but keeps each group's sorting setting.
    EXPECT_TRUE(Scene::PriorityLists[3].EntityDepthSortingEnabled);

    Scene::PriorityLists[3].Add(&a);
    // A second Init at an unchanged count keeps the same array pointer and empties its groups.
    Scene::InitPriorityLists();
    EXPECT_EQ(Scene::PriorityLists, array);
    EXPECT_EQ(Scene::PriorityPerLayer, 16);
    EXPECT_EQ(Scene::PriorityLists[3].Count(), 0);
    // Reset so that no later clear reaches a, which lives on this test's stack.
    Scene::StaticObjectFirst = nullptr;

    // A count changed behind the array's back resizes it rather than writing
    // past it (the sanitizer build would catch that).
    Scene::PriorityPerLayer = 64;
    Scene::InitPriorityLists();
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(Scene::PriorityLists[i].Add(&a), 0) << i;
    Scene::PriorityPerLayer = 4;
    // Init at a smaller count, 4, leaves group 3 empty.
    Scene::InitPriorityLists();
    EXPECT_EQ(Scene::PriorityLists[3].Count(), 0);
    Scene::FreePriorityLists();
    // Clearing once the array is freed must do nothing.
    Scene::ClearPriorityLists();  // nothing to clear
}

}  // namespace
