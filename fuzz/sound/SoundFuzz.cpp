// libFuzzer target for the sound readers: the first byte picks RIFF WAVE or
// Ogg Vorbis, the rest is the file. Any file must be loaded or refused
// without touching memory outside it, and a loaded one must play on a
// channel and on the music stack through the mixer's callback.
#include "Prelude.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/io/ResourceManager.h"
#include "media/AudioManager.h"
#include "media/ISound.h"
#include "platform/PlatformFiles.h"

namespace {

std::vector<Uint8> Output;

// A working folder with Resources/ and a mixer on the dummy driver, paused
// so that only this target runs the callback.
void Setup() {
    char folder[64];
    if (!Platform::CreateTempDirectory("/tmp/quern-sound-fuzz-", folder, sizeof folder) ||
        !Platform::SetWorkingDirectory(folder) || !Platform::CreateDirectory("Resources"))
        abort();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    ResourceManager::Init(nullptr);
    AudioManager::Init();
    if (AudioManager::AudioEnabled)
        SDL_PauseAudioDevice(AudioManager::Device, 1);
    Output.resize((size_t)AudioManager::DeviceFormat.samples * AudioManager::BytesPerSample);
}

void Play(ISound* sound) {
    AudioManager::PlaySound(sound, true, 7, 0.5f, 1.5f, 1.0f, nullptr);
    AudioManager::PlaySound(sound);
    AudioManager::PushMusicAt(sound, 0.01, true, 3, -0.5f, 0.75f, 1.0f, 0.0);
    for (int i = 0; i < 4; i++)
        AudioManager::AudioCallback(nullptr, Output.data(), (int)Output.size());
    AudioManager::RemoveMusic(sound);
    AudioManager::AudioRemove(sound);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const char* name = data[0] & 1 ? "Resources/fuzz.ogg" : "Resources/fuzz.wav";
    FILE* file = fopen(name, "wb");
    if (!file)
        abort();
    fwrite(data + 1, 1, size - 1, file);
    fclose(file);

    ISound* sound = new ISound(name + 10, (data[0] & 2) == 0);
    if (!sound->LoadFailed)
        Play(sound);
    sound->Dispose();
    delete sound;
    return 0;
}
