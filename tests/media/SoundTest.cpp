// Sounds and their decoders over files made by sox, oggenc and Python's
// wave module, and damaged files that must be refused without harm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/io/MemoryStream.h"
#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/OGG.h"
#include "media/SoundFormat.h"
#include "media/WAV.h"
#include "support/AudioFixture.h"
#include "support/PythonTool.h"

namespace {

class SoundTest : public AudioFixture {
protected:
    // Every frame of a decoder, decoded whole, as bytes.
    std::string AllFrames(SoundFormat* format) {
        // LoadAllSamples fills Samples with one entry per frame, each SampleSize bytes long. These
        // are joined in order into a single string.
        format->LoadAllSamples();
        std::string bytes;
        for (uint8_t* frame : format->Samples)
            bytes.append((const char*)frame, format->SampleSize);
        return bytes;
    }

    // Loads a sound, returning what it logged.
    ISound* LoadLogged(const std::string& name, std::string* log) {
        // Everything printed between CaptureOutput and CapturedOutput is returned, so the log
        // covers just this load.
        CaptureOutput();
        ISound* sound = LoadSound(name);
        *log = CapturedOutput();
        return sound;
    }
};

TEST_F(SoundTest, WaveFilesDecodeToTheirRawSamples) {
    struct Case {
        const char* soxOptions;
        SDL_AudioFormat format;
        int channels;
        int rate;
        const char* rawOptions;  // of the reference
    };
    // The float file carries a "fact" chunk between "fmt " and "data". SDL
    // converts no 24-bit samples: they come out widened to 32 bits.
    const Case cases[] = {
        {"-r 44100 -c 2 -b 16 -e signed-integer", AUDIO_S16LSB, 2, 44100, ""},
        {"-r 22050 -c 1 -b 8 -e unsigned-integer", AUDIO_U8, 1, 22050, ""},
        {"-r 48000 -c 2 -b 32 -e floating-point", AUDIO_F32LSB, 2, 48000, ""},
        {"-r 8000 -c 1 -b 32 -e signed-integer -t wavpcm", AUDIO_S32LSB, 1, 8000, ""},
        {"-r 44100 -c 2 -b 24 -e signed-integer", AUDIO_S32LSB, 2, 44100, "-b 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soxOptions);
        // sox writes 0.1 s of sine, so each file holds rate / 10 frames, for example 4410 at 44100
        // Hz.
        ASSERT_TRUE(Run(std::string("sox -D -n ") + c.soxOptions + " Resources/tone.wav synth 0.1 sine 440"));
        // The reference is the same audio as headerless raw bytes in its own sample format. For
        // the 24-bit case sox is asked for 32-bit samples, to match SDL's widening.
        ASSERT_TRUE(Run(std::string("sox Resources/tone.wav -t raw ") + c.rawOptions + " tone.raw"));
        ISound* sound = LoadSound("tone.wav");
        ASSERT_FALSE(sound->LoadFailed);
        EXPECT_EQ(sound->Format.format, c.format);
        EXPECT_EQ(sound->Format.channels, c.channels);
        EXPECT_EQ(sound->Format.freq, c.rate);
        EXPECT_EQ(sound->SoundData->TotalSamples, (uint32_t)(c.rate / 10));
        // Every decoded byte must equal what sox wrote.
        EXPECT_EQ(AllFrames(sound->SoundData), ReadWholeFile("tone.raw"));
    }
}

TEST_F(SoundTest, VorbisFilesDecodeCloseToAReferenceDecoder) {
    // Mono at 22050 Hz, named in capitals: still Ogg Vorbis.
    ASSERT_TRUE(Run("sox -D -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 300 vol 0.5"));
    ASSERT_TRUE(Run("oggenc -Q -q 6 tone.wav -o Resources/TONE.OGG"));
    // sox decodes the Ogg file itself, giving 16-bit signed raw samples to compare against.
    ASSERT_TRUE(Run("sox Resources/TONE.OGG -t raw -e signed-integer -b 16 reference.raw"));
    std::string reference = ReadWholeFile("reference.raw");

    ISound* sound = LoadSound("TONE.OGG");
    ASSERT_FALSE(sound->LoadFailed);
    EXPECT_EQ(sound->Format.format, AUDIO_S16LSB);
    EXPECT_EQ(sound->Format.channels, 1);
    EXPECT_EQ(sound->Format.freq, 22050);
    EXPECT_EQ(sound->BytesPerSample, 2);
    // Half a second at 22050 Hz is 11025 frames.
    ASSERT_EQ(sound->SoundData->TotalSamples, 11025u);
    std::string frames = AllFrames(sound->SoundData);
    ASSERT_EQ(frames.size(), reference.size());
    int worst = 0;
    // Samples are compared as 16-bit values, two bytes at a time. Two decoders may round
    // differently, so a difference of up to 2 is allowed.
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        int16_t ours, theirs;
        memcpy(&ours, &frames[i], 2);
        memcpy(&theirs, &reference[i], 2);
        worst = std::max(worst, std::abs(ours - theirs));
    }
    EXPECT_LE(worst, 2);

    // Decoding everything for the channels leaves the stream where it was,
    // so the sound still streams from its own position.
    uint8_t buffer[4 * 100];
    EXPECT_EQ(sound->SoundData->TellSample(), 0u);
    // 100 mono 16-bit frames are 200 bytes, so only the first half of the 400-byte buffer is
    // compared.
    EXPECT_EQ(sound->SoundData->GetSamples(buffer, 100, -1), 100);
    EXPECT_EQ(memcmp(buffer, frames.data(), 200), 0);
    sound->SoundData->SeekSample(11000);
    // From frame 11000 only 25 of the 11025 frames remain. The call after that returns none.
    EXPECT_EQ(sound->SoundData->GetSamples(buffer, 100, -1), 25);
    EXPECT_EQ(sound->SoundData->GetSamples(buffer, 100, -1), 0);
}

TEST_F(SoundTest, FullyLoadedSoundsCloseTheirSource) {
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 2 -b 16 Resources/tone.wav synth 0.05 sine 440"));
    // false asks for the sound to be loaded whole rather than streamed, the same flag the
    // converter-limit test passes as streamed.
    ISound* sound = LoadSound("tone.wav", false);
    ASSERT_FALSE(sound->LoadFailed);
    EXPECT_EQ(sound->SoundData->SourceStream, nullptr);
    // 0.05 s at 44100 Hz is 2205 frames.
    EXPECT_EQ(sound->SoundData->Samples.size(), 2205u);
    EXPECT_NEAR(sound->SoundData->GetDuration(), 0.05, 1e-9);
}

TEST_F(SoundTest, NamesAndMissingFilesAreRefusedWithTheirMessages) {
    std::string log;
    // The message names the file as song.MP3, without the folder part that was given.
    ISound* mp3 = LoadLogged("Music/../song.MP3", &log);
    EXPECT_TRUE(mp3->LoadFailed);
    EXPECT_EQ(mp3->SoundData, nullptr);
    EXPECT_NE(log.find("Unsupported audio format from file \"song.MP3\"!"), std::string::npos) << log;

    ISound* missing = LoadLogged("missing.wav", &log);
    EXPECT_TRUE(missing->LoadFailed);
    EXPECT_NE(log.find("Could not open file 'missing.wav'!"), std::string::npos) << log;

    // 300 bytes of 'x' hold no Ogg pages, so the Vorbis open fails. The decoder's error name,
    // starting with VORBIS_, is logged as well.
    WriteResource("noise.ogg", std::string(300, 'x'));
    ISound* noise = LoadLogged("noise.ogg", &log);
    EXPECT_TRUE(noise->LoadFailed);
    EXPECT_NE(log.find("Could not open Vorbis stream for noise.ogg!"), std::string::npos) << log;
    EXPECT_NE(log.find("VORBIS_"), std::string::npos) << log;
}

// A RIFF WAVE image from its parts.
std::string Chunk(const char* id, const std::string& data, uint32_t size) {
    // A chunk is a four-letter id, a 32-bit size copied in host byte order, then the data. The
    // size may differ from the data's length, which builds chunks that claim more than they hold.
    std::string chunk(id, 4);
    chunk.append((const char*)&size, 4);
    return chunk + data;
}

std::string Chunk(const char* id, const std::string& data) {
    return Chunk(id, data, (uint32_t)data.size());
}

std::string FormatData(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Block align and byte rate follow from the other fields. For example, 2 channels of 16 bits
    // give 4 bytes per frame, and 176400 bytes a second at 44100 Hz.
    uint16_t align = (uint16_t)(channels * bits / 8);
    uint32_t byteRate = rate * align;
    std::string data;
    data.append((const char*)&tag, 2);
    data.append((const char*)&channels, 2);
    data.append((const char*)&rate, 4);
    data.append((const char*)&byteRate, 4);
    data.append((const char*)&align, 2);
    data.append((const char*)&bits, 2);
    return data;
}

std::string Riff(const std::string& chunks) {
    // The RIFF size counts the "WAVE" tag as well as the chunks, hence the added 4.
    return Chunk("RIFF", "WAVE" + chunks, (uint32_t)chunks.size() + 4);
}

TEST_F(SoundTest, DamagedWaveFilesAreRefusedOrCutToTheirData) {
    std::string pcm = FormatData(1, 2, 44100, 16);
    // 400 bytes of 4-byte stereo 16-bit frames make 100 frames.
    std::string samples(400, '\x11');
    struct Case {
        const char* name;
        std::string bytes;
        int frames;  // -1: refused
    };
    // A data size claiming more than is there, or data ending in half a frame, is cut to its 100
    // whole frames. The 3-byte LIST chunk is followed by one pad byte, as RIFF keeps chunks at
    // even sizes.
    const Case cases[] = {
        {"sound", Riff(Chunk("fmt ", pcm) + Chunk("data", samples)), 100},
        {"empty file", "", -1},
        {"header only", Riff(""), -1},
        {"format chunk cut short", Riff(Chunk("fmt ", pcm.substr(0, 10), 16)), -1},
        {"format chunk under 16 bytes", Riff(Chunk("fmt ", pcm.substr(0, 12)) + Chunk("data", samples)), -1},
        {"no data chunk", Riff(Chunk("fmt ", pcm)), -1},
        {"data header cut short", Riff(Chunk("fmt ", pcm)) + "dat", -1},
        {"no channels", Riff(Chunk("fmt ", FormatData(1, 0, 44100, 16)) + Chunk("data", samples)), -1},
        {"four-bit samples", Riff(Chunk("fmt ", FormatData(0x11, 1, 44100, 4)) + Chunk("data", samples)), -1},
        {"data size past the end", Riff(Chunk("fmt ", pcm) + Chunk("data", samples, 0xFFFFFFF0u)), 100},
        {"half a frame at the end", Riff(Chunk("fmt ", pcm) + Chunk("data", samples + "\x22\x22")), 100},
        {"chunks before the format", Riff(Chunk("LIST", "abc") + std::string(1, '\0') + Chunk("fmt ", pcm) + Chunk("data", samples)),
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteResource("damaged.wav", c.bytes);
        CaptureOutput();
        ISound* sound = LoadSound("damaged.wav");
        std::string log = CapturedOutput();
        if (c.frames < 0) {
            EXPECT_TRUE(sound->LoadFailed);
            EXPECT_NE(log.find("Invalid WAV file 'damaged.wav'!"), std::string::npos) << log;
            continue;
        }
        ASSERT_FALSE(sound->LoadFailed) << log;
        EXPECT_EQ(sound->SoundData->TotalSamples, (uint32_t)c.frames);
        // Only the whole frames are compared, the first frames × 4 bytes of the samples.
        EXPECT_EQ(AllFrames(sound->SoundData), samples.substr(0, (size_t)c.frames * 4));
    }
}

TEST_F(SoundTest, PlaybacksTakeTheDirectPathOnlyForTheDeviceFormat) {
    OpenMixer();
    // 3000 stereo frames whose sides hold i and -i. The mono file differs in both channels and
    // rate, so only it needs converting.
    WriteWave("direct.wav", 3000, "[(i, -i) for i in range(n)]");
    WriteWave("mono.wav", 3000, "[(i,) for i in range(n)]", 1, 22050);
    ISound* direct = LoadSound("direct.wav");
    ISound* mono = LoadSound("mono.wav");

    AudioPlayback* player = direct->CreatePlayer();
    // Requests count frames but return bytes: 2048 frames of two 16-bit sides are 8192 bytes.
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 2048 * 4);
    // Nothing passed through the conversion stream, so the samples were copied straight into
    // Buffer.
    EXPECT_EQ(SDL_AudioStreamAvailable(player->ConversionStream), 0);
    const int16_t* out = (const int16_t*)player->Buffer;
    EXPECT_EQ(out[2 * 2047], 2047);
    EXPECT_EQ(out[2 * 2047 + 1], -2047);
    // Only 3000 − 2048 = 952 frames remain, and after them none.
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 952 * 4);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 0);
    // Looping to frame 1000 at the end.
    EXPECT_EQ(player->RequestSamples(2048, true, 1000), 2000 * 4);
    EXPECT_EQ(out[0], 1000);
    delete player;

    // Converted: mono 22050 Hz becomes stereo 44100 Hz, about twice as many
    // frames (SDL's resampler keeps back its last few hundred), each side
    // the same.
    player = mono->CreatePlayer();
    out = (const int16_t*)player->Buffer;
    int frames = 0, unequal = 0;
    // At most 20 requests are made, so a player that never ends cannot hang the test.
    for (int i = 0; i < 20; i++) {
        int got = player->RequestSamples(2048, false, 0);
        if (got == 0)
            break;
        // A negative return would mean an error, not the end of the sound.
        ASSERT_GT(got, 0);
        for (int f = 0; f < got / 4; f++)
            unequal += out[2 * f] != out[2 * f + 1];
        frames += got / 4;
    }
    EXPECT_EQ(unequal, 0);
    // 3000 frames at 22050 Hz, doubled to 44100 Hz, are 6000. The lower bound leaves room for what
    // the resampler keeps back.
    EXPECT_GT(frames, 4900);
    EXPECT_LE(frames, 6000);
    delete player;
}

