// The scene's static, dynamic and scene-wide entity lists: adding, removing
// and deleting by persistence scope.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "scene/Entity.h"
#include "scene/EntityLinks.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"

namespace {

// Marks itself removed like a script entity and counts its Remove events.
class Counted : public Entity {
public:
    // Counts each call to Remove; the tests read it to check that the scene removes an entity
    // exactly once, even when the removal is asked for again.
    int Removes = 0;
    // Clears Active and sets Removed as well as counting. A second RemoveObject or Remove on the
    // same entity leaves the count at 1, as the tests below check.
    void Remove() override {
        Removes++;
        Active = 0;
        Removed = true;
    }
};

class SceneEntityLists : public testing::Test {
protected:
    ObjectList list{"Thing"};
    ObjectRegistry registry;
    // An array, so that Index can turn an entity pointer back into its position by pointer
    // difference.
    Counted e[4];

    void SetUp() override {
        // Creates the ObjectLists, ObjectRegistries and StaticObjectLists maps that TearDown
        // deletes; the Put calls below need them to exist first.
        Scene::InitObjectListsAndRegistries();
        Scene::ObjectLists->Put("Thing", &list);
        Scene::ObjectRegistries->Put("Chosen", &registry);
        // Two draw groups: GetDrawGroup(3) then lands in group 1, because 3 modulo 2 is 1.
        Scene::SetPriorityPerLayer(2);
        // Every fixture entity gets a class list, because AddDynamic aborts on an entity without
        // one.
        for (Counted& entity : e)
            entity.List = &list;
    }
    void TearDown() override {
        // Frees the draw groups before deleting the maps, undoing SetUp in reverse.
        Scene::FreePriorityLists();
        delete Scene::ObjectLists;
        delete Scene::ObjectRegistries;
        delete Scene::StaticObjectLists;
    }

