// Draw-group upkeep at scene sizes: the depth sort that runs once per view
// drawing when a group changed (one entity moved, or every depth new), and
// the removal of an entity from the middle of a group.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "scene/DrawGroupList.h"
#include "scene/Entity.h"

namespace {

// The engine's 15-bit generator recurrence, kept local so runs repeat.
struct Lcg {
    uint32_t State = 1;
    int Next() {
        State = State * 214013u + 2531011u;
        return (int)((State >> 16) & 0x7FFF);
    }
};

void SortOneMoved(benchmark::State& state) {
    std::vector<Entity> entities((size_t)state.range(0));
    DrawGroupList group;
    for (size_t i = 0; i < entities.size(); i++) {
        entities[i].Depth = (float)i;
        group.Add(&entities[i]);
    }
    Lcg lcg;
    for (auto _ : state) {
        Entity& moved = entities[(size_t)lcg.Next() % entities.size()];
        moved.Depth = (float)(lcg.Next() % (int)entities.size());
        group.Sort();
    }
    group.Dispose();
}

void SortAllNew(benchmark::State& state) {
    std::vector<Entity> entities((size_t)state.range(0));
    DrawGroupList group;
    for (Entity& entity : entities)
        group.Add(&entity);
    Lcg lcg;
    for (auto _ : state) {
        state.PauseTiming();
        for (Entity& entity : entities)
            entity.Depth = (float)lcg.Next();
        state.ResumeTiming();
        group.Sort();
    }
    group.Dispose();
}

void RemoveAndAddBack(benchmark::State& state) {
    std::vector<Entity> entities((size_t)state.range(0));
    DrawGroupList group;
    for (Entity& entity : entities)
        group.Add(&entity);
    Entity* middle = &entities[entities.size() / 2];
    for (auto _ : state) {
        group.Remove(middle);
        group.Add(middle);
    }
    group.Dispose();
}

BENCHMARK(SortOneMoved)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(SortAllNew)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(RemoveAndAddBack)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
