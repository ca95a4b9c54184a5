// The mixer: the tests run the device callback themselves on the dummy
// driver's paused device and compare every output sample with what SDL's
// mixing of the expected frames gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/math/Math.h"
#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/SoundFormat.h"
#include "support/AudioFixture.h"

namespace {

const int Frames = 2048;

// SDL's scaling of a 16-bit sample by a mixing volume.
int Scaled(int sample, int volume) {
    return sample * volume / 128;
}

// The stretch of a recording of 16-bit stereo frames between its first
// and its last frame that is not near silence.
class SoundSpan {
public:
    explicit SoundSpan(const std::string& bytes)
        : samples((const int16_t*)bytes.data()), frames((int)bytes.size() / 4) {
        for (int f = 0; f < frames; f++) {
            if (Loud(f)) {
                first = first < 0 ? f : first;
                last = f;
            }
        }
    }
    int Length() const { return first < 0 ? 0 : last - first + 1; }
    // The root mean square of the last count frames of the stretch.
    double EndLoudness(int count) const {
        double sum = 0.0;
        int from = std::max(first, last - count + 1);
        for (int i = 2 * from; i < 2 * (last + 1); i++)
            sum += (double)samples[i] * samples[i];
        return first < 0 ? 0.0 : std::sqrt(sum / (2.0 * (last + 1 - from)));
    }

private:
    bool Loud(int frame) const {
        return std::abs(samples[2 * frame]) > 64 || std::abs(samples[2 * frame + 1]) > 64;
    }

    const int16_t* samples;
    int frames;
    int first = -1, last = -1;
};

class AudioManagerTest : public AudioFixture {
protected:
    // Frame i holds 5 (i + 1) on the left and -3 (i + 1) on the right.
    ISound* Ramp(int frames, const char* name = "ramp.wav") {
        WriteWave(name, frames, "[(5 * (i + 1), -3 * (i + 1)) for i in range(n)]");
        return LoadSound(name);
    }
    static int Left(int frame) { return 5 * (frame + 1); }
    static int Right(int frame) { return -3 * (frame + 1); }
};

TEST_F(AudioManagerTest, VolumePanAndGlobalVolumesScaleEachSide) {
    OpenMixer();
    ISound* ramp = Ramp(Frames);
    struct Case {
        float pan, volume, master, sounds;
        float left, right;  // pan gains
        int mixVolume;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 128},
        {0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 128},
        {-1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 128},
        {-3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 128},
        {0.0f, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f, 128},
        {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 64},
        {0.0f, 1.0f, 0.5f, 0.25f, 1.0f, 1.0f, 16},
        {0.25f, 0.75f, 1.0f, 1.0f, 0.75f, 1.0f, 96},
        {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << " volume " << c.volume << " master " << c.master);
        AudioManager::MasterVolume = c.master;
        AudioManager::SoundVolume = c.sounds;
        ASSERT_EQ(AudioManager::PlaySound(ramp, false, 0, c.pan, 1.0f, c.volume, nullptr), 0);
        std::vector<int16_t> out = Mix();
        int wrong = 0;
        for (int i = 0; i < Frames; i++) {
            wrong += out[2 * i] != Scaled((int)(Left(i) * c.left), c.mixVolume);
            wrong += out[2 * i + 1] != Scaled((int)(Right(i) * c.right), c.mixVolume);
        }
        EXPECT_EQ(wrong, 0) << "frame 1000: " << out[2000] << ", " << out[2001];
        AudioManager::AudioStopAll();
    }
}

