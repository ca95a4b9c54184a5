// A game that plays an Ogg Vorbis and a WAV file made by sox, one of them
// panned on a channel of its own, pushes music over music, and loops a
// sound from an entity that a restart removes, heard through SDL's disk
// audio driver: the recording is cut at its silences and each piece is
// compared with what sox made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/support/ScriptFixture.h"
#include "stdlib/AudioNatives.h"
#include "support/GameFolder.h"
#include "support/NativeLookup.h"

namespace {

const int Rate = 44100;

// The disk driver waits this many milliseconds after writing each buffer of
// 2048 frames: near the pace of a real device, so that a slow start-up on a
// busy machine does not fill the disk with silence.
const char* AudioDelay = "45";

struct Stereo {
    std::vector<float> Left, Right;
    size_t Size() const { return Left.size(); }
};

// Interleaved signed 16-bit stereo.
Stereo ReadRaw(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    Stereo sound;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        int16_t frame[2];
        memcpy(frame, bytes.data() + i, 4);
        sound.Left.push_back(frame[0] / 32768.0f);
        sound.Right.push_back(frame[1] / 32768.0f);
    }
    return sound;
}

// The sounding stretches [begin, end) of the recording: frames louder than
// a whisper, joined across quiet shorter than one device buffer (the mixer
// goes on to the next loop or the covered track only in its next buffer).
std::vector<std::pair<size_t, size_t>> Pieces(const Stereo& sound) {
    std::vector<std::pair<size_t, size_t>> pieces;
    const size_t joinGap = 4096;
    for (size_t i = 0; i < sound.Size(); i++) {
        if (std::fabs(sound.Left[i]) < 0.01f && std::fabs(sound.Right[i]) < 0.01f)
            continue;
        if (!pieces.empty() && i - pieces.back().second <= joinGap)
            pieces.back().second = i + 1;
        else
            pieces.push_back({i, i + 1});
    }
    return pieces;
}

double Energy(const std::vector<float>& samples, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; i++)
        sum += (double)samples[i] * samples[i];
    return sum;
}

// The best normalised correlation of the source with the recording near
// begin, over small shifts either way.
double Correlation(const std::vector<float>& recorded, size_t begin, const std::vector<float>& source) {
    double best = 0;
    for (int shift = -64; shift <= 64; shift++) {
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < source.size(); i++) {
            long at = (long)begin + shift + (long)i;
            float r = at >= 0 && (size_t)at < recorded.size() ? recorded[(size_t)at] : 0.0f;
            dot += (double)r * source[i];
            a += (double)r * r;
            b += (double)source[i] * source[i];
        }
        if (a > 0 && b > 0)
            best = std::max(best, dot / std::sqrt(a * b));
    }
    return best;
}

// Frequency from the rising zero crossings of one channel.
double Frequency(const std::vector<float>& samples, size_t begin, size_t end) {
    int crossings = 0;
    for (size_t i = begin + 1; i < end; i++)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * (double)Rate / (double)(end - begin);
}

double Seconds(const std::pair<size_t, size_t>& piece) {
    return (double)(piece.second - piece.first) / Rate;
}