// A 24-bit file once left its channel asking for samples forever.
TEST_F(SoundTest, A24BitWaveSoundsLikeIts16BitCopyAndEnds) {
    OpenMixer();
    // sox writes a 24-bit file and then a 16-bit copy of it, so the two should mix to nearly the
    // same samples.
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 2 -b 24 Resources/deep.wav synth 0.1 sine 440 vol 0.5"));
    ASSERT_TRUE(Run("sox -D Resources/deep.wav -b 16 Resources/shallow.wav"));
    std::vector<int16_t> heard[2];
    const char* names[] = {"deep.wav", "shallow.wav"};
    for (int i = 0; i < 2; i++) {
        int channel = AudioManager::PlaySound(LoadSound(names[i]));
        // Both plays expect channel 0, the first, because AudioStopAll ends the previous play
        // before the next one starts.
        ASSERT_EQ(channel, 0);
        // 0.1 s is 4410 device frames, about three callbacks of 2048. Ten callbacks bound a
        // channel that never ends.
        for (int callbacks = 0; callbacks < 10 && AudioManager::AudioIsPlaying(channel); callbacks++) {
            std::vector<int16_t> out = Mix();
            heard[i].insert(heard[i].end(), out.begin(), out.end());
        }
        EXPECT_FALSE(AudioManager::AudioIsPlaying(channel)) << names[i];
        AudioManager::AudioStopAll();
    }
    ASSERT_EQ(heard[0].size(), heard[1].size());
    int far = 0;
    for (size_t i = 0; i < heard[0].size(); i++)
        far += std::abs(heard[0][i] - heard[1][i]) > 1;
    EXPECT_EQ(far, 0);
}

