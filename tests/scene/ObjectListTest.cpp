/*
 * Tests ObjectList, a per-class chain of entities, next to ObjectRegistry, a vector of entity
 * pointers. The chain runs through each entity's NextEntityInList and PrevEntityInList links, with
 * a head, a tail and a count; Walk checks that all of these agree in both directions. Add leaves
 * Entity::List to the caller, so tests that later remove entities set it themselves. Remove leaves
 * alone an entity whose List is another list. Both containers must agree on GetNth, GetClosest and
 * dropping non-persistent entities found along a static chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/ObjectRegistry.h"

namespace {

TEST(ObjectList, StartsEmptyWithItsFunctionNames) {
    ObjectList list("Player");
    // The function names are the object name plus "_Load" and "_GlobalUpdate". Activity starts at
    // 2.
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
    // ResetPerf zeroes all eight timing averages and counts, including ones never set here.
    list.ResetPerf();
    const double counters[] = {list.AverageUpdateEarlyTime, list.UpdateEarlyCount, list.AverageUpdateTime,
                               list.UpdateCount, list.AverageUpdateLateTime, list.UpdateLateCount,
                               list.AverageRenderTime, list.RenderCount};
    for (double counter : counters)
        EXPECT_EQ(counter, 0.0);
}

// Names of the entities in a class list, walked both ways.
std::vector<int> Walk(const ObjectList& list, Entity* base) {
    std::vector<int> forward, backward;
    // Each entity is identified by its pointer's distance from base, so an array index comes back.
    for (Entity* e = list.EntityFirst; e; e = e->NextEntityInList)
        forward.push_back((int)(e - base));
    for (Entity* e = list.EntityLast; e; e = e->PrevEntityInList)
        backward.insert(backward.begin(), (int)(e - base));
    // Matching forward and backward walks, plus a matching Count, show that both link directions
    // and the count stay consistent.
    EXPECT_EQ(forward, backward);
    EXPECT_EQ((int)forward.size(), list.Count());
    return forward;
}

TEST(ObjectList, RemoveKeepsHeadTailAndCount) {
    const struct {
        int Removed;
        std::vector<int> Left;
    } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    // Removing the head, the middle or the tail must keep the other two linked in order. It must
    // also clear the removed entity's List and both of its links.
    for (const auto& c : cases) {
        ObjectList list("Ring");
        Entity e[3];
        for (Entity& entity : e) {
            list.Add(&entity);
            entity.List = &list;
        }
        list.Remove(&e[c.Removed]);
        EXPECT_EQ(Walk(list, e), c.Left);
        EXPECT_FALSE(list.Contains(&e[c.Removed]));
        EXPECT_EQ(e[c.Removed].List, nullptr);
        EXPECT_EQ(e[c.Removed].NextEntityInList, nullptr);
        EXPECT_EQ(e[c.Removed].PrevEntityInList, nullptr);
    }

    ObjectList list("Solo"), other("Other");
    Entity solo, stranger;
    list.Add(&solo);
    solo.List = &list;
    stranger.List = &other;
    // Removing null, or an entity that belongs to another list, leaves the count at 1.
    list.Remove(nullptr);
    list.Remove(&stranger);  // of another list: untouched
    EXPECT_EQ(list.Count(), 1);
    // Removing the only entity nulls both the head and the tail.
    list.Remove(&solo);
    EXPECT_EQ(list.EntityFirst, nullptr);
    EXPECT_EQ(list.EntityLast, nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjectList, AddLeavesTheEntitysListToTheCaller) {
    ObjectList list("Ring");
    Entity e;
    list.Add(&e);
    EXPECT_EQ(e.List, nullptr);
    EXPECT_TRUE(list.Contains(&e));
}

TEST(ObjectList, ClearForgetsEntitiesAndTiming) {
    ObjectList list("Ring");
    Entity a, b;
    list.Add(&a);
    list.Add(&b);
    list.UpdateCount = 4;
    // Clear resets the count, the head and the timing without walking the entities, so a still
    // points at b.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.EntityFirst, nullptr);
    EXPECT_EQ(list.UpdateCount, 0.0);
    EXPECT_EQ(a.NextEntityInList, &b);  // links left as they were
}

TEST(ObjectList, NthFromTheHeadButRegistriesRefuseNegatives) {
    ObjectList list("Ring");
    ObjectRegistry registry;
    Entity e[3];
    for (Entity& entity : e) {
        list.Add(&entity);
        registry.Add(&entity);
    }
    const struct {
        int N;
        Entity *List, *Registry;
    } cases[] = {{-3, &e[0], nullptr}, {0, &e[0], &e[0]}, {2, &e[2], &e[2]}, {3, nullptr, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(list.GetNth(c.N), c.List) << c.N;
        EXPECT_EQ(registry.GetNth(c.N), c.Registry) << c.N;
    }
}

TEST(ObjectList, ClosestEntityTruncatesAndKeepsTheEarlierOnTies) {
    const struct {
        const char* Name;
        std::vector<std::pair<float, float>> Positions;
        int X, Y;
        int Want;  // index, -1 for none
    } cases[] = {
        {"empty", {}, 0, 0, -1},
        {"one entity is returned unmeasured", {{9000, 9000}}, 0, 0, 0},
        {"tie keeps the earlier", {{10, 0}, {-10, 0}}, 0, 0, 0},
        {"nearer wins", {{10, 0}, {0, 3}}, 0, 0, 1},
        {"fractions truncate toward zero", {{100.9f, 50}, {100, 50}}, 100, 50, 0},
        {"far apart does not wrap", {{50000, 0}, {1000, 0}}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ObjectList list("Ring");
        ObjectRegistry registry;
        std::vector<Entity> e(c.Positions.size());
        for (size_t i = 0; i < e.size(); i++) {
            e[i].X = c.Positions[i].first;
            e[i].Y = c.Positions[i].second;
            list.Add(&e[i]);
            registry.Add(&e[i]);
        }
        // A Want of -1 means no entity is expected, which is null.
        Entity* want = c.Want < 0 ? nullptr : &e[(size_t)c.Want];
        EXPECT_EQ(list.GetClosest(c.X, c.Y), want);
        EXPECT_EQ(registry.GetClosest(c.X, c.Y), want);
    }
}

// Three entities chained as a static list, persistence 0, 1, 2.
struct Chain {
    Entity e[3];
    Chain() {
        for (int i = 0; i < 3; i++) {
            // Each entity's persistence equals its index, and NextEntity chains e0 to e1 to e2.
            e[i].Persistence = i;
            e[i].NextEntity = i < 2 ? &e[i + 1] : nullptr;
        }
    }
};

TEST(ObjectList, NonPersistentEntitiesLeaveByScope) {
    const struct {
        int Scope;
        std::vector<int> Left;
    } cases[] = {{0, {1, 2}}, {1, {2}}, {2, {}}};
    for (const auto& c : cases) {
        Chain chain;
        Entity stranger;  // in the chain's class list but reached only there
        ObjectList list("Ring");
        ObjectRegistry registry;
        for (Entity& entity : chain.e) {
            list.Add(&entity);
            entity.List = &list;
            registry.Add(&entity);
        }
        list.Add(&stranger);
        stranger.List = &list;
        registry.Add(&stranger);
        // Both containers are walked from chain.e along NextEntity. The stranger is not on that
        // chain, so it stays, last in either container.
        list.RemoveNonPersistentFromLinkedList(chain.e, c.Scope);
        registry.RemoveNonPersistentFromLinkedList(chain.e, c.Scope);

        std::vector<Entity*> want;
        for (int i : c.Left)
            want.push_back(&chain.e[i]);
        want.push_back(&stranger);
        std::vector<Entity*> walked;
        list.Iterate([&walked](Entity* e) { walked.push_back(e); });
        EXPECT_EQ(walked, want) << c.Scope;
        EXPECT_EQ(list.Count(), (int)want.size());
        // After the removals the tail is still the stranger, so the tail link was kept.
        EXPECT_EQ(list.EntityLast, &stranger);
        EXPECT_EQ(registry.Entities, want) << c.Scope;
    }
    Chain chain;
    ObjectList list("Ring");
    list.Add(&chain.e[0]);
    chain.e[0].List = &list;
    // The default scope is 0: e0, with persistence 0, is removed, and e1 and e2 were never in this
    // list.
    list.RemoveNonPersistentFromLinkedList(chain.e);  // scope 0
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjectRegistry, HoldsEachEntityOnceInOrder) {
    ObjectRegistry registry;
    Entity a, b, c;
    registry.Add(&a);
    registry.Add(&b);
    registry.Add(&a);
    registry.Add(&c);
    // Adding a a second time does not give it a second entry, so the count is 3.
    EXPECT_EQ(registry.Count(), 3);
    registry.Remove(&b);
    // Removing b again, once it is gone, changes nothing.
    registry.Remove(&b);
    std::vector<Entity*> seen;
    registry.Iterate([&seen](Entity* e) { seen.push_back(e); });
    EXPECT_EQ(seen, (std::vector<Entity*>{&a, &c}));
    registry.Clear();
    EXPECT_EQ(registry.Count(), 0);
    registry.Add(&a);
    // Dispose after an Add leaves the registry empty.
    registry.Dispose();
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ObjectList, IterateVisitsInSpawnOrder) {
    ObjectList list("Ring");
    Entity e[3];
    for (Entity& entity : e)
        list.Add(&entity);
    std::vector<Entity*> seen;
    // Iterate visits entities in the order they were added, head first.
    list.Iterate([&seen](Entity* entity) { seen.push_back(entity); });
    EXPECT_EQ(seen, (std::vector<Entity*>{&e[0], &e[1], &e[2]}));
}

}  // namespace