// Each step waits for the last sound to end and then for half a second of
// silence played as a sound: the pauses are measured in the mixer's time,
// whatever the speed of the frames.
const char* DirectorSource = R"(class Director {
    Create() {
        this.Step = 0;
        this.Waiting = -1;
        this.Tone = Resources.LoadSound("tone.ogg", SCOPE_GAME);
        this.Click = Resources.LoadSound("click.wav", SCOPE_GAME);
        this.Low = Resources.LoadMusic("low.ogg", SCOPE_GAME);
        this.High = Resources.LoadMusic("high.ogg", SCOPE_GAME);
        this.Hum = Resources.LoadSound("hum.wav", SCOPE_GAME);
        this.Gap = Resources.LoadSound("gap.wav", SCOPE_GAME);
        global.Phase = global.Phase + 1;
        if (global.Phase == 2) {
            print "@restarted hum playing " + Sound.IsPlaying(this.Hum) + " same handle " +
                (this.Tone == global.Tone);
            Sound.Play(this.Gap);
        }
        global.Tone = this.Tone;
    }
    Update() {
        if (global.Phase == 2) {
            if (!Sound.IsPlaying(this.Gap) && this.Step == 0) {
                this.Step = 1;
                Application.Quit();
            }
            return;
        }
        if (this.Step == 0) {
            print "@free " + Sound.GetFreeChannel();
            print "@tone on " + Sound.Play(this.Tone) + " free " + Sound.GetFreeChannel();
            this.Step = 1;
        } else if (this.Step == 1 && this.After(!Sound.IsPlaying(this.Tone))) {
            Sound.PlayAtChannel(519, this.Click, -1.0);
            print "@click playing " + Sound.IsChannelFree(7);
            this.Step = 2;
        } else if (this.Step == 2 && this.After(!Sound.IsChannelFree(7))) {
            Music.Play(this.Low);
            Music.Play(this.High);
            print "@music " + Music.IsPlaying(this.Low) + " " + Music.IsPlaying(this.High);
            this.Step = 3;
        } else if (this.Step == 3 && this.After(!Music.IsPlaying(this.Low))) {
            this.Looper = Instance.Create("Looper", 0, 0, this.Hum);
            this.Step = 4;
        } else if (this.Step == 4 && this.After(1)) {
            print "@hum playing " + Sound.IsPlaying(this.Hum);
            this.Step = 5;
            Scene.Restart();
        }
    }
    // True once the condition held and the gap played out after it.
    After(ended) {
        if (!ended) return false;
        if (this.Waiting != this.Step) {
            this.Waiting = this.Step;
            Sound.PlayMultiple(this.Gap);
            return false;
        }
        return !Sound.IsPlaying(this.Gap);
    }
}
)";

TEST(AudioNatives, WhatScriptsPlayIsHeardAsSoxMadeIt) {
    GameFolder game;
    game.AddClass("Static", "class Static {\n    GameStart() { this.Phase = 0; }\n}\n");
    game.AddClass("Looper", "class Looper {\n    Create(hum) { this.LoopSound(hum); }\n}\n");
    game.AddClass("Director", DirectorSource);
    game.SetSceneList(
        "<category name=\"Main\"><scene name=\"One\" folder=\"A\" id=\"one\" "
        "fileExtension=\"tmx\"/></category>");
    game.AddMap("Scenes/A/one.tmx", {"Director"});
    const std::string sox = "sox -q -n -r 44100 -c 2 ";
    const struct {
        const char* File;
        const char* Synth;
    } sounds[] = {
        {"tone.ogg", "synth 1.0 sine 440 vol 0.5"}, {"click.wav", "synth 0.5 sine 1000 vol 0.5"},
        {"low.ogg", "synth 0.6 sine 220 vol 0.5"},  {"high.ogg", "synth 0.3 sine 660 vol 0.5"},
        {"hum.wav", "synth 0.25 sine 880 vol 0.5"}, {"gap.wav", "trim 0 0.5"},
    };
    for (const auto& sound : sounds)
        ASSERT_EQ(system((sox + game.Resource(sound.File) + " " + sound.Synth).c_str()), 0);
    // The references, decoded by sox.
    for (const char* name : {"tone.ogg", "click.wav"})
        ASSERT_EQ(system(("sox -q " + game.Resource(name) + " -t raw -e signed -b 16 -r 44100 -c 2 " +
                          game.Resource(name) + ".raw")
                             .c_str()),
                  0);
    ASSERT_TRUE(game.Build()) << game.Failure;
    std::string recording = game.Path() + "/recorded.raw";
    ASSERT_TRUE(game.Run(
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}, {"SDL_DISKAUDIODELAY", AudioDelay}}))
        << game.Output;
    std::vector<std::string> expected = {
        "free 0",
        "tone on 0 free 1",
        "click playing 1",
        "music 1 1",
        "hum playing 1",
        // The restart removed the looping entity, and its sound with it.
        "restarted hum playing 0 same handle 1",
    };
    EXPECT_EQ(game.Events, expected) << game.Output;

    Stereo heard = ReadRaw(recording);
    std::vector<std::pair<size_t, size_t>> pieces = Pieces(heard);
    ASSERT_EQ(pieces.size(), 4u) << heard.Size() << " frames recorded";

    // The tone in the middle, all of it, shaped as sox decodes it.
    Stereo tone = ReadRaw(game.Resource("tone.ogg.raw"));
    EXPECT_NEAR(Seconds(pieces[0]), 1.0, 0.01);
    double balance = Energy(heard.Left, pieces[0].first, pieces[0].second) /
                     Energy(heard.Right, pieces[0].first, pieces[0].second);
    EXPECT_NEAR(balance, 1.0, 0.05);
    EXPECT_GT(Correlation(heard.Left, pieces[0].first, tone.Left), 0.95);

    // The click on its own channel, panned hard left.
    Stereo click = ReadRaw(game.Resource("click.wav.raw"));
    EXPECT_NEAR(Seconds(pieces[1]), 0.5, 0.01);
    EXPECT_LT(Energy(heard.Right, pieces[1].first, pieces[1].second),
              0.01 * Energy(heard.Left, pieces[1].first, pieces[1].second));
    EXPECT_GT(Correlation(heard.Left, pieces[1].first, click.Left), 0.95);

    // The high track covers the low one, which resumes when it ends.
    size_t start = pieces[2].first;
    EXPECT_GT(Seconds(pieces[2]), 0.9 - 0.01);
    EXPECT_LT(Seconds(pieces[2]), 0.9 + 0.1);
    EXPECT_NEAR(Frequency(heard.Left, start + Rate / 10, start + Rate / 4), 660, 20);
    EXPECT_NEAR(Frequency(heard.Left, pieces[2].second - Rate / 2, pieces[2].second), 220, 10);

    // The loop sounds until the restart, then silence to the end.
    EXPECT_GT(Seconds(pieces[3]), 0.25);
    EXPECT_NEAR(Frequency(heard.Left, pieces[3].first, pieces[3].first + Rate / 4), 880, 20);
    EXPECT_GT(heard.Size() - pieces[3].second, (size_t)Rate / 4);
}