TEST_F(SoundTest, SampleFormatsTheMixerCannotTakeAreRefused) {
    struct Case {
        const char* name;
        const char* soxOptions;
    };
    const Case cases[] = {
        {"a-law", "-r 8000 -c 1 -e a-law"},
        {"u-law", "-r 8000 -c 1 -e u-law"},
        {"64-bit float", "-r 8000 -c 1 -b 64 -e floating-point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run(std::string("sox -D -n ") + c.soxOptions + " Resources/odd.wav synth 0.1 sine 440"));
        std::string log;
        ISound* sound = LoadLogged("odd.wav", &log);
        EXPECT_TRUE(sound->LoadFailed);
        EXPECT_NE(log.find("Unsupported WAV sample format"), std::string::npos) << log;
        // A refused sound gets no channel, and PlaySound returns -1.
        EXPECT_EQ(AudioManager::PlaySound(sound), -1);
    }
}

// SDL's converter turns all it is fed into device frames at once: a 4 KB
// file at 2 Hz once became a gigabyte and a stall of seconds when played.
// Rates that low, which no recording uses, are refused, naming the file.
TEST_F(SoundTest, SampleRatesTooLowToPlayAreRefused) {
    // 2000 frames, 4 KB; the other rates are written into sox's header.
    ASSERT_TRUE(Run("sox -D -n -r 1000 -c 1 -b 16 low.wav synth 2 whitenoise"));
    const std::string wave = ReadWholeFile("low.wav");
    // A 44-byte header followed by 2000 mono 16-bit frames of 2 bytes each.
    ASSERT_EQ(wave.size(), 44u + 4000u);
    for (uint32_t rate : {1u, 2u, 999u, 1000u}) {
        SCOPED_TRACE(rate);
        std::string patched = wave;
        uint32_t byteRate = rate * 2;
        // In this 44-byte header the sample rate sits at byte 24 and the byte rate at byte 28. The
        // byte rate is kept consistent at 2 bytes per frame.
        memcpy(&patched[24], &rate, 4);
        memcpy(&patched[28], &byteRate, 4);
        WriteResource("low.wav", patched);
        std::string log;
        ISound* sound = LoadLogged("low.wav", &log);
        // 1000 Hz is the lowest rate that loads, and 999 is refused.
        if (rate >= 1000) {
            ASSERT_FALSE(sound->LoadFailed) << log;
            EXPECT_EQ(sound->SoundData->TotalSamples, 2000u);
            continue;
        }
        EXPECT_TRUE(sound->LoadFailed);
        EXPECT_EQ(sound->SoundData, nullptr);
        EXPECT_NE(log.find("Sample rate of " + std::to_string(rate) +
                           " Hz in 'low.wav' is below the lowest that plays (1000 Hz)!"),
                  std::string::npos)
            << log;
    }
}

// The limits the loader holds sounds to are the converter's own: SDL makes
// a stream at each of them and refuses one a step past.
TEST_F(SoundTest, TheConverterTakesExactlyTheChannelsAndRatesThatLoad) {
    OpenMixer();
    const SDL_AudioSpec& device = AudioManager::DeviceFormat;
    // Each limit is tried at its value and one step past it, alone and with both at their limits
    // together.
    const int max = AudioPlayback::MaxSourceRate();
    struct Case {
        int channels, rate;
        bool converts;
    } cases[] = {
        {AudioPlayback::MaxChannels, 44100, true},
        {AudioPlayback::MaxChannels + 1, 44100, false},
        {2, max, true},
        {2, max + 1, false},
        {AudioPlayback::MaxChannels, max, true},
    };
    for (const Case& c : cases) {
        // Past the rate SDL asks calloc for a negative size, which the
        // address sanitizer stops rather than refuse.
        if (QUERN_ADDRESS_SANITIZER && c.rate > max)
            continue;
        // The stream would convert 16-bit samples at the case's channels and rate into the format
        // the mixer opened the device with.
        SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16LSB, (Uint8)c.channels, c.rate, device.format,
                                                     device.channels, device.freq);
        EXPECT_EQ(stream != nullptr, c.converts) << c.channels << " channels at " << c.rate << " Hz";
        if (stream)
            SDL_FreeAudioStream(stream);
    }
}

