// The music stack: only the top entry is heard, covered entries wait where
// they were and fade back in when asked.
#include <gtest/gtest.h>

#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/SoundFormat.h"
#include "support/AudioFixture.h"

namespace {

// One mixer callback covers this many frames. CallbackSeconds is the same span at 44100 Hz, about
// 0.0464 s, and Level matches the right channel that Track writes.
const int Frames = 2048;
const double CallbackSeconds = 2048.0 / 44100.0;
const int Level = 16000;

// Volume runs from 0 to 128 and the division truncates, so Scaled(16000, 64) is 8000.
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

    // The last argument, 2.0 here, is the span over which the checks below expect A to fade back
    // in once B ends.
    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 2.0);
    EXPECT_EQ(AudioManager::MusicStack.size(), 2u);
    // B ends at output frame 1000 and A goes on in the same buffer, its fade
    // counting the time it is heard.
    std::vector<int16_t> out = Mix();
    ASSERT_EQ(AudioManager::MusicStack.size(), 1u);
    EXPECT_EQ(out[2 * 999], Left(999));
    // A is heard for the 1048 frames left in this buffer, about 0.0238 s, which gives volume
    // (int)(128 * 0.0238 / 2.0) = 1.
    double faded = (Frames - 1000) / 44100.0;
    EXPECT_EQ(out[2 * 1000 + 1], Scaled(Level, (int)(128 * faded / 2.0)));
    // A resumes at its own frame 2048, where the first callback left it, not at output frame 1000.
    EXPECT_EQ(out[2 * 1000], Scaled(Left(Frames), (int)(128 * faded / 2.0)));

    // A's position at the start of the next callback is 2048 + 1048 = 3096 frames.
    int frame = Frames + (Frames - 1000);
    // After 42 more callbacks faded is 87064 / 44100, about 1.974 s, still under 2.0. One more
    // callback reaches about 2.021 s and ends the fade.
    for (int k = 1; k <= 42; k++, frame += Frames) {
        out = Mix();
        faded += CallbackSeconds;
        int volume = (int)(128 * faded / 2.0);
        ASSERT_EQ(out[1], Scaled(Level, volume)) << "callback " << k;
        ASSERT_EQ(out[0], Scaled(Left(frame), volume)) << "callback " << k;
    }
    // Past the fade's length the track plays at full volume.
    out = Mix();
    EXPECT_EQ(out[1], Level);
    EXPECT_EQ(out[0], Left(frame));
    EXPECT_EQ(AudioManager::MusicStack.front()->FadeState, FADE_NONE);
}

TEST_F(MusicStackTest, StartTimesRoundUpToAFrame) {
    OpenMixer();
    ISound* a = Track("a.wav", 70000);
    // 1.5 s at 44100 Hz is exactly frame 66150. The fourth argument is kept as the player's
    // LoopIndex.
    AudioManager::PushMusicAt(a, 1.5, true, 123, 0.0f, 1.0f, 1.0f, 0.0);
    AudioChannel* top = AudioManager::MusicStack.front();
    EXPECT_EQ(top->Player->SoundData->TellSample(), 66150u);
    EXPECT_EQ(top->Player->LoopIndex, 123);
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(a), 1.5);
    std::vector<int16_t> out = Mix();
    // The first mixed frame is the start frame, whose left sample is 66150 % 30000 = 6150.
    EXPECT_EQ(out[0], Left(66150));

    // 0.00001 s is 0.441 of a frame, which rounds up to frame 1 rather than down to 0.
    AudioManager::PushMusicAt(a, 0.00001, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_EQ(AudioManager::MusicStack.front()->Player->SoundData->TellSample(), 1u);
}

TEST_F(MusicStackTest, FadingOutEndsTheTrackAfterItsLength) {
    OpenMixer();
    ISound* a = Track("a.wav", Frames);
    // A lasts one callback yet is heard for 21, so the true third argument keeps it playing while
    // the fade runs.
    AudioManager::PushMusic(a, true, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::FadeOutMusic(1.0);
    for (int k = 1; k <= 21; k++) {
        std::vector<int16_t> out = Mix();
        // Volume falls by CallbackSeconds each callback. At k = 21 it is (int)(128 * 0.0248) = 3,
        // and by callback 22 the fade has passed 1.0 s.
        ASSERT_EQ(out[1], Scaled(Level, (int)(128 * (1.0 - k * CallbackSeconds)))) << "callback " << k;
    }
    EXPECT_TRUE(AudioManager::IsPlayingMusic());
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[1], 0);
    EXPECT_FALSE(AudioManager::IsPlayingMusic());

    // A fade-out that ends over a covered track gives it the whole buffer.
    ISound* b = Track("b.wav", 4 * Frames);
    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(a, true, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::FadeOutMusic(0.01);
    out = Mix();
    ASSERT_EQ(AudioManager::MusicStack.size(), 1u);
    EXPECT_EQ(out[1], Level);
    // B starts at the buffer's first frame, so output frame 10 already holds B's frame 10.
    EXPECT_EQ(out[2 * 10], Left(10));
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
    // All three entries of A go, including the two covered ones, and B is left as the only entry.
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
    // With nothing on the stack, these calls must leave it empty.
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
    // A music volume of 0.5 scales output by 64 of 128, so the right channel reads 16000 * 64 /
    // 128 = 8000.
    AudioManager::MusicVolume = 0.5f;
    AudioManager::PushMusic(a, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(b, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[1], Scaled(Level, 64));

    // Paused is set between Lock and Unlock, the same guard placed around the stack in the
    // recording test.
    AudioManager::Lock();
    AudioManager::MusicStack.front()->Paused = true;
    AudioManager::Unlock();
    out = Mix();
    // Every sample is zero: with the top paused, A below it is not heard either.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), (long)out.size());

    AudioManager::Lock();
    AudioManager::MusicStack.front()->Paused = false;
    AudioManager::Unlock();
    out = Mix();
    // B continues from frame 2048, where it stopped, at half volume: 2048 * 64 / 128 = 1024.
    EXPECT_EQ(out[0], Scaled(Left(Frames), 64));
}

// The covered track goes on in the buffer where the top one ended: the
// recording holds sox's decode of the top track and then of the one below,
// with nothing between them.
TEST_F(MusicStackTest, AnEndingTrackHandsOverWithoutAGap) {
    // 1323 and 4410 frames: the handover falls inside a buffer.
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 2 -b 16 Resources/top.wav synth 0.03 sine 440 sine 550 vol 0.5"));
    // The -D option turns off sox's dither for each generated file.
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 2 -b 16 Resources/below.wav synth 0.1 square 220 sine 330 vol 0.3"));
    // Joins both files into one headerless stream, the exact bytes expected if the handover leaves
    // no gap.
    ASSERT_TRUE(Run("sox Resources/top.wav Resources/below.wav -t raw expected.raw"));
    std::string expected = ReadWholeFile(dir.File("expected.raw"));
    ASSERT_EQ(expected.size(), (size_t)(1323 + 4410) * 4);
    ISound* top = LoadSound("top.wav");
    ISound* below = LoadSound("below.wav");

    OpenRecordingMixer();
    // Both pushes are made under the lock, so the mixer finds top already above below when it next
    // runs.
    AudioManager::Lock();
    AudioManager::PushMusic(below, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::PushMusic(top, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    AudioManager::Unlock();
    EXPECT_TRUE(WaitFor([] { return !AudioManager::IsPlayingMusic(); }));
    std::string recorded = CloseRecordingMixer();
    // The expected bytes are searched for anywhere in the recording, which may hold frames before
    // and after them.
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded.size() << " bytes recorded";
}

}  // namespace