// A sound without a decoder once reached the mixer with an all-zero format
// and ended the process.
TEST_F(AudioManagerTest, SoundsThatFailedToLoadNeverReachAChannel) {
    OpenMixer();
    WriteResource("broken.wav", "RIFF....WAVEfmt ");
    CaptureOutput();
    ISound* broken = LoadSound("broken.wav");
    CapturedOutput();
    ASSERT_TRUE(broken->LoadFailed);
    EXPECT_EQ(AudioManager::PlaySound(broken), -1);
    AudioManager::SetSound(3, broken, true, 0, 0.0f, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(AudioManager::SoundArray[3].Sound, nullptr);
    EXPECT_EQ(AudioManager::SoundArray[3].Player, nullptr);
    AudioManager::PushMusic(broken, true, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_FALSE(AudioManager::IsPlayingMusic());
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[0], 0);
}

TEST_F(AudioManagerTest, SpeedStepsThroughTheFrames) {
    OpenMixer();
    ISound* ramp = Ramp(3000);
    struct Case {
        float speed;
        double framesPerOutput;
        int checked;  // output frames whose source frame is exact
    };
    // At 2.0 and 0.5 batch ends fall on whole steps, so the sequence runs on
    // across refills; a negative speed is stored as 0 and repeats frame 0.
    const Case cases[] = {{2.0f, 2.0, 1500}, {0.5f, 0.5, 4096}, {1.5f, 1.5, 1365}, {-1.0f, 0.0, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        int channel = AudioManager::PlaySound(ramp, false, 0, 0.0f, c.speed, 1.0f, nullptr);
        ASSERT_GE(channel, 0);
        std::vector<int16_t> out = Mix(2);
        int wrong = 0;
        for (int i = 0; i < c.checked; i++) {
            int frame = (int)(i * c.framesPerOutput);
            wrong += out[2 * i] != Left(frame) || out[2 * i + 1] != Right(frame);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(AudioManager::SoundArray[channel].Speed, (uint32_t)(c.framesPerOutput * 0x10000));
        AudioManager::AudioStop(channel);
    }

    // At double speed the sound's 3000 frames last 1500 output frames; the
    // refill that finds the end stops the channel in the same callback.
    int channel = AudioManager::PlaySound(ramp, false, 0, 0.0f, 2.0f, 1.0f, nullptr);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(out[2 * 1499], Left(2998));
    EXPECT_EQ(out[2 * 1500], 0);
    EXPECT_EQ(AudioManager::SoundArray[channel].Speed, 0x20000u);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));

    // Looping at double speed runs on through the loop point.
    channel = AudioManager::PlaySound(ramp, true, 1000, 0.0f, 2.0f, 1.0f, nullptr);
    out = Mix();
    EXPECT_EQ(out[2 * 1499], Left(2998));
    EXPECT_EQ(out[2 * 1500], Left(1000));
    EXPECT_EQ(out[2 * 2047], Left(1000 + 2 * 547));
}

TEST_F(AudioManagerTest, ChannelsAreTakenInOrderAndReusedOnceStopped) {
    OpenMixer();
    ISound* ramp = Ramp(Frames);
    ISound* blip = Ramp(100, "blip.wav");
    EXPECT_EQ(AudioManager::SoundArrayLength, 512);
    // Idle channels are paused, not stopped.
    EXPECT_EQ(AudioManager::GetFreeChannel(), -1);
    for (int i = 0; i < 511; i++)
        ASSERT_EQ(AudioManager::PlaySound(ramp, true, 0, 0.0f, 1.0f, 0.0f, nullptr), i);
    EXPECT_EQ(AudioManager::PlaySound(blip), 511);
    EXPECT_EQ(AudioManager::PlaySound(blip), -1);
    EXPECT_EQ(AudioManager::GetFreeChannel(), -1);

    std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[2 * 99], Left(99));
    EXPECT_EQ(out[2 * 100], 0);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(511));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(510));
    EXPECT_EQ(AudioManager::GetFreeChannel(), 511);
    EXPECT_EQ(AudioManager::PlaySound(blip), 511);

    AudioManager::AudioStop(3);
    EXPECT_EQ(AudioManager::GetFreeChannel(), 3);
    AudioManager::AudioStop(ramp);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(ramp));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(blip));
    AudioManager::AudioRemove(blip);
    EXPECT_EQ(AudioManager::SoundArray[511].Player, nullptr);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(blip));
}

TEST_F(AudioManagerTest, PausedChannelsKeepTheirPositionAndIgnoreChanges) {
    OpenMixer();
    ISound* ramp = Ramp(3 * Frames);
    int channel = AudioManager::PlaySound(ramp);
    Mix();
    AudioManager::AudioPause(channel);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
    AudioManager::AlterChannel(channel, 1.0f, 2.0f, 0.0f);
    std::vector<int16_t> out = Mix();
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), (long)out.size());

    AudioManager::AudioUnpauseAll();
    out = Mix();
    EXPECT_EQ(out[0], Left(Frames));
    EXPECT_EQ(out[2 * 10 + 1], Right(Frames + 10));

    // Playing again, the change applies: right side only, half volume.
    AudioManager::AlterChannel(channel, 1.0f, 1.0f, 0.5f);
    out = Mix();
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_EQ(out[2 * 10 + 1], Scaled(Right(2 * Frames + 10), 64));
}

