// HashMap Get and Put against std::unordered_map<uint32_t, T> on the same
// keys: Murmur hashes of identifier-like names, as script tables hold them.
// After the usual table, prints HashMap time / std time for each pair.
// Put builds a fresh map per iteration, so the page faults of the freshly
// allocated slot array count; where faults are costly (some sandboxes), set
// GLIBC_TUNABLES to glibc.malloc.mmap_threshold=67108864 and
// glibc.malloc.trim_threshold=268435456 (joined by ":") to see the table's
// own cost.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"

namespace {

// The shape of a script value: a type word and a pointer-sized payload.
struct Value {
    // Every stored value has Type 1; a miss in StdGet returns a zeroed Value, whose Type reads 0.
    uint32_t Type;
    union {
        // The 32-bit Integer shares the union with the pointer-sized Object, so writing it sets
        // only part of the payload.
        int32_t Integer;
        void* Object;
    };
};

// Builds the names prefix0, prefix1 and so on up to count - 1, and keeps the 32-bit Murmur hash of
// each name as the key.
std::vector<uint32_t> MakeKeys(size_t count, const char* prefix) {
    std::vector<uint32_t> keys;
    char name[64];
    for (size_t i = 0; i < count; i++) {
        // The 64-byte buffer easily holds the longest name used here, "other65535".
        snprintf(name, sizeof name, "%s%zu", prefix, i);
        keys.push_back(Murmur::EncryptString(name));
    }
    return keys;
}

Value MakeValue(size_t i) {
    // Zeroing the whole struct first leaves the payload bytes that Integer does not cover at zero,
    // so copies carry no indeterminate bytes.
    Value value = {};
    value.Type = 1;
    value.Integer = (int32_t)i;
    return value;
}

// ---- HashMap --------------------------------------------------------------------

void BM_HashMap_Put(benchmark::State& state) {
    // The keys are hashed before the timed loop, so only insertion is measured.
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    for (auto _ : state) {
        // The map is built and destroyed in every iteration, so each timing includes growth from
        // empty to range(0) entries.
        HashMap<Value> map;
        for (size_t i = 0; i < keys.size(); i++)
            map.Put(keys[i], MakeValue(i));
        // Passing the map's storage to DoNotOptimize keeps the compiler from discarding the
        // insertions.
        benchmark::DoNotOptimize(map.Data);
    }
    // Counting one item per key gives a per-key rate that can be compared across sizes; for
    // example, 256 keys over 1,000 iterations make 256,000 items.
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_HashMap_GetHit(benchmark::State& state) {
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    HashMap<Value> map;
    for (size_t i = 0; i < keys.size(); i++)
        map.Put(keys[i], MakeValue(i));
    // Each iteration looks up every key once, in the order the keys were inserted.
    for (auto _ : state)
        for (uint32_t key : keys)
            benchmark::DoNotOptimize(map.Get(key));
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_HashMap_GetMiss(benchmark::State& state) {
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    // The "other" prefix gives names that are never inserted, so these lookups probe for absent
    // keys.
    std::vector<uint32_t> absent = MakeKeys((size_t)state.range(0), "other");
    HashMap<Value> map;
    for (size_t i = 0; i < keys.size(); i++)
        map.Put(keys[i], MakeValue(i));
    for (auto _ : state)
        for (uint32_t key : absent)
            benchmark::DoNotOptimize(map.Get(key));
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

// ---- std::unordered_map -----------------------------------------------------------

void BM_StdMap_Put(benchmark::State& state) {
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    for (auto _ : state) {
        // No reserve is made, which matches HashMap's growth from empty.
        std::unordered_map<uint32_t, Value> map;
        for (size_t i = 0; i < keys.size(); i++)
            map[keys[i]] = MakeValue(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

// Both paths return a Value by copy (a zeroed one on a miss), so DoNotOptimize has a result to
// hold on hits and misses alike.
Value StdGet(const std::unordered_map<uint32_t, Value>& map, uint32_t key) {
    auto found = map.find(key);
    return found != map.end() ? found->second : Value{};
}

void BM_StdMap_GetHit(benchmark::State& state) {
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    std::unordered_map<uint32_t, Value> map;
    for (size_t i = 0; i < keys.size(); i++)
        map[keys[i]] = MakeValue(i);
    for (auto _ : state)
        for (uint32_t key : keys)
            benchmark::DoNotOptimize(StdGet(map, key));
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_StdMap_GetMiss(benchmark::State& state) {
    std::vector<uint32_t> keys = MakeKeys((size_t)state.range(0), "name");
    std::vector<uint32_t> absent = MakeKeys((size_t)state.range(0), "other");
    std::unordered_map<uint32_t, Value> map;
    for (size_t i = 0; i < keys.size(); i++)
        map[keys[i]] = MakeValue(i);
    for (auto _ : state)
        for (uint32_t key : absent)
            benchmark::DoNotOptimize(StdGet(map, key));
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

// Sizes rise from 16 to 65,536 by a factor of 16 at each step.
const int64_t Sizes[] = {16, 256, 4096, 65536};

// Each size is registered as a pair whose names differ only in the prefix; with the argument
// appended, "HashMap/Put/256" pairs with "StdMap/Put/256" in PrintRatios.
void Register() {
    for (int64_t size : Sizes) {
        benchmark::RegisterBenchmark("HashMap/Put", BM_HashMap_Put)->Arg(size);
        benchmark::RegisterBenchmark("StdMap/Put", BM_StdMap_Put)->Arg(size);
        benchmark::RegisterBenchmark("HashMap/GetHit", BM_HashMap_GetHit)->Arg(size);
        benchmark::RegisterBenchmark("StdMap/GetHit", BM_StdMap_GetHit)->Arg(size);
        benchmark::RegisterBenchmark("HashMap/GetMiss", BM_HashMap_GetMiss)->Arg(size);
        benchmark::RegisterBenchmark("StdMap/GetMiss", BM_StdMap_GetMiss)->Arg(size);
    }
}

// ---- ratio report -------------------------------------------------------------------

// Prints the usual table and remembers each run's CPU time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Kept in a std::map, so the ratios print in lexical order of the benchmark name.
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void PrintRatios() const {
        printf("\nHashMap time / std::unordered_map time (below 1 means HashMap is faster)\n");
        for (const auto& entry : Times) {
            // The count 8 is the length of "HashMap/"; every other entry is skipped.
            if (entry.first.compare(0, 8, "HashMap/") != 0)
                continue;
            std::string other = "StdMap/" + entry.first.substr(8);
            auto found = Times.find(other);
            // A HashMap entry with no StdMap counterpart, or with a zero counterpart time, prints
            // nothing, which also avoids dividing by zero.
            if (found != Times.end() && found->second > 0)
                printf("  %-16s %6.2f\n", entry.first.substr(8).c_str(), entry.second / found->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it recognises, so any argument still left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Registration has to happen before RunSpecifiedBenchmarks for these benchmarks to run.
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // This runs last because Times is filled only as ReportRuns is called during the runs.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