// Sounds the mixer's converter cannot take once loaded and then failed at
// every play with "Conversion stream failed to create", naming no file. They
// are refused when loaded, whole or streamed, naming the file; what the
// converter takes loads and plays.
TEST_F(SoundTest, SoundsTheConverterCannotTakeAreRefusedWhenLoaded) {
    OpenMixer();
    const int max = AudioPlayback::MaxSourceRate();
    const std::string tooFast = std::to_string(max + 1);
    // sox writes these; Vorbis encoders take no such rates, so the rate of an
    // Ogg file is written into its header, and its page checksummed anew.
    ASSERT_TRUE(Run("sox -D -n -r 8000 -c 9 -b 16 Resources/nine.wav synth 0.05 sine 440"));
    ASSERT_TRUE(Run("sox -D -n -r 8000 -c 9 Resources/nine.ogg synth 0.05 sine 440"));
    ASSERT_TRUE(Run("sox -D -n -r 8000 -c 8 -b 16 Resources/eight.wav synth 0.05 sine 440"));
    ASSERT_TRUE(Run("sox -D -n -r " + tooFast + " -c 1 -b 16 Resources/fast.wav synth 0.002 sine 440"));
    ASSERT_TRUE(Run("sox -D -n -r " + std::to_string(max) + " -c 1 -b 16 Resources/edge.wav synth 0.002 sine 440"));
    ASSERT_TRUE(Run("sox -D -n -r 44100 -c 1 Resources/tone.ogg synth 0.05 sine 440"));
    // The rate sits 12 bytes after the start of "\x01vorbis": 7 bytes of that tag, 4 of version
    // and 1 of channel count. The page checksum is computed over the whole first page with its own
    // field zeroed, then stored in that field.
    RunPython(R"(import struct
def crc(data):
    value = 0
    for byte in data:
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04C11DB7 if value & 0x80000000 else value << 1) & 0xFFFFFFFF
    return value
def rewrite(source, path, rate):
    data = bytearray(open(source, 'rb').read())
    segments = data[26]
    page = 27 + segments + sum(data[27:27 + segments])
    at = data.index(b'\x01vorbis') + 12
    data[at:at + 4] = struct.pack('<I', rate)
    data[22:26] = bytes(4)
    data[22:26] = struct.pack('<I', crc(data[:page]))
    open(path, 'wb').write(data)
rewrite('Resources/tone.ogg', 'Resources/fast.ogg', )" +
              tooFast + ")\nrewrite('Resources/tone.ogg', 'Resources/past.ogg', 3000000000)\n");

    struct Case {
        const char* name;
        // Empty when the sound loads and plays.
        std::string message;
    } cases[] = {
        {"nine.wav", "Channel count of 9 in 'nine.wav' is above the highest that plays (8)!"},
        {"nine.ogg", "Channel count of 9 in 'nine.ogg' is above the highest that plays (8)!"},
        {"fast.wav", "Sample rate of " + tooFast + " Hz in 'fast.wav' is above the highest that plays (" +
                         std::to_string(max) + " Hz)!"},
        {"fast.ogg", "Sample rate of " + tooFast + " Hz in 'fast.ogg' is above the highest that plays (" +
                         std::to_string(max) + " Hz)!"},
        {"past.ogg", "Could not open Vorbis stream for past.ogg!"},
        {"eight.wav", ""},
        {"edge.wav", ""},
    };
    for (const Case& c : cases) {
        // Each file is tried both loaded whole and streamed, since either path must refuse it.
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? " streamed" : " whole"));
            CaptureOutput();
            ISound* sound = LoadSound(c.name, streamed);
            int channel = AudioManager::PlaySound(sound);
            // One mix runs the player, so a conversion failure at play time would appear in the
            // log.
            Mix();
            AudioManager::AudioStopAll();
            std::string log = CapturedOutput();
            EXPECT_EQ(log.find("Conversion stream failed"), std::string::npos) << log;
            if (c.message.empty()) {
                EXPECT_FALSE(sound->LoadFailed) << log;
                EXPECT_GE(channel, 0);
                continue;
            }
            EXPECT_TRUE(sound->LoadFailed);
            EXPECT_EQ(channel, -1);
            // Errors are logged on their own line, indented four spaces and prefixed with ERROR:.
            EXPECT_NE(log.find("    ERROR: " + c.message + "\n"), std::string::npos) << log;
        }
    }
}

