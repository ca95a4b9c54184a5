// ResourceManager::LoadResource of a stored data-pack entry, and of a loose
// file under Resources/, against reading the same bytes from a plain file
// with fopen/fread into a new block. Runs in a temporary folder holding
// Data.quern, Resources/ and the plain files; after the usual table, prints
// each resource-layer time / plain-file time.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/hash/CRC32.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "platform/PlatformFiles.h"

namespace {

// Each size in bytes (4 KiB, 256 KiB and 4 MiB) becomes a pack entry, a loose file and a plain
// file, and the argument of all three benchmarks, which append it to their names as "/4096" and so
// on.
const int64_t Sizes[] = {4 << 10, 256 << 10, 4 << 20};

std::string KeyOf(int64_t size) {
    return "Data/Entry" + std::to_string(size) + ".bin";
}

std::string LooseKeyOf(int64_t size) {
    return "Loose/Entry" + std::to_string(size) + ".bin";
}

// The bytes are a linear congruential sequence seeded by the size, taking bits 16 to 23 of each
// step, so every copy of one size holds identical bytes.
std::string Bytes(int64_t size) {
    std::string data((size_t)size, '\0');
    unsigned seed = (unsigned)size;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = (char)(seed >> 16);
    }
    return data;
}

// Appends the low byte first: the value 0x0102 written as 2 bytes gives 0x02, then 0x01.
void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out += (char)(value >> (8 * i));
}

void WriteFile(const std::string& path, const std::string& data) {
    FILE* file = fopen(path.c_str(), "wb");
    // The benchmarks cannot run without their files, so any failure to open or write the whole
    // file ends the process.
    if (!file || fwrite(data.data(), 1, data.size(), file) != data.size()) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(file);
}

// Data.quern with one stored entry per size, the same bytes as loose files
// under Resources/Loose (which the pack lacks), and as plain files.
void MakeGameFolder() {
    std::string table, blobs;
    // The blobs follow a 10-byte header (8 bytes of magic and a 2-byte count) and one 32-byte
    // record per size (4 + 8 + 8 + 4 + 8 bytes); with three sizes the first blob starts at byte
    // 106.
    uint64_t offset = 10 + 32 * (sizeof Sizes / sizeof Sizes[0]);
    Platform::CreateDirectory("Resources");
    Platform::CreateDirectory("Resources/Loose");
    for (int64_t size : Sizes) {
        std::string key = KeyOf(size), data = Bytes(size);
        PutLE(table, CRC32::EncryptString(key.c_str()), 4);
        // Earlier blobs come first, so the 256 KiB entry starts at 106 + 4096 = 4202.
        PutLE(table, offset + blobs.size(), 8);
        PutLE(table, (uint64_t)size, 8);
        PutLE(table, 0, 4);
        PutLE(table, (uint64_t)size, 8);
        blobs += data;
        WriteFile("Resources/" + LooseKeyOf(size), data);
        WriteFile("plain" + std::to_string(size) + ".bin", data);
    }
    // The length is given explicitly because building a std::string from the literal alone would
    // stop at its first NUL and drop the padding.
    std::string header("QUERN\0\0\0", 8);
    PutLE(header, sizeof Sizes / sizeof Sizes[0], 2);
    WriteFile("Data.quern", header + table + blobs);
}

void BM_Pack_LoadResource(benchmark::State& state) {
    std::string key = KeyOf(state.range(0));
    for (auto _ : state) {
        unsigned char* data;
        unsigned size;
        if (!ResourceManager::LoadResource(key.c_str(), &data, &size))
            state.SkipWithError("entry missing");
        benchmark::DoNotOptimize(data);
        Memory::Free(data);
    }
    // Throughput is credited from the argument, not from the size the load returned.
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// A loose file under Resources/ that the open pack lacks: the lookup misses
// the registry and reads the folder.
void BM_Loose_LoadResource(benchmark::State& state) {
    std::string key = LooseKeyOf(state.range(0));
    for (auto _ : state) {
        unsigned char* data;
        unsigned size;
        if (!ResourceManager::LoadResource(key.c_str(), &data, &size))
            state.SkipWithError("file missing");
        benchmark::DoNotOptimize(data);
        Memory::Free(data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_Plain_Read(benchmark::State& state) {
    std::string path = "plain" + std::to_string(state.range(0)) + ".bin";
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        fseek(file, 0, SEEK_END);
        long size = ftell(file);
        fseek(file, 0, SEEK_SET);
        // One extra byte holds a terminating zero after the file's bytes.
        unsigned char* data = (unsigned char*)malloc((size_t)size + 1);
        if (fread(data, 1, (size_t)size, file) != (size_t)size)
            state.SkipWithError("short read");
        data[size] = 0;
        fclose(file);
        benchmark::DoNotOptimize(data);
        free(data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// Passes every report through to the console unchanged and also keeps the adjusted real time of
// each successful iteration run, keyed by its full name such as "Plain/Read/4096".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void PrintRatios() const {
        printf("\nTime / plain-file time (below 1 means the resource layer is faster)\n");
        for (int64_t size : Sizes) {
            std::string arg = "/" + std::to_string(size);
            auto plain = Times.find("Plain/Read" + arg);
            // A size is left out when its plain-file time is missing, for example when a filter
            // skipped it, or is not positive, which also avoids dividing by zero.
            if (plain == Times.end() || plain->second <= 0)
                continue;
            for (const char* name : {"Pack/LoadResource", "Loose/LoadResource"}) {
                auto found = Times.find(name + arg);
                if (found != Times.end())
                    printf("  %-20s %8lld bytes %6.2f\n", name, (long long)size, found->second / plain->second);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    char folder[64];
    // The game folder is written with relative paths, so the working folder must be the new
    // temporary folder before anything is created.
    if (!Platform::CreateTempDirectory("/tmp/quern-resource-bench-", folder, sizeof folder) ||
        !Platform::SetWorkingDirectory(folder))
        return 1;
    MakeGameFolder();
    // The resource manager starts only after Data.quern and Resources/ exist in the working
    // folder.
    ResourceManager::Init(nullptr);

    // Registration happens after benchmark::Initialize, so --benchmark_filter still applies to
    // these names.
    for (int64_t size : Sizes) {
        benchmark::RegisterBenchmark("Pack/LoadResource", BM_Pack_LoadResource)->Arg(size);
        benchmark::RegisterBenchmark("Loose/LoadResource", BM_Loose_LoadResource)->Arg(size);
        benchmark::RegisterBenchmark("Plain/Read", BM_Plain_Read)->Arg(size);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();

    ResourceManager::Dispose();
    // The exit status reports whether the temporary folder could be removed.
    std::string cleanup = std::string("rm -rf ") + folder;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