TEST_F(AudioManagerTest, OriginsStopOnlyTheirOwnChannels) {
    OpenMixer();
    ISound* ramp = Ramp(Frames);
    ISound* other = Ramp(Frames, "other.wav");
    int a = 0, b = 0;
    int first = AudioManager::PlaySound(ramp, false, 0, 0.0f, 1.0f, 1.0f, &a);
    int second = AudioManager::PlaySound(other, false, 0, 0.0f, 1.0f, 1.0f, &a);
    int third = AudioManager::PlaySound(ramp, false, 0, 0.0f, 1.0f, 1.0f, &b);
    int unowned = AudioManager::PlaySound(ramp);
    EXPECT_TRUE(AudioManager::IsOriginPlaying(&a, other));
    EXPECT_FALSE(AudioManager::IsOriginPlaying(&b, other));

    AudioManager::StopOriginSound(&b, other);
    EXPECT_TRUE(AudioManager::AudioIsPlaying(third));
    AudioManager::StopOriginSound(&a, other);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(second));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(first));

    AudioManager::StopAllOriginSounds(&a);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(first));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(third));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(unowned));
}

TEST_F(AudioManagerTest, LoopingRestartsAtTheLoopPointWithoutAGap) {
    OpenMixer();
    ISound* ramp = Ramp(3000);
    struct Case {
        int frames, loopPoint;
    };
    // Loop points fall inside buffers; a one-frame loop region needs a
    // refill for every output frame.
    const Case cases[] = {{3000, 1000}, {3000, 0}, {3000, 2999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopPoint);
        int channel = AudioManager::PlaySound(ramp, true, c.loopPoint, 0.0f, 1.0f, 1.0f, nullptr);
        std::vector<int16_t> out = Mix(4);
        int region = c.frames - c.loopPoint, wrong = 0;
        for (int i = 0; i < 4 * Frames; i++) {
            int frame = i < c.frames ? i : c.loopPoint + (i - c.frames) % region;
            wrong += out[2 * i] != Left(frame) || out[2 * i + 1] != Right(frame);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(AudioManager::AudioIsPlaying(channel));
        AudioManager::AudioStop(channel);
    }
}

TEST_F(AudioManagerTest, ChannelsShareOneDecodedCopyAtTheirOwnPositions) {
    OpenMixer();
    ISound* ramp = Ramp(2 * Frames);
    AudioManager::SetSound(0, ramp);
    // The sound was decoded whole, once, and its file closed.
    EXPECT_EQ(ramp->SoundData->Samples.size(), (size_t)(2 * Frames));
    EXPECT_EQ(ramp->SoundData->SourceStream, nullptr);
    Mix();
    AudioManager::SetSound(1, ramp);
    std::vector<int16_t> out = Mix();
    int wrong = 0;
    for (int i = 0; i < Frames; i++)
        wrong += out[2 * i] != Left(Frames + i) + Left(i);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(AudioManager::SoundArray[0].Player->SoundData->Samples[5],
              AudioManager::SoundArray[1].Player->SoundData->Samples[5]);
}

TEST_F(AudioManagerTest, LowPassFilterFollowsTheBiquad) {
    OpenMixer();
    // A low tone and a high one on the left, the high one alone on the right.
    WriteWave("tones.wav", Frames,
              "(lambda math: [(int(8000 * math.sin(i * 0.05) + 8000 * math.sin(i * 1.5)),"
              " int(8000 * math.sin(i * 1.5))) for i in range(n)])(__import__('math'))");
    ISound* tones = LoadSound("tones.wav");
    AudioManager::PlaySound(tones);
    std::vector<int16_t> dry = Mix();

    AudioManager::LowPassFilter = 1.0f;
    AudioManager::PlaySound(tones);
    std::vector<int16_t> wet = Mix();

    // The usual normalised low-pass at 1/64 of the rate with Q 1.
    double w = 2 * Math::Pi / 64, alpha = sin(w) / 2, norm = 1 + alpha;
    double c0 = (1 - cos(w)) / 2 / norm, c1 = (1 - cos(w)) / norm, c2 = c0;
    double d1 = -2 * cos(w) / norm, d2 = (1 - alpha) / norm;
    int worst = 0;
    double highEnergy = 0;
    for (int side = 0; side < 2; side++) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < Frames; i++) {
            double x = dry[2 * i + side];
            double y = std::trunc(c0 * x + c1 * x1 + c2 * x2 - d1 * y1 - d2 * y2);
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            worst = std::max(worst, std::abs((int)y - wet[2 * i + side]));
            if (side == 1 && i > 200)
                highEnergy = std::max(highEnergy, std::fabs((double)wet[2 * i + 1]));
        }
    }
    EXPECT_LE(worst, 2);
    // The high tone is all but gone.
    EXPECT_LT(highEnergy, 8000 * 0.02);
}