TEST_F(SoundTest, AMonoVorbisSoundPlaysForItsOwnLength) {
    OpenMixer();
    ASSERT_TRUE(Run("sox -D -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 300 vol 0.5"));
    ASSERT_TRUE(Run("oggenc -Q tone.wav -o Resources/tone.ogg"));
    ISound* tone = LoadSound("tone.ogg");
    int channel = AudioManager::PlaySound(tone);
    ASSERT_EQ(channel, 0);
    // Half a second is 22,050 device frames: 10.8 callbacks, and the
    // callback that runs out of frames finds the end.
    int callbacks = 0, lastSound = -1;
    // 40 callbacks bound a sound that never ends.
    while (AudioManager::AudioIsPlaying(channel) && callbacks < 40) {
        std::vector<int16_t> out = Mix();
        for (size_t i = 0; i < out.size(); i += 2) {
            if (out[i] != 0)
                lastSound = callbacks * 2048 + (int)i / 2;
            // The mono sound must play the same on both sides.
            ASSERT_EQ(out[i], out[i + 1]);
        }
        callbacks++;
    }
    // 22050 device frames over 2048 per callback is 10.8, so the eleventh callback finds the end.
    EXPECT_EQ(callbacks, 11);
    // Nothing stays behind in the resampler: the last frame is heard.
    EXPECT_EQ(lastSound, 22050 - 1);
}

