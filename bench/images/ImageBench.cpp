// GIF decoding and encoding of a 512 x 512 image, in pixels per second:
// "Smooth" has long runs (long LZW strings), "Noise" random indices (short
// strings and a table that fills and clears constantly). The file is written
// once into /tmp by the engine's own encoder.
// The encoder's trie gives every node 256 child links, so each rebuild after
// a clear code allocates and frees megabytes; where page faults are costly
// (some sandboxes), set GLIBC_TUNABLES to glibc.malloc.mmap_threshold=67108864
// and glibc.malloc.trim_threshold=268435456 (joined by ":") to see the
// encoder's own cost.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "media/GIF.h"
#include "platform/PlatformFiles.h"

namespace {

const uint32_t SIZE = 512;

std::vector<uint32_t> MakePixels(bool noise) {
    std::vector<uint32_t> pixels(SIZE * SIZE);
    std::mt19937 random(1);
    for (uint32_t i = 0; i < pixels.size(); i++)
        pixels[i] = noise ? random() & 0xFF : ((i % SIZE) / 16 + (i / SIZE) / 32) & 0xFF;
    return pixels;
}

struct TempGif {
    std::string Folder;
    std::string Path;
    std::vector<uint32_t> Pixels;
    GIF Image;

    explicit TempGif(bool noise) : Pixels(MakePixels(noise)) {
        char folder[64];
        if (Platform::CreateTempDirectory("/tmp/quern-bench-", folder, sizeof folder))
            Folder = folder;
        Path = Folder + "/image.gif";
        Image.Width = Image.Height = SIZE;
        Image.Data = Pixels.data();
        Image.Colors = (uint32_t*)Memory::Calloc(256, 4);
        Image.NumPaletteColors = 256;
        Image.Save(Path.c_str());
    }
    ~TempGif() {
        Image.Data = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

void Decode(benchmark::State& state, bool noise) {
    TempGif file(noise);
    std::string name = "file://" + file.Path;
    for (auto _ : state) {
        GIF* gif = GIF::Load(name.c_str(), PixelLayout{SDL_PIXELFORMAT_ARGB8888, false});
        benchmark::DoNotOptimize(gif->Data);
        Memory::Free(gif->Data);
        delete gif;
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void Encode(benchmark::State& state, bool noise) {
    TempGif file(noise);
    for (auto _ : state)
        file.Image.Save(file.Path.c_str());
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

BENCHMARK_CAPTURE(Decode, Smooth, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Noise, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Smooth, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Noise, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