class AudioNativesTest : public ScriptTest {
protected:
    // Calls the native and expects the report once and the result printed.
    void ExpectReport(NativeList list, const char* name, std::vector<VMValue> args, const std::string& report,
                      const char* printed = "null") {
        NativeFn native = FindNative(list, name);
        ASSERT_NE(native, nullptr) << name;
        NewLog();
        VMValue result = native((int)args.size(), args.data(), 0);
        std::string log = NewLog();
        EXPECT_EQ(Count(log, report), 1) << name << "\n" << log;
        EXPECT_EQ(PrintedValue(result), printed) << name;
    }
};

// The ways to play a sound or a track, rows of their tables: each counts
// its arguments, reads the handle and then the loop point or the start
// time where its form has one, and reports each alike.
TEST_F(AudioNativesTest, EveryWayToPlayReadsItsFormsArguments) {
    VMValue text = ObjectVal(CopyString("x"));
    const struct {
        const char* Name;
        // The report for a string as argument 2: a loop point is an integer,
        // a pan a decimal.
        const char* Second;
    } sounds[] = {
        {"Play", "Decimal"},
        {"Loop", "Integer"},
        {"PlayMultiple", "Decimal"},
        {"LoopMultiple", "Integer"},
    };
    for (const auto& row : sounds) {
        ExpectReport(SoundNativeList(), row.Name, {}, "Expected at least 1 arguments but got 0.");
        ExpectReport(SoundNativeList(), row.Name, {IntegerVal(0)}, "Sound index \"0\" outside bounds of list.",
                     "-1");
        ExpectReport(SoundNativeList(), row.Name, {IntegerVal(1), text},
                     "Expected argument 2 to be of type " + std::string(row.Second) + " instead of String.", "-1");
    }
    const struct {
        const char* Name;
        int Minimum;
        // The argument after the handle and its type: a start time is a
        // decimal, a loop point an integer.
        int Read;
        const char* Type;
    } tracks[] = {
        {"Play", 1, 2, "Decimal"},
        {"PlayAtTime", 2, 2, "Decimal"},
        {"Loop", 3, 3, "Integer"},
        {"LoopAtTime", 4, 2, "Decimal"},
    };
    for (const auto& row : tracks) {
        std::vector<VMValue> args((size_t)row.Minimum - 1, IntegerVal(0));
        ExpectReport(MusicNativeList(), row.Name, args,
                     "Expected at least " + std::to_string(row.Minimum) + " arguments but got " +
                         std::to_string(row.Minimum - 1) + ".");
        args.resize((size_t)std::max(row.Minimum, row.Read), IntegerVal(0));
        ExpectReport(MusicNativeList(), row.Name, args, "Music index \"0\" outside bounds of list.");
        args[0] = IntegerVal(1);
        args[(size_t)row.Read - 1] = text;
        ExpectReport(
            MusicNativeList(), row.Name, args,
            "Expected argument " + std::to_string(row.Read) + " to be of type " + row.Type + " instead of String.");
    }
}

}  // namespace
