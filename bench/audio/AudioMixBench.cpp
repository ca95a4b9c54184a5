// One run of AudioManager::AudioCallback over a 2048-frame device buffer
// with 1, 32 or 512 channels of a 44,100 Hz stereo sound playing: at normal
// speed (the direct path), panned, and at 1.5 times speed (frame by frame).
// Runs in a temporary folder on SDL's dummy driver with the device paused;
// after the table, prints each time as a share of the 46.4 ms that the
// buffer lasts.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/ISound.h"
#include "platform/PlatformFiles.h"

namespace {

const int SoundFrames = 44100 * 4;
ISound* Sound = nullptr;
std::vector<Uint8> Output;
std::map<std::string, double> Nanoseconds;

void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out += (char)(value >> (8 * i));
}

// A 16-bit stereo RIFF WAVE of a sawtooth.
void WriteSound(const char* path) {
    std::string data;
    for (int i = 0; i < SoundFrames; i++) {
        PutLE(data, (uint32_t)(int16_t)((i * 37) % 20000 - 10000), 2);
        PutLE(data, (uint32_t)(int16_t)((i * 53) % 20000 - 10000), 2);
    }
    std::string wav = "RIFF";
    PutLE(wav, (uint32_t)(36 + data.size()), 4);
    wav += "WAVEfmt ";
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, 2, 2);
    PutLE(wav, 44100, 4);
    PutLE(wav, 44100 * 4, 4);
    PutLE(wav, 4, 2);
    PutLE(wav, 16, 2);
    wav += "data";
    PutLE(wav, (uint32_t)data.size(), 4);
    wav += data;
    FILE* file = fopen(path, "wb");
    if (!file || fwrite(wav.data(), 1, wav.size(), file) != wav.size()) {
        fprintf(stderr, "cannot write %s\n", path);
        exit(1);
    }
    fclose(file);
}

void Setup() {
    char folder[64];
    if (!Platform::CreateTempDirectory("/tmp/quern-audio-bench-", folder, sizeof folder) ||
        !Platform::SetWorkingDirectory(folder) || !Platform::CreateDirectory("Resources")) {
        fprintf(stderr, "cannot make a working folder\n");
        exit(1);
    }
    WriteSound("Resources/saw.wav");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    ResourceManager::Init(nullptr);
    AudioManager::Init();
    if (!AudioManager::AudioEnabled) {
        fprintf(stderr, "no audio device\n");
        exit(1);
    }
    SDL_PauseAudioDevice(AudioManager::Device, 1);
    Sound = new ISound("saw.wav");
    Output.resize((size_t)AudioManager::DeviceFormat.samples * AudioManager::BytesPerSample);
}

void Mix(benchmark::State& state, float pan, float speed) {
    AudioManager::AudioStopAll();
    for (int i = 0; i < state.range(0); i++)
        AudioManager::PlaySound(Sound, true, 0, pan, speed, 0.1f, nullptr);
    for (auto _ : state) {
        AudioManager::AudioCallback(nullptr, Output.data(), (int)Output.size());
        benchmark::DoNotOptimize(Output.data());
    }
}

void BM_MixNormalSpeed(benchmark::State& state) {
    Mix(state, 0.0f, 1.0f);
}

void BM_MixPanned(benchmark::State& state) {
    Mix(state, 0.5f, 1.0f);
}

void BM_MixSpeed1_5(benchmark::State& state) {
    Mix(state, 0.0f, 1.5f);
}

BENCHMARK(BM_MixNormalSpeed)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(BM_MixPanned)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(BM_MixSpeed1_5)->Arg(1)->Arg(32)->Arg(512);

// Collects each benchmark's time per callback for the closing summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            Nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double bufferNanoseconds = 2048.0 / 44100.0 * 1e9;
    printf("\nShare of the buffer's real time spent mixing:\n");
    for (const auto& entry : Nanoseconds)
        printf("  %-28s %8.4f %%\n", entry.first.c_str(), 100.0 * entry.second / bufferNanoseconds);
    AudioManager::Dispose();
    return 0;
}
