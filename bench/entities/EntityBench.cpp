// Update time per tick of the scene frame over script entities. One Spawner
// entity, placed as a scene file places one, creates COUNT entities of CLASS
// (scripts/CLASS.qsl) by script on the first tick; each tick then runs as the
// main loop runs an update (the stack reset and collection check between
// frames, the class timings cleared, Scene::Update), nothing drawn, no window.
// Prints the median time of Scene::Update over the TICKS after the first
// WARMUP (the first of them spawns), and a
// checksum of the entities' positions that love/main.lua prints for the same
// work.
//
//   bench_entities CLASS COUNT [TICKS [WARMUP]]   (CLASS: Ball or Walker)
#include "Prelude.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../support/ScriptScene.h"
#include "core/Clock.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/Types.h"

namespace {

bool PlaceSpawner(const char* className, int count) {
    ObjectList* list = Scene::GetObjectList("Spawner");
    ScriptEntity* spawner = list ? static_cast<ScriptEntity*>(list->Spawn()) : nullptr;
    if (!spawner)
        return false;
    spawner->List = list;
    spawner->Properties->Put("Class", ObjectVal((Obj*)CopyString(className)));
    spawner->Properties->Put("Count", IntegerVal(count));
    Scene::AddStatic(list, spawner);
    Scene::Restart();
    return true;
}

double Tick() {
    Scene::AfterScene();
    Scene::ResetPerf();
    auto start = std::chrono::steady_clock::now();
    Scene::Update();
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

void WarmUp(int ticks) {
    for (int tick = 0; tick < ticks; tick++)
        Tick();
}

// The median tick. A profiler can take its counts from this function alone
// (callgrind --toggle-collect), leaving out the spawn and the warm-up.
[[gnu::noinline]] double MeasureTicks(int ticks) {
    std::vector<double> spent;
    for (int tick = 0; tick < ticks; tick++)
        spent.push_back(Tick());
    std::nth_element(spent.begin(), spent.begin() + spent.size() / 2, spent.end());
    return spent[spent.size() / 2];
}

// Positions are whole numbers all along, so the sum is exact in floats and
// in Lua's doubles alike.
double PositionSum(const char* className) {
    double sum = 0.0;
    ObjectList* list = Scene::GetObjectList(className);
    for (Entity* entity = list ? list->EntityFirst : nullptr; entity; entity = entity->NextEntityInList)
        sum += (double)entity->X + (double)entity->Y;
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc >= 3 ? atoi(argv[2]) : 0;
    int ticks = argc >= 4 ? atoi(argv[3]) : 600;
    int warmup = argc >= 5 ? atoi(argv[4]) : 60;
    if (argc < 3 || count <= 0 || ticks <= 0 || warmup < 1) {
        fprintf(stderr, "usage: bench_entities CLASS COUNT [TICKS [WARMUP]]\n");
        return 1;
    }
    const char* className = argv[1];
    std::filesystem::path folder = MakeScriptGame("bench-entities", std::filesystem::path(QUERN_ENTITY_SCRIPTS));
    Clock::Init();
    StartScriptScene(-1);
    if (!PlaceSpawner(className, count)) {
        fprintf(stderr, "bench_entities: cannot place the spawner\n");
        return 1;
    }

    WarmUp(warmup);
    double median = MeasureTicks(ticks);
    printf("%s x %d: update ms per tick: %.4f\n", className, count, median);
    printf("checksum: %.0f\n", PositionSum(className));
    EndScriptScene(folder);
    return 0;
}
