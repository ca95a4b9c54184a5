// The collector on a heap of short-lived arrays, maps and strings beside a
// reachable structure of the same kinds, and the serializer's store and
// retrieve of a nested structure.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/io/MemoryStream.h"
#include "core/Log.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/Serializer.h"

namespace {

// An array of count maps, each {"name": string, "list": [i, i + 1]}.
ObjArray* Records(int count) {
    ObjArray* records = NewArray();
    for (int i = 0; i < count; i++) {
        ObjMap* record = NewMap();
        record->Values->Put("name", ObjectVal(CopyString("record")));
        record->Keys->Put("name", CopyMapKey("name"));
        ObjArray* list = NewArray();
        list->Values->push_back(IntegerVal(i));
        list->Values->push_back(IntegerVal(i + 1));
        record->Values->Put("list", ObjectVal(list));
        record->Keys->Put("list", CopyMapKey("list"));
        records->Values->push_back(ObjectVal(record));
    }
    return records;
}

void StartRuntime() {
    Log::LogLevel = LOG_IMPORTANT + 1;
    GarbageCollector::Init();
    ScriptManager::Init();
}

// Collects range(0) unreachable records (four objects each) beside 10,000
// reachable ones.
void BM_CollectShortLivedObjects(benchmark::State& state) {
    StartRuntime();
    ScriptManager::Globals->Put("kept", ObjectVal(Records(10000)));
    int garbage = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Records(garbage);
        state.ResumeTiming();
        GarbageCollector::Collect();
    }
    state.SetItemsProcessed(state.iterations() * (garbage + 10000) * 4);
    ScriptManager::Dispose();
}
BENCHMARK(BM_CollectShortLivedObjects)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SerializerRoundTrip(benchmark::State& state) {
    StartRuntime();
    ObjArray* records = Records((int)state.range(0));
    ScriptManager::Globals->Put("records", ObjectVal(records));
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryStream* stream = MemoryStream::New((size_t)64 << 20);
        Serializer(stream).Store(ObjectVal(records));
        bytes = stream->Position();
        stream->Seek(0);
        VMValue back = Serializer(stream).Retrieve();
        benchmark::DoNotOptimize(back);
        stream->Close();
        state.PauseTiming();
        GarbageCollector::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes * 2);
    ScriptManager::Dispose();
}
BENCHMARK(BM_SerializerRoundTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
