// The music stack: only the top entry is heard, covered entries wait where
// they were and fade back in when asked.
#include <gtest/gtest.h>

#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/SoundFormat.h"
#include "support/AudioFixture.h"

namespace {

const int Frames = 2048;
const double CallbackSeconds = 2048.0 / 44100.0;
const int Level = 16000;

int Scaled(int sample, int volume) {
    return sample * volume / 128;
}

class MusicStackTest : public AudioFixture {
protected:
    // The left side counts frames (modulo 30000), the right side holds a
    // steady level, so each callback shows both position and volume.
    ISound* Track(const char* name, int frames) {
        WriteWave(name, frames, "[(i % 30000, 16000) for i in range(n)]");
        return LoadSound(name);
    }
    static int Left(int frame) { return frame % 30000; }
};

TEST_F(MusicStackTest, ACoveredTrackResumesWhereItWasAndFadesIn) {
    OpenMixer();
    ISound* a = Track("a.wav", 50 * Frames);
    ISound* b = Track("b.wav", 1000);
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    Mix();
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(a), Frames / 44100.0);

    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 2.0);
    EXPECT_EQ(AudioManager::MusicStack.size(), 2u);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[2 * 999], Left(999));
    EXPECT_EQ(out[2 * 1000], 0);
    Mix();  // B's end is found and B is taken off
    ASSERT_EQ(AudioManager::MusicStack.size(), 1u);

    for (int k = 1; k <= 43; k++) {
        out = Mix();
        int volume = (int)(128 * (k * CallbackSeconds) / 2.0);
        int frame = Frames * k;
        ASSERT_EQ(out[1], Scaled(Level, volume)) << "callback " << k;
        ASSERT_EQ(out[0], Scaled(Left(frame), volume)) << "callback " << k;
    }
    // Past the fade's length the track plays at full volume.
    out = Mix();
    EXPECT_EQ(out[1], Level);
    EXPECT_EQ(out[0], Left(44 * Frames));
    EXPECT_EQ(AudioManager::MusicStack.front()->FadeState, FADE_NONE);
}

TEST_F(MusicStackTest, StartTimesRoundUpToAFrame) {
    OpenMixer();
    ISound* a = Track("a.wav", 70000);
    AudioManager::PushMusicAt(a, 1.5, true, 123, 0.0f, 1.0f, 1.0f, 0.0);
    AudioChannel* top = AudioManager::MusicStack.front();
    EXPECT_EQ(top->Player->SoundData->TellSample(), 66150u);
    EXPECT_EQ(top->Player->LoopIndex, 123);
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(a), 1.5);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[0], Left(66150));

    AudioManager::PushMusicAt(a, 0.00001, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_EQ(AudioManager::MusicStack.front()->Player->SoundData->TellSample(), 1u);
}

TEST_F(MusicStackTest, FadingOutEndsTheTrackAfterItsLength) {
    OpenMixer();
    ISound* a = Track("a.wav", Frames);
    AudioManager::PushMusic(a, true, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::FadeOutMusic(1.0);
    for (int k = 1; k <= 21; k++) {
        std::vector<int16_t> out = Mix();
        ASSERT_EQ(out[1], Scaled(Level, (int)(128 * (1.0 - k * CallbackSeconds)))) << "callback " << k;
    }
    EXPECT_TRUE(AudioManager::IsPlayingMusic());
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[1], 0);
    EXPECT_FALSE(AudioManager::IsPlayingMusic());
}

TEST_F(MusicStackTest, RemovingATrackTakesEveryEntryOfIt) {
    OpenMixer();
    ISound* a = Track("a.wav", Frames);
    ISound* b = Track("b.wav", Frames);
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_TRUE(AudioManager::IsPlayingMusic(a));
    AudioManager::RemoveMusic(a);
    ASSERT_EQ(AudioManager::MusicStack.size(), 1u);
    EXPECT_EQ(AudioManager::MusicStack.front()->Sound, b);
    EXPECT_FALSE(AudioManager::IsPlayingMusic(a));
    AudioManager::ClearMusic();
    EXPECT_FALSE(AudioManager::IsPlayingMusic());
}

TEST_F(MusicStackTest, AnEmptyStackOrAFailedSoundChangesNothing) {
    OpenMixer();
    ISound* a = Track("a.wav", Frames);
    CaptureOutput();
    ISound* broken = LoadSound("broken.ogg");
    CapturedOutput();
    AudioManager::AlterMusic(1.0f, 2.0f, 0.5f);
    AudioManager::FadeOutMusic(1.0);
    AudioManager::PushMusic(broken, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_FALSE(AudioManager::IsPlayingMusic());
    EXPECT_EQ(AudioManager::GetMusicPosition(a), 0.0);

    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::AlterMusic(-2.0f, -1.0f, 3.0f);
    AudioChannel* top = AudioManager::MusicStack.front();
    EXPECT_EQ(top->Pan, -1.0f);
    EXPECT_EQ(top->Speed, 0u);
    EXPECT_EQ(top->Volume, 1.0f);
    EXPECT_EQ(AudioManager::GetMusicPosition(broken), 0.0);
}

TEST_F(MusicStackTest, PausingTheTopSilencesAllMusic) {
    OpenMixer();
    ISound* a = Track("a.wav", 4 * Frames);
    ISound* b = Track("b.wav", 4 * Frames);
    AudioManager::MusicVolume = 0.5f;
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[1], Scaled(Level, 64));

    AudioManager::Lock();
    AudioManager::MusicStack.front()->Paused = true;
    AudioManager::Unlock();
    out = Mix();
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), (long)out.size());

    AudioManager::Lock();
    AudioManager::MusicStack.front()->Paused = false;
    AudioManager::Unlock();
    out = Mix();
    EXPECT_EQ(out[0], Scaled(Left(Frames), 64));
}

}  // namespace