TEST_F(AudioManagerTest, MixAudioLRScalesEveryDeviceFormat) {
    OpenMixer();
    SDL_AudioFormat device = AudioManager::DeviceFormat.format;
    struct Case {
        SDL_AudioFormat format;
        double in[2];
        double out[2];  // at gains 0.5 and 0.25
    };
    const Case cases[] = {
        {AUDIO_U8, {255, 0}, {191, 96}},
        {AUDIO_S8, {-101, 100}, {-50, 25}},
        {AUDIO_U16SYS, {65535, 0}, {49151, 24576}},
        {AUDIO_S16SYS, {-32767, 1001}, {-16383, 250}},
        {AUDIO_S32SYS, {-2000000001, 7}, {-1000000000, 1}},
        {AUDIO_F32SYS, {0.5, -1.0}, {0.25, -0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        AudioManager::DeviceFormat.format = c.format;
        uint8_t in[8], out[8];
        int size = SDL_AUDIO_BITSIZE(c.format) / 8;
        for (int i = 0; i < 2; i++) {
            double v = c.in[i];
            if (c.format == AUDIO_F32SYS) {
                float f = (float)v;
                memcpy(in + 4 * i, &f, 4);
            }
            else {
                int64_t n = (int64_t)v;
                memcpy(in + size * i, &n, (size_t)size);
            }
        }
        AudioManager::MixAudioLR(out, in, 1, 0.5f, 0.25f);
        for (int i = 0; i < 2; i++) {
            double got;
            if (c.format == AUDIO_F32SYS) {
                float f;
                memcpy(&f, out + 4 * i, 4);
                got = f;
            }
            else {
                int64_t n = 0;
                memcpy(&n, out + size * i, (size_t)size);
                if (SDL_AUDIO_ISSIGNED(c.format) && size < 8)
                    n = (n << (64 - 8 * size)) >> (64 - 8 * size);
                got = (double)n;
            }
            EXPECT_EQ(got, c.out[i]) << "sample " << i;
        }
    }
    AudioManager::DeviceFormat.format = device;
}

TEST_F(AudioManagerTest, AMissingDeviceLeavesTheChannelsWorking) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.File("no/such/folder/out.raw").c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    CaptureOutput();
    AudioManager::Init();
    std::string log = CapturedOutput();
    EXPECT_NE(log.find("Could not open audio device!"), std::string::npos) << log;
    EXPECT_FALSE(AudioManager::AudioEnabled);

    ISound* ramp = Ramp(100);
    int channel = AudioManager::PlaySound(ramp);
    EXPECT_EQ(channel, 0);
    EXPECT_TRUE(AudioManager::AudioIsPlaying(channel));
    AudioManager::PushMusic(ramp, false, 0, 0.0f, 1.0f, 1.0f, 0.0);
    EXPECT_TRUE(AudioManager::IsPlayingMusic());
    AudioManager::ClearMusic();
    AudioManager::ClearSounds();
    AudioManager::Dispose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A file may claim any sample rate. One too fast for SDL's resampler to
// reckon with once had it allocate a negative size; now that sound is
// refused when loaded, naming the file, and the others still play.
TEST_F(AudioManagerTest, ASoundTooFastToResampleIsRefusedAndTheOthersPlay) {
    ASSERT_TRUE(Run("sox -D -n -r 5000000 -c 2 -b 16 Resources/fast.wav synth 0.01 sine 440"));
    OpenMixer();
    CaptureOutput();
    ISound* fast = LoadSound("fast.wav");
    ISound* ramp = Ramp(Frames);
    EXPECT_TRUE(fast->LoadFailed);
    EXPECT_EQ(AudioManager::PlaySound(fast), -1);
    EXPECT_NE(CapturedOutput().find("Sample rate of 5000000 Hz in 'fast.wav' is above the highest that plays"),
              std::string::npos);
    AudioManager::PlaySound(ramp);
    std::vector<int16_t> out = Mix();
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[2 * i], Left(i));
        EXPECT_EQ(out[2 * i + 1], Right(i));
    }
}