    std::vector<int> Static() {
        std::vector<int> order;
        // Walks only the static list, from StaticObjectFirst along NextEntity, and records fixture
        // indices.
        Scene::Iterate(Scene::StaticObjectFirst, [&](Entity* x) { order.push_back(Index(x)); });
        return order;
    }
    std::vector<int> SceneWide() {
        std::vector<int> order;
        // Walks the scene-wide list, which holds static and dynamic entities in the order they
        // were added.
        Scene::IterateAll(Scene::ObjectFirst, [&](Entity* x) { order.push_back(Index(x)); });
        return order;
    }
    // Valid only for entities in e; for example, &e[2] minus e gives 2.
    int Index(Entity* x) { return (int)(static_cast<Counted*>(x) - e); }
};

TEST_F(SceneEntityLists, AddLinksIntoEveryList) {
    Scene::AddStatic(nullptr, &e[0]);
    Scene::AddDynamic(nullptr, &e[1]);
    Scene::AddStatic(nullptr, &e[2]);
    EXPECT_EQ(Static(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Scene::StaticObjectLast, &e[2]);
    EXPECT_EQ(Scene::StaticObjectCount, 2);
    EXPECT_EQ(Scene::DynamicObjectFirst, &e[1]);
    EXPECT_EQ(Scene::DynamicObjectCount, 1);
    // The scene-wide list keeps the add order across both kinds, so the dynamic e[1] sits between
    // e[0] and e[2].
    EXPECT_EQ(SceneWide(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Scene::ObjectCount, 3);
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(SceneEntityLists, RemoveObjectTakesTheEntityOutOfAllButItsOwnList) {
    for (int i = 0; i < 3; i++) {
        Scene::AddStatic(nullptr, &e[i]);
        registry.Add(&e[i]);
        // i % 2 puts e[0] and e[2] in group 0 and e[1] in group 1.
        Scene::PriorityLists[i % 2].Add(&e[i]);
    }
    // Takes e[1] out of its class list, the registry, its draw group and the scene-wide list, but
    // not the static list it was added through.
    Scene::RemoveObject(&e[1]);
    EXPECT_EQ(e[1].Removes, 1);
    EXPECT_TRUE(e[1].Removed);
    EXPECT_EQ(e[1].List, nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(registry.Contains(&e[1]));
    EXPECT_FALSE(Scene::PriorityLists[1].Contains(&e[1]));
    EXPECT_EQ(SceneWide(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Scene::ObjectCount, 2);
    EXPECT_EQ(Static(), (std::vector<int>{0, 1, 2}));  // the caller's to unlink

    // A second removal does not unlink or count the scene-wide list again.
    Scene::RemoveObject(&e[1]);
    EXPECT_EQ(Scene::ObjectCount, 2);
    EXPECT_EQ(SceneWide(), (std::vector<int>{0, 2}));
}

TEST_F(SceneEntityLists, DeleteObjectsRemovesEveryEntityAndEmptiesTheList) {
    // Deleting an already empty list leaves StaticObjectFirst null and the count at 0.
    Scene::DeleteObjects(&Scene::StaticObjectFirst, &Scene::StaticObjectLast, &Scene::StaticObjectCount);
    EXPECT_EQ(Scene::StaticObjectFirst, nullptr);
    EXPECT_EQ(Scene::StaticObjectCount, 0);

    for (int i = 0; i < 3; i++)
        Scene::AddDynamic(nullptr, &e[i]);
    Scene::DeleteObjects(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount);
    EXPECT_EQ(Scene::DynamicObjectFirst, nullptr);
    EXPECT_EQ(Scene::DynamicObjectLast, nullptr);
    EXPECT_EQ(Scene::DynamicObjectCount, 0);
    // ObjectCount reaching 0 shows that DeleteObjects also unlinks each entity from the scene-wide
    // list.
    EXPECT_EQ(Scene::ObjectCount, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(e[i].Removes, 1);
}

TEST_F(SceneEntityLists, NonPersistentDeletionFollowsTheScope) {
    // Entities of persistence 0, 1, 2 and one of 0 already removed.
    const struct {
        bool NoPersistency;
        std::vector<int> Left;
    } cases[] = {{false, {1, 2, 3}}, {true, {2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NoPersistency);
        for (int i = 0; i < 4; i++) {
            // A fresh entity in the same place: entities are not copied.
            e[i].~Counted();
            new (&e[i]) Counted();
            e[i].List = &list;
            // The first three entities get persistence 0, 1 and 2; e[3] gets 0.
            e[i].Persistence = i < 3 ? i : 0;
            Scene::AddStatic(nullptr, &e[i]);
        }
        e[3].Removed = true;
        Scene::NoPersistency = c.NoPersistency;
        Scene::RemoveNonPersistentObjects(&Scene::StaticObjectFirst, &Scene::StaticObjectLast,
                                          &Scene::StaticObjectCount);
        EXPECT_EQ(Static(), c.Left);
        EXPECT_EQ(Scene::StaticObjectCount, (int)c.Left.size());
        // The last entity never changes, because e[3] is kept in both cases.
        EXPECT_EQ(Scene::StaticObjectLast, &e[3]);
        EXPECT_EQ(e[0].Removes, 1);
        EXPECT_EQ(e[1].Removes, c.NoPersistency ? 1 : 0);
        EXPECT_EQ(e[2].Removes, 0);
        EXPECT_EQ(e[3].Removes, 0);

        // Resets the list heads and counts by hand, so the next case starts from empty lists;
        // list.Clear does the same for the class list.
        Scene::StaticObjectFirst = Scene::StaticObjectLast = nullptr;
        Scene::StaticObjectCount = 0;
        Scene::ObjectFirst = Scene::ObjectLast = nullptr;
        Scene::ObjectCount = 0;
        list.Clear();
    }
}

TEST_F(SceneEntityLists, DeleteAllObjectsEmptiesListsAndRegistries) {
    Scene::AddStatic(nullptr, &e[0]);
    Scene::AddDynamic(nullptr, &e[1]);
    registry.Add(&e[0]);
    Entity stray;  // in a registry but not in the scene
    registry.Add(&stray);
    Scene::DeleteAllObjects();
    EXPECT_EQ(Scene::StaticObjectCount + Scene::DynamicObjectCount + Scene::ObjectCount, 0);
    EXPECT_EQ(list.Count(), 0);
    // The registry is emptied even of the stray entity that was never in the scene.
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_EQ(e[0].Removes + e[1].Removes, 2);
}

TEST_F(SceneEntityLists, IterateReadsTheSuccessorFirst) {
    for (int i = 0; i < 3; i++)
        Scene::AddStatic(nullptr, &e[i]);
    std::vector<int> seen;
    // The traversal stays complete only if Iterate reads NextEntity before calling the callback;
    // otherwise it would stop after e[0].
    Scene::Iterate(Scene::StaticObjectFirst, [&](Entity* x) {
        seen.push_back(Index(x));
        x->NextEntity = nullptr;  // what removal may do to the entity
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(SceneEntityLists, ResetPerfClearsTheTimingOfEveryClass) {
    ObjectList other("Other");
    Scene::ObjectLists->Put("Other", &other);
    list.AverageUpdateTime = 2.5;
    list.UpdateCount = 3;
    other.AverageRenderTime = 1;
    other.RenderCount = 1;
    Scene::ResetPerf();
    // Each field is non-negative and their sum is 0, so every one was reset, in both classes.
    EXPECT_EQ(list.AverageUpdateTime + list.UpdateCount + other.AverageRenderTime + other.RenderCount, 0.0);
}

// Before the first scene and after a file that did not open there are no
// groups: a group number taken modulo their count must not divide by zero.
TEST_F(SceneEntityLists, DrawGroupsByScriptNumberWrapAndNeedGroups) {
    EXPECT_EQ(Scene::GetDrawGroup(3), &Scene::PriorityLists[1]);
    EXPECT_EQ(Scene::GetDrawGroup(0), &Scene::PriorityLists[0]);
    // A negative group number gives null rather than wrapping.
    EXPECT_EQ(Scene::GetDrawGroup(-1), nullptr);
    Scene::FreePriorityLists();
    EXPECT_EQ(Scene::GetDrawGroup(3), nullptr);
}

// Scene::Remove unlinks from the list it is given and removes once.
TEST_F(SceneEntityLists, RemoveUnlinksAndRemovesOnce) {
    Scene::AddDynamic(nullptr, &e[0]);
    Scene::AddDynamic(nullptr, &e[1]);
    // Unlinking the head makes e[1] the new first entity.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, &e[0]);
    EXPECT_EQ(Scene::DynamicObjectFirst, &e[1]);
    EXPECT_EQ(Scene::DynamicObjectCount, 1);
    EXPECT_EQ(e[0].Removes, 1);
    // Removing the same entity again, or passing null, changes neither the Remove count nor the
    // list count.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, &e[0]);
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, nullptr);
    EXPECT_EQ(e[0].Removes, 1);
    EXPECT_EQ(Scene::DynamicObjectCount, 1);
}

TEST_F(SceneEntityLists, AnEntityWithoutAClassListAborts) {
    Entity orphan;
    // The empty pattern accepts any death message.
    EXPECT_DEATH(Scene::AddDynamic(nullptr, &orphan), "");
}

#if QUERN_ASSERTS_ENABLED
// Unlinking through the wrong list would cut the other list short.
TEST_F(SceneEntityLists, UnlinkingFromAListTheEntityIsNotInIsCaught) {
    Entity *first = nullptr, *last = nullptr, *otherFirst = nullptr, *otherLast = nullptr;
    // Puts e[0] in one list and e[1] in another, linked through the PrevEntity and NextEntity
    // members named in the template arguments.
    AppendEntity<&Entity::PrevEntity, &Entity::NextEntity>(first, last, &e[0]);
    AppendEntity<&Entity::PrevEntity, &Entity::NextEntity>(otherFirst, otherLast, &e[1]);
    // e[1] has no PrevEntity but is not first of this list, so the first == entity check fires.
    // The extra parentheses keep the template comma from splitting the macro arguments.
    EXPECT_DEATH((UnlinkEntity<&Entity::PrevEntity, &Entity::NextEntity>(first, last, &e[1])),
                 "assertion failed: .*first == entity");
}
#endif

}  // namespace