TEST_F(SoundTest, DamagedVorbisFilesAreRefusedOrPlayWhatIsThere) {
    ASSERT_TRUE(Run("sox -D -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 300"));
    ASSERT_TRUE(Run("oggenc -Q tone.wav -o good.ogg"));
    // Patches the comment header: the vendor length, or the comment count
    // that follows the vendor text.
    std::string patch = "import struct, sys\n"
                        "data = bytearray(open('good.ogg', 'rb').read())\n"
                        "page = 27 + data[26] + sum(data[27:27 + data[26]])\n"
                        "body = page + 27 + data[page + 26]\n"
                        "vendor = struct.unpack_from('<I', data, body + 7)[0]\n"
                        "at = body + 7 if sys.argv[1] == 'vendor' else body + 11 + vendor\n"
                        "struct.pack_into('<I', data, at, int(sys.argv[2], 0))\n"
                        "open(sys.argv[3], 'wb').write(data)\n";
    WriteWholeFile("patch.py", patch);
    struct Case {
        const char* field;
        const char* value;
    };
    // Each field gets values far past the file's size as well as moderate ones that still exceed
    // it.
    const Case cases[] = {{"vendor", "0xFFFFFFFF"}, {"vendor", "0x7FFFFFFF"}, {"vendor", "0x1000"},
                          {"count", "0xFFFFFFFF"}, {"count", "0x20000000"}, {"count", "0x100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        ASSERT_TRUE(Run(std::string("python3 patch.py ") + c.field + " " + c.value + " Resources/bad.ogg"));
        std::string log;
        ISound* sound = LoadLogged("bad.ogg", &log);
        EXPECT_TRUE(sound->LoadFailed);
        EXPECT_NE(log.find("Could not open Vorbis stream for bad.ogg!"), std::string::npos) << log;
    }

    // Cut inside the comment header: refused. Cut inside the audio: what
    // decodes, plays.
    std::string good = ReadWholeFile("good.ogg");
    WriteResource("cut.ogg", good.substr(0, 70));
    std::string log;
    EXPECT_TRUE(LoadLogged("cut.ogg", &log)->LoadFailed);
    WriteResource("half.ogg", good.substr(0, good.size() / 2));
    ISound* half = LoadLogged("half.ogg", &log);
    // A half file may be refused or may load. If it loads, it can hold no more than the 11025
    // frames of the whole file.
    if (!half->LoadFailed) {
        half->SoundData->LoadAllSamples();
        EXPECT_LE(half->SoundData->Samples.size(), 11025u);
    }
}

TEST_F(SoundTest, VorbisStreamCallbacksMoveLikeTheFileFunctions) {
    char data[] = "0123456789";
    MemoryStream* stream = MemoryStream::New(data, 10);
    char buffer[8] = {};
    // Three items of 2 bytes each are read, and 6 is returned, leaving the position at 6.
    EXPECT_EQ(OGG::StaticRead(buffer, 2, 3, stream), 6u);
    EXPECT_EQ(std::string(buffer, 6), "012345");
    // Moving back 2 from position 6 leaves the position at 4.
    EXPECT_EQ(OGG::StaticSeek(stream, -2, SEEK_CUR), 0);
    EXPECT_EQ(OGG::StaticTell(stream), 4);
    // 3 from the end of 10 bytes is position 7, so a read of 8 gets only the 3 bytes left.
    EXPECT_EQ(OGG::StaticSeek(stream, -3, SEEK_END), 0);
    EXPECT_EQ(OGG::StaticRead(buffer, 1, 8, stream), 3u);
    EXPECT_EQ(OGG::StaticSeek(stream, 1, SEEK_SET), 0);
    EXPECT_EQ(OGG::StaticTell(stream), 1);
    CaptureOutput();
    // An unknown whence of 7 fails with -1 and prints the function's name with that value.
    EXPECT_EQ(OGG::StaticSeek(stream, 0, 7), -1);
    EXPECT_EQ(CapturedOutput(), "OGG::StaticSeek: 7\n");
    EXPECT_EQ(OGG::StaticCloseNoFree(stream), 0);
    EXPECT_EQ(OGG::StaticCloseFree(stream), 0);
    stream->Close();
}

}  // namespace
