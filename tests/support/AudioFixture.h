// A per-test game folder for audio tests: sound files made by real tools
// (sox, oggenc, Python's wave module) under Resources/, the resource layer
// over them, and the mixer opened on SDL's dummy driver with its device
// paused, so that tests run the callback themselves on buffers of their own.
#ifndef QUERN_TESTS_AUDIO_FIXTURE_H
#define QUERN_TESTS_AUDIO_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/LogFixture.h"

class ISound;

class AudioFixture : public LogFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a shell command in the test folder; fails the test when it fails.
    bool Run(const std::string& command);
    // Writes Resources/<name> as a 16-bit PCM WAV with Python's wave module;
    // frames is a Python expression for the list of (left, right) or
    // (sample,) tuples, with n the frame count.
    void WriteWave(const std::string& name, int frames, const std::string& frameExpression, int channels = 2,
                   int rate = 44100);
    // Writes Resources/<name> with raw bytes.
    void WriteResource(const std::string& name, const std::string& bytes);
    std::string ResourcePath(const std::string& name) const { return "Resources/" + name; }

    // AudioManager::Init on the dummy driver with the device paused.
    void OpenMixer();
    // AudioManager::Init on SDL's disk driver, which runs the callback on its
    // own thread as fast as it can and writes every buffer to Recording().
    void OpenRecordingMixer();
    std::string Recording() const { return dir.File("recording.raw"); }
    // Waits until done() holds; false after ten seconds.
    bool WaitFor(const std::function<bool()>& done);
    // Closes the mixer; the bytes it recorded.
    std::string CloseRecordingMixer();
    // Runs the callback count times; the interleaved 16-bit output.
    std::vector<int16_t> Mix(int callbacks = 1);
    // Loads a sound; the fixture deletes it at the end of the test.
    ISound* LoadSound(const std::string& name, bool streamFromFile = true);

private:
    // AudioManager::Init on the driver SDL_AUDIODRIVER names.
    void StartMixer();

    std::vector<ISound*> sounds;
    bool mixerOpen = false;
};

#endif
