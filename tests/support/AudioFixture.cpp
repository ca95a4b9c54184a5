/*
 * Sets up each audio test with fresh settings, full volumes, no low-pass filter and a Resources
 * folder for the resource layer, and TearDown takes them down again. Tests write sound files, then
 * open the mixer on a chosen SDL driver. They either call the mixer callback themselves through
 * Mix or let the disk driver run it. An open mixer and the sounds loaded through the fixture are
 * released in TearDown.
 */
#include "support/AudioFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "media/AudioManager.h"
#include "media/ISound.h"
#include "support/PythonTool.h"

void AudioFixture::SetUp() {
    LogFixture::SetUp();
    Application::Settings = INI::New("config.ini");
    AudioManager::MasterVolume = AudioManager::MusicVolume = AudioManager::SoundVolume = 1.0f;
    AudioManager::LowPassFilter = 0.0f;
    std::filesystem::create_directory("Resources");
    // Output printed while the resource layer starts goes to the fixture's capture.
    CaptureOutput();
    ResourceManager::Init(nullptr);
    CapturedOutput();
}

void AudioFixture::TearDown() {
    // The mixer is cleared and closed before the sounds are deleted, so its callback is no longer
    // running over them.
    if (mixerOpen) {
        AudioManager::ClearMusic();
        AudioManager::ClearSounds();
        AudioManager::Dispose();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (ISound* sound : sounds) {
        sound->Dispose();
        delete sound;
    }
    ResourceManager::Dispose();
    Application::Settings->Dispose();
    Application::Settings = nullptr;
    LogFixture::TearDown();
}

bool AudioFixture::Run(const std::string& command) {
    int status = system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

void AudioFixture::WriteWave(const std::string& name, int frames, const std::string& frameExpression, int channels,
                             int rate) {
    // The script binds n before it evaluates the frame expression, so the expression can use it;
    // each frame tuple is packed as little-endian signed 16-bit samples, so (100, -100) becomes
    // four bytes.
    RunPython("import struct, wave\n"
              "n = " + std::to_string(frames) + "\n"
              "frames = " + frameExpression + "\n"
              "w = wave.open('" + dir.File(ResourcePath(name)) + "', 'wb')\n"
              "w.setnchannels(" + std::to_string(channels) + ")\n"
              "w.setsampwidth(2)\n"
              "w.setframerate(" + std::to_string(rate) + ")\n"
              "w.writeframes(b''.join(struct.pack('<%dh' % len(f), *f) for f in frames))\n"
              "w.close()\n");
}

void AudioFixture::WriteResource(const std::string& name, const std::string& bytes) {
    WriteWholeFile(ResourcePath(name), bytes);
}

void AudioFixture::StartMixer() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    CaptureOutput();
    AudioManager::Init();
    CapturedOutput();
    mixerOpen = true;
    ASSERT_TRUE(AudioManager::AudioEnabled);
}

void AudioFixture::OpenMixer() {
    // The mixer tests need a device that always opens, also when run outside
    // ./test.sh; a test that chose another driver keeps it.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StartMixer();
    // A failed ASSERT returns only from StartMixer itself, so the failure is checked here before
    // the device is touched.
    if (HasFatalFailure())
        return;
    SDL_PauseAudioDevice(AudioManager::Device, 1);
    // Waits out a callback that may have started before the pause.
    SDL_LockAudioDevice(AudioManager::Device);
    SDL_UnlockAudioDevice(AudioManager::Device);
    // The test fails early here if the driver gave anything other than 16-bit little-endian stereo
    // at 44100 Hz with 2048-frame buffers.
    ASSERT_EQ(AudioManager::DeviceFormat.format, AUDIO_S16LSB);
    ASSERT_EQ(AudioManager::DeviceFormat.channels, 2);
    ASSERT_EQ(AudioManager::DeviceFormat.freq, 44100);
    ASSERT_EQ(AudioManager::DeviceFormat.samples, 2048);
}

void AudioFixture::OpenRecordingMixer() {
    // This overwrites any driver a test set, unlike OpenMixer; a delay of 0 lets the disk driver
    // run the callback with no wait between buffers.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", Recording().c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    StartMixer();
}

bool AudioFixture::WaitFor(const std::function<bool()>& done) {
    // Polls once a millisecond, at most 10000 times, so the wait is about ten seconds plus the
    // time done() itself takes.
    for (int i = 0; i < 10000; i++) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string AudioFixture::CloseRecordingMixer() {
    AudioManager::ClearMusic();
    AudioManager::ClearSounds();
    AudioManager::Dispose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared so that TearDown does not dispose the mixer a second time.
    mixerOpen = false;
    return ReadWholeFile(Recording());
}

std::vector<int16_t> AudioFixture::Mix(int callbacks) {
    // A callback fills samples times BytesPerSample bytes, and the vector holds 16-bit elements,
    // so byte counts are halved; if BytesPerSample were 4, each call would write 8192 bytes into
    // 4096 elements.
    int length = AudioManager::DeviceFormat.samples * AudioManager::BytesPerSample;
    std::vector<int16_t> out((size_t)callbacks * length / 2);
    for (int i = 0; i < callbacks; i++)
        AudioManager::AudioCallback(nullptr, (Uint8*)(out.data() + (size_t)i * length / 2), length);
    return out;
}

ISound* AudioFixture::LoadSound(const std::string& name, bool streamFromFile) {
    ISound* sound = new ISound(name.c_str(), streamFromFile);
    // Kept so that TearDown disposes and deletes it; callers must not delete it themselves.
    sounds.push_back(sound);
    return sound;
}