TEST_F(AudioManagerTest, TheDiskDriverRecordsWhatIsPlayed) {
    ISound* ramp = Ramp(Frames);
    OpenRecordingMixer();
    AudioManager::PlaySound(ramp);
    EXPECT_TRUE(WaitFor([] { return !AudioManager::AudioIsPlaying(0); }));
    std::string recorded = CloseRecordingMixer();
    std::string expected;
    for (int i = 0; i < Frames; i++) {
        int16_t frame[2] = {(int16_t)Left(i), (int16_t)Right(i)};
        expected.append((const char*)frame, 4);
    }
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded.size() << " bytes recorded";
}

// Sounds at another rate than the device's go through SDL's resampler,
// which holds back the last stretch of what it was given until it is
// flushed. Each is heard to its end: as long as sox's own resampling of
// it, and as loud at its end.
TEST_F(AudioManagerTest, AResampledSoundIsHeardToItsEnd) {
    struct Case {
        const char* format;
        const char* synth;
        const char* name;
    } cases[] = {
        // Their last batch of source frames is larger than what the
        // resampler holds back.
        {"-r 22050 -c 1", "0.5 sine 300", "tone.wav"},
        {"-r 11025 -c 2", "0.3 sine 500 sine 700", "stereo.wav"},
        {"-r 48000 -c 2", "0.4 sine 440", "fast.wav"},
        {"-r 8000 -c 1", "0.5 sine 300", "phone.wav"},
        // The lowest rate that plays.
        {"-r 1000 -c 1", "2 sine 100", "low.wav"},
        {"-r 22050 -c 1", "0.5 sine 300", "tone.ogg"},
        // A last batch that SDL keeps whole until the flush.
        {"-r 22050 -c 1", "8400s sine 300", "short.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name, source = "Resources/source-" + name + ".wav";
        std::string format = c.format;
        ASSERT_TRUE(
            Run("sox -D " + format + " -n -b 16 " + format + " " + source + " synth " + c.synth + " vol 0.5"));
        if (name.find(".ogg") != std::string::npos)
            ASSERT_TRUE(Run("oggenc -Q " + source + " -o Resources/" + name));
        else
            std::filesystem::rename(source, "Resources/" + name);
        // sox reads the Ogg file too: the reference starts from the
        // decoded sound, as the engine's does.
        ASSERT_TRUE(Run("sox Resources/" + name + " -t raw -b 16 -e signed -r 44100 -c 2 reference.raw"));
        std::string reference = ReadWholeFile(dir.File("reference.raw"));
        ISound* sound = LoadSound(name);

        OpenRecordingMixer();
        int channel = AudioManager::PlaySound(sound);
        ASSERT_EQ(channel, 0);
        EXPECT_TRUE(WaitFor([] { return !AudioManager::AudioIsPlaying(0); }));
        std::string recording = CloseRecordingMixer();

        SoundSpan heard(recording), expected(reference);
        ASSERT_GT(expected.Length(), 0);
        EXPECT_NEAR(heard.Length(), expected.Length(), 2) << "frames of sound";
        // The last 20 ms.
        double loudness = expected.EndLoudness(882);
        EXPECT_NEAR(heard.EndLoudness(882), loudness, 0.02 * loudness);
    }
}

// A looping tone is heard as sox's own decode of it followed by the loop
// region again and again, with nothing between the copies.
TEST_F(AudioManagerTest, ALoopingToneIsRecordedWithoutGaps) {
    // 1323 frames, so loop points fall at changing places in the buffers.
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 2 -b 16 Resources/tone.wav synth 0.03 sine 440 sine 660 vol 0.5"));
    ASSERT_TRUE(Run("sox Resources/tone.wav -t raw whole.raw"));
    ASSERT_TRUE(Run("sox Resources/tone.wav -t raw loops.raw trim 600s repeat 5"));
    std::string expected = ReadWholeFile(dir.File("whole.raw")) + ReadWholeFile(dir.File("loops.raw"));
    ASSERT_EQ(expected.size(), (size_t)(1323 + 6 * 723) * 4);
    ISound* tone = LoadSound("tone.wav");

    OpenRecordingMixer();
    uintmax_t start = std::filesystem::file_size(Recording());
    AudioManager::PlaySound(tone, true, 600, 0.0f, 1.0f, 1.0f, nullptr);
    // Enough buffers for the tone and a dozen loops.
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::file_size(Recording()) > start + 8 * Frames * 4; }));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(0));
    std::string recorded = CloseRecordingMixer();
    EXPECT_NE(recorded.find(expected), std::string::npos) << recorded.size() << " bytes recorded";
}

}  // namespace
